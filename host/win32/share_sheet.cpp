#include "share_sheet.h"

#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <cstdint>
#include <string>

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
inline constexpr IID kIidRequestedHandler = {0xec6f9cc8, 0x46d0, 0x5e0e, {0xb4, 0xd2, 0x7d, 0x77, 0x73, 0xae, 0x37, 0xa0}};
inline constexpr IID kIidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

struct IDataPackagePropertySet : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING*) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Title(HSTRING value) = 0;
};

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
};

struct IDataRequest : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Data(IDataPackage** value) = 0;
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
  explicit HString(const std::wstring& text) {
    if (FAILED(WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &value_))) value_ = nullptr;
  }
  ~HString() {
    if (value_) WindowsDeleteString(value_);
  }
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  HSTRING get() const { return value_; }

 private:
  HSTRING value_ = nullptr;
};

// The DataRequested handler: holds its own copies of what is shared.
class RequestedHandler final : public share::IRequestedHandler {
 public:
  RequestedHandler(std::wstring title, std::wstring text, std::wstring path)
      : title_(std::move(title)), text_(std::move(text)), path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    // The share broker calls the handler from its own thread: the handler is agile.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, share::kIidRequestedHandler) ||
        IsEqualIID(riid, share::kIidAgileObject)) {
      *object = static_cast<share::IRequestedHandler*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // OnDataRequested.
  HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, share::IDataRequestedEventArgs* args) override {
    if (!args) return E_INVALIDARG;
    share::IDataRequest* request = nullptr;
    share::IDataPackage* package = nullptr;
    share::IDataPackagePropertySet* properties = nullptr;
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
    if (properties) properties->Release();
    if (package) package->Release();
    if (request) request->Release();
    return hr;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::wstring title_;
  std::wstring text_;
  std::wstring path_;
};

// The share registration kept for the process: the manager last shared from and its token.
share::IDataTransferManager* g_manager = nullptr;
share::EventRegistrationToken g_token{};
share::IDataTransferManagerInterop* g_interop = nullptr;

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
    g_manager->remove_DataRequested(g_token);
    g_manager->Release();
    g_manager = nullptr;
  }
  if (g_interop) {
    g_interop->Release();
    g_interop = nullptr;
  }
}

bool ShowShareWindow(HWND window, const wchar_t* title, const wchar_t* text, const wchar_t* path) {
  share::IDataTransferManagerInterop* interop = Interop();
  if (!interop) return false;
  void* found = nullptr;
  if (FAILED(interop->GetForWindow(window, share::kIidManager, &found)) || !found) return false;
  auto* manager = static_cast<share::IDataTransferManager*>(found);

  if (g_manager) {
    g_manager->remove_DataRequested(g_token);
    g_manager->Release();
  }
  g_manager = manager;
  g_token = share::EventRegistrationToken{};

  const std::wstring shareTitle = (title && *title) ? title : L"Velmora";
  auto* handler = new RequestedHandler(shareTitle, text ? text : L"", path ? path : L"");
  const HRESULT added = manager->add_DataRequested(handler, &g_token);
  handler->Release();
  if (FAILED(added)) return false;
  return SUCCEEDED(interop->ShowShareUIForWindow(window));
}

}  // namespace vlm::win32
