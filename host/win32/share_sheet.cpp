/*
 * Offers a title, a text and a file to the Windows share sheet through hand-declared WinRT
 * interfaces. ShowShareWindow registers a RequestedHandler on the window's manager and asks for
 * the sheet; Windows then calls the handler, which fills the data package. A file needs an
 * asynchronous lookup, so the handler takes a deferral, and FileLoadedHandler adds the file and
 * completes that deferral later. A new share replaces the registration kept in globals;
 * ReleaseShareRegistration drops it together with the interop factory.
 */
#include "share_sheet.h"

#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/host_args.h"
#include "text_convert.h"

namespace vlm::win32 {

// The share sheet's interfaces, which the compiler's headers lack. Each lists its methods in
// the documented order up to the last one used here.
namespace share {

// A WinRT event registration cookie.
struct EventRegistrationToken {
  int64_t value;
};

inline constexpr IID kIidInterop = {0x3a3dcd6c, 0x3eab, 0x43dc, {0xbc, 0xde, 0x45, 0x67, 0x1c, 0xe8, 0x00, 0xc8}};
inline constexpr IID kIidManager = {0xa5caee9b, 0x8708, 0x49d1, {0x8d, 0x36, 0x67, 0xd2, 0x5a, 0x8d, 0xa0, 0x0c}};
// TypedEventHandler<DataTransferManager, DataRequestedEventArgs>
inline constexpr IID kIidRequestedHandler = {
    0xec6f9cc8, 0x46d0, 0x5e0e, {0xb4, 0xd2, 0x7d, 0x77, 0x73, 0xae, 0x37, 0xa0}};
inline constexpr IID kIidInspectable = {0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};
// A marker without methods of its own: an object that answers it tells COM it may be called
// directly from any thread, with no proxy in between.
inline constexpr IID kIidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

struct IItemIterable;

// Only put_Title is called here; get_Title stays declared because it fills the slot before it in
// the virtual table.
struct IDataPackagePropertySet : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Title(HSTRING value) = 0;
};

// Calls go by position in the virtual table, so the members not used here still count. Dropping or
// moving one would send SetText, SetBitmap or SetStorageItemsReadOnly to a different function.
struct IDataPackage : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetView(IInspectable**) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Properties(IDataPackagePropertySet** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestedOperation(int*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RequestedOperation(int) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_OperationCompleted(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_OperationCompleted(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Destroyed(IUnknown*, EventRegistrationToken*) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetData(HSTRING, IInspectable*) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDataProvider(HSTRING, IUnknown*) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetText(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetUri(IInspectable* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHtmlFormat(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ResourceMap(IInspectable** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRtf(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBitmap(IInspectable* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStorageItemsReadOnly(IItemIterable* value) = 0;
};

// Holding one keeps the data request open after the handler has returned; Complete ends that wait.
struct IDataRequestDeferral : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct IDataRequest : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Data(IDataPackage** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Data(IDataPackage* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Deadline(int64_t* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE FailWithDisplayText(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(IDataRequestDeferral** value) = 0;
};

// Files: StorageFile lookup, its asynchronous completion, and the read-only item list.
inline constexpr IID kIidStorageFileStatics = {
    0x5984c710, 0xdaf2, 0x43c8, {0x8b, 0xb4, 0xa4, 0xd3, 0xea, 0xcf, 0xd0, 0x3f}};
inline constexpr IID kIidStorageItem = {0x4207a996, 0xca2f, 0x42f7, {0xbd, 0xe8, 0x8b, 0x10, 0x45, 0x7a, 0x7f, 0x30}};
// AsyncOperationCompletedHandler<StorageFile>
inline constexpr IID kIidFileLoadedHandler = {
    0xe521c894, 0x2c26, 0x5946, {0x9e, 0x61, 0x2b, 0x5e, 0x18, 0x8d, 0x01, 0xed}};
// IIterable<IStorageItem>, IIterator<IStorageItem>
inline constexpr IID kIidItemIterable = {0xbb8b8418, 0x65d1, 0x544b, {0xb0, 0x83, 0x6d, 0x17, 0x2f, 0x56, 0x8c, 0x73}};
inline constexpr IID kIidItemIterator = {0x05b487c2, 0x3830, 0x5d3c, {0x98, 0xda, 0x25, 0xfa, 0x11, 0x54, 0x2d, 0xbd}};
inline constexpr IID kIidStreamReferenceStatics = {
    0x857309dc, 0x3fbf, 0x4e7d, {0x98, 0x6f, 0xef, 0x3b, 0x1a, 0x07, 0xa9, 0x64}};

// With any other status FileLoadedHandler does not ask for the result and leaves the file out.
inline constexpr int kAsyncCompleted = 1;

struct IFileOperation;

struct IFileLoadedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IFileOperation* operation, int status) = 0;
};

struct IFileOperation : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IFileLoadedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IFileLoadedHandler** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(IInspectable** file) = 0;
};

struct IStorageFileStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetFileFromPathAsync(HSTRING path, IFileOperation** operation) = 0;
};

struct IItemIterator : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Current(IInspectable** current) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* hasCurrent) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext(boolean* hasCurrent) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, IInspectable** items, UINT32* actual) = 0;
};

struct IItemIterable : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE First(IItemIterator** first) = 0;
};

struct IStreamReferenceStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateFromFile(IInspectable* file, IInspectable** reference) = 0;
};

struct IDataRequestedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Request(IDataRequest** value) = 0;
};

struct IRequestedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* sender, IDataRequestedEventArgs* args) = 0;
};

struct IDataTransferManager : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE add_DataRequested(IRequestedHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_DataRequested(EventRegistrationToken token) = 0;
};

// A classic COM interface, derived from IUnknown and not IInspectable: its first method is in the
// fourth slot instead of the seventh. The wrong base would shift both calls by three slots.
struct IDataTransferManagerInterop : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetForWindow(HWND window, REFIID riid, void** manager) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowShareUIForWindow(HWND window) = 0;
};

}  // namespace share

namespace {

constexpr const wchar_t* kManagerClass = L"Windows.ApplicationModel.DataTransfer.DataTransferManager";

// An HSTRING that frees itself.
class HString {
 public:
  // A failed creation leaves the handle null, and so does an empty text, since WinRT represents
  // the empty string as a null HSTRING. A null from get() therefore does not tell the two apart.
  explicit HString(const std::wstring& text) {
    if (FAILED(WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &value_))) value_ = nullptr;
  }
  ~HString() {
    if (value_) WindowsDeleteString(value_);
  }
  // A copy would hold the same handle, and the two destructors would delete it twice.
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  HSTRING get() const { return value_; }

 private:
  HSTRING value_ = nullptr;
};

// Reference counting and QueryInterface for our own COM objects: each answers IUnknown, its
// own interface and IAgileObject (the share broker calls handlers from its own thread), and
// frees itself at the last Release.
template <typename Interface>
class ComObject : public Interface {
 public:
  // IInspectable is answered only when the constructor was told so, because the handler interfaces
  // derive straight from IUnknown and lack its slots.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own_) || IsEqualIID(riid, share::kIidAgileObject) ||
        (inspectable_ && IsEqualIID(riid, share::kIidInspectable))) {
      *object = static_cast<Interface*>(this);
      // The pointer handed out counts as a new reference, which the caller must release.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The result is kept in a local because refs_ is gone after the delete. The atomic decrement
    // lets just one thread see zero.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // `own` is kept as a reference, so it must outlive the object; the namespace constants passed
  // here do.
  explicit ComObject(const IID& own, bool inspectable = false) : own_(own), inspectable_(inspectable) {}
  virtual ~ComObject() = default;

 private:
  const IID& own_;
  const bool inspectable_;
  // Starts at 1, the creator's own reference: whoever calls new must Release it or pass it on.
  std::atomic<ULONG> refs_{1};
};

// The IInspectable answers our own WinRT objects share.
template <typename Interface>
class WinRtObject : public ComObject<Interface> {
 public:
  // Reports an empty list with success; the null array leaves the caller nothing to free.
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
    *name = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    *level = BaseTrust;
    return S_OK;
  }

 protected:
  explicit WinRtObject(const IID& own) : ComObject<Interface>(own, true) {}
};

// A read-only list of one storage item.
class ItemIterator final : public WinRtObject<share::IItemIterator> {
 public:
  // The iterator holds the item for its whole life, so it stays usable even if the ItemList goes
  // first.
  explicit ItemIterator(IInspectable* item) : WinRtObject(share::kIidItemIterator), item_(item) { item_->AddRef(); }
  HRESULT STDMETHODCALLTYPE get_Current(IInspectable** current) override {
    if (done_) return static_cast<HRESULT>(0x8000000B);  // E_BOUNDS
    item_->AddRef();
    *current = item_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* hasCurrent) override {
    *hasCurrent = !done_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(boolean* hasCurrent) override {
    // With a single item each move goes past the end, so a flag is enough and no index is kept.
    done_ = true;
    *hasCurrent = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, IInspectable** items, UINT32* actual) override {
    *actual = 0;
    // With capacity 4 the first call writes items[0] and reports 1, and a second call reports 0.
    // Capacity 0 takes nothing and leaves the position as it was.
    if (!done_ && capacity > 0) {
      item_->AddRef();
      items[0] = item_;
      *actual = 1;
      done_ = true;
    }
    return S_OK;
  }

 private:
  // Private, so outside code can end the object only through Release, not by a direct delete or by
  // leaving a scope.
  ~ItemIterator() override { item_->Release(); }
  IInspectable* item_;
  bool done_ = false;
};

// Each call of First makes a fresh iterator at the start, so the list can be walked more than
// once.
class ItemList final : public WinRtObject<share::IItemIterable> {
 public:
  explicit ItemList(IInspectable* item) : WinRtObject(share::kIidItemIterable), item_(item) { item_->AddRef(); }
  // The new iterator's initial reference passes to the caller, so there is no AddRef or Release
  // here.
  HRESULT STDMETHODCALLTYPE First(share::IItemIterator** first) override {
    *first = new ItemIterator(item_);
    return S_OK;
  }

 private:
  ~ItemList() override { item_->Release(); }
  IInspectable* item_;
};

// Fetches the static-method interface of a WinRT class, or null when the class or the interface is
// not available. The cast is unchecked, so iid must be the id of Interface. The caller owns the
// result and must Release it.
template <typename Interface>
Interface* Statics(const wchar_t* className, const IID& iid) {
  HString name(className);
  void* factory = nullptr;
  if (!name.get() || FAILED(RoGetActivationFactory(name.get(), iid, &factory))) return nullptr;
  return static_cast<Interface*>(factory);
}

// OnShareFileLoaded: puts the file (as the shared item and as the bitmap) into the package,
// then lets the share sheet go on. An error leaves the title and the text only.
class FileLoadedHandler final : public ComObject<share::IFileLoadedHandler> {
 public:
  // Takes its own references because LoadFile and RequestedHandler::Invoke release theirs,
  // possibly before the lookup has finished.
  FileLoadedHandler(share::IDataPackage* package, share::IDataRequestDeferral* deferral)
      : ComObject(share::kIidFileLoadedHandler), package_(package), deferral_(deferral) {
    package_->AddRef();
    deferral_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE Invoke(share::IFileOperation* operation, int status) override {
    IInspectable* file = nullptr;
    // GetResults is asked only after completion; a failed call or a null file skips the block and
    // goes straight to Complete.
    if (status == share::kAsyncCompleted && operation && SUCCEEDED(operation->GetResults(&file)) && file) {
      IInspectable* item = nullptr;
      // The item list promises IStorageItem elements, so the file is converted to that interface
      // before it goes into the list.
      if (SUCCEEDED(file->QueryInterface(share::kIidStorageItem, reinterpret_cast<void**>(&item))) && item) {
        auto* list = new ItemList(item);
        package_->SetStorageItemsReadOnly(list);
        // Drops the creator's reference; by COM rules the package has added its own if it keeps
        // the list.
        list->Release();
        item->Release();
      }
      // The bitmap is tried even when the storage item failed, so one form can arrive without the
      // other.
      if (auto* streams = Statics<share::IStreamReferenceStatics>(
              L"Windows.Storage.Streams.RandomAccessStreamReference", share::kIidStreamReferenceStatics)) {
        IInspectable* reference = nullptr;
        if (SUCCEEDED(streams->CreateFromFile(file, &reference)) && reference) {
          package_->SetBitmap(reference);
          reference->Release();
        }
        streams->Release();
      }
      file->Release();
    }
    // Reached on success and after each failure above: without it the share sheet would go on
    // waiting for the data.
    deferral_->Complete();
    return S_OK;
  }

 private:
  ~FileLoadedHandler() override {
    deferral_->Release();
    package_->Release();
  }
  share::IDataPackage* package_;
  share::IDataRequestDeferral* deferral_;
};

// The DataRequested handler: holds its own copies of what is shared.
class RequestedHandler final : public ComObject<share::IRequestedHandler> {
 public:
  RequestedHandler(std::wstring title, std::wstring text, std::wstring path)
      : ComObject(share::kIidRequestedHandler),
        title_(std::move(title)),
        text_(std::move(text)),
        path_(std::move(path)) {}

  // Starts looking up the file; the share sheet waits on the deferral until it completes.
  HRESULT LoadFile(share::IDataRequest* request, share::IDataPackage* package) {
    share::IDataRequestDeferral* deferral = nullptr;
    HRESULT hr = request->GetDeferral(&deferral);
    if (FAILED(hr) || !deferral) return hr;
    auto* files = Statics<share::IStorageFileStatics>(L"Windows.Storage.StorageFile", share::kIidStorageFileStatics);
    share::IFileOperation* operation = nullptr;
    HString path(path_);
    // A missing factory leaves operation null, which leads to the else branch below.
    hr = files ? files->GetFileFromPathAsync(path.get(), &operation) : E_NOINTERFACE;
    if (SUCCEEDED(hr) && operation) {
      auto* completion = new FileLoadedHandler(package, deferral);
      // The handler may run on another thread, and even at once if the lookup is already done, so
      // it must be fully set up before this call.
      hr = operation->put_Completed(completion);
      completion->Release();
      operation->Release();
    } else {
      // No lookup is running, so no callback will come to complete the deferral. Completing it
      // here lets the sheet go on with the title and the text.
      deferral->Complete();
    }
    if (files) files->Release();
    // Gives up only the local reference; a FileLoadedHandler made above holds its own.
    deferral->Release();
    return hr;
  }

  // OnDataRequested.
  HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, share::IDataRequestedEventArgs* args) override {
    if (!args) return E_INVALIDARG;
    share::IDataRequest* request = nullptr;
    share::IDataPackage* package = nullptr;
    share::IDataPackagePropertySet* properties = nullptr;
    // Each step runs only when the one before succeeded, and hr keeps the first failure. The
    // pointers start as null so that the releases at the end skip whatever was not reached.
    HRESULT hr = args->get_Request(&request);
    if (SUCCEEDED(hr) && request) hr = request->get_Data(&package);
    if (SUCCEEDED(hr) && package) hr = package->get_Properties(&properties);
    if (SUCCEEDED(hr) && properties) {
      HString title(title_);
      hr = properties->put_Title(title.get());
    }
    if (SUCCEEDED(hr) && package && !text_.empty()) {
      HString text(text_);
      hr = package->SetText(text.get());
    }
    // Comes last, so the title and the text are already in the package while the file is being
    // looked up.
    if (SUCCEEDED(hr) && package && !path_.empty()) hr = LoadFile(request, package);
    if (properties) properties->Release();
    if (package) package->Release();
    if (request) request->Release();
    return hr;
  }

 private:
  std::wstring title_;
  std::wstring text_;
  std::wstring path_;
};

// The share registration kept for the process: the manager last shared from and its token.
share::IDataTransferManager* g_manager = nullptr;
share::EventRegistrationToken g_token{};
// Kept after the first success and reused by later shares, whichever window they are for.
share::IDataTransferManagerInterop* g_interop = nullptr;

// Creates the factory on first use and keeps it. The pointer returned is borrowed from g_interop,
// so callers must not release it. A failure is not remembered: the next call tries again.
share::IDataTransferManagerInterop* Interop() {
  if (g_interop) return g_interop;
  HString name(kManagerClass);
  if (!name.get()) return nullptr;
  void* factory = nullptr;
  if (FAILED(RoGetActivationFactory(name.get(), share::kIidInterop, &factory)) || !factory) return nullptr;
  g_interop = static_cast<share::IDataTransferManagerInterop*>(factory);
  return g_interop;
}

}  // namespace

void ReleaseShareRegistration() {
  if (g_manager) {
    // The token means something only to the manager that issued it, so the handler is removed
    // before that manager is released. Clearing the pointers afterwards makes a second call do
    // nothing.
    g_manager->remove_DataRequested(g_token);
    g_manager->Release();
    g_manager = nullptr;
  }
  if (g_interop) {
    g_interop->Release();
    g_interop = nullptr;
  }
}

// The handler supplies the data when Windows asks for it, so a true result says that the sheet was
// requested, not that anything was shared.
bool ShowShareWindow(HWND window, const wchar_t* title, const wchar_t* text, const wchar_t* path) {
  share::IDataTransferManagerInterop* interop = Interop();
  if (!interop) return false;
  void* found = nullptr;
  if (FAILED(interop->GetForWindow(window, share::kIidManager, &found)) || !found) return false;
  auto* manager = static_cast<share::IDataTransferManager*>(found);

  // The old handler goes first, even for the same window: left in place, it would still answer
  // with the earlier data. The new reference was taken above, so this Release cannot destroy a
  // manager that is being reused.
  if (g_manager) {
    g_manager->remove_DataRequested(g_token);
    g_manager->Release();
  }
  g_manager = manager;
  // Cleared so that a failed add_DataRequested does not leave the earlier manager's token beside
  // the new manager.
  g_token = share::EventRegistrationToken{};

  const std::wstring shareTitle = (title && *title) ? title : WideFromUtf8(vlm::host::kWindowTitle);
  // Null text and path become empty strings, which the handler's Invoke reads as nothing to add.
  auto* handler = new RequestedHandler(shareTitle, text ? text : L"", path ? path : L"");
  const HRESULT added = manager->add_DataRequested(handler, &g_token);
  // From here the registration, not this function, keeps the handler alive.
  handler->Release();
  if (FAILED(added)) return false;
  return SUCCEEDED(interop->ShowShareUIForWindow(window));
}

}  // namespace vlm::win32
