/*
 * Backs the host's view hooks with a bare black window. CreateViewController hands the object over
 * only if its window exists; the embedding, message and toolkit hooks do nothing. The constructor
 * publishes the object in g_current, which Current() returns, and the destructor withdraws it
 * before running the closed handler.
 */
#include "test_view_controller.h"

#include "view_host.h"

namespace vlm::win32 {

namespace {

// Not owned. A newer controller takes the slot over, and it does not go back to the older one
// later.
TestViewController* g_current = nullptr;
constexpr const wchar_t* kViewClass = L"VelmoraTestView";

LRESULT CALLBACK ViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TestViewController::TestViewController(const ViewOptions& options)
    : options_(options), pair_(std::make_unique<MessengerPair>(poster_.poster())) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ViewWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kViewClass;
  // Fails from the second controller on, as the class exists by then; the result is ignored
  // because the earlier registration still serves.
  RegisterClassW(&wc);
  // Made as a hidden pop-up; the host re-parents it into its main window.
  child_ = CreateWindowExW(0, kViewClass, L"", WS_POPUP, 0, 0, options.width, options.height, nullptr, nullptr,
                           wc.hInstance, nullptr);
  g_current = this;
}

TestViewController::~TestViewController() {
  // Leaves the slot alone if a newer controller holds it.
  if (g_current == this) g_current = nullptr;
  if (closedHandler_) closedHandler_();
  // The window may be gone already, since destroying a parent destroys its children.
  if (child_ && IsWindow(child_)) DestroyWindow(child_);
}

void TestViewController::runAfterFirstFrame(std::function<void()> callback) {
  // Nothing is drawn here; the "frame" is the next turn of the loop.
  poster_.Post(std::move(callback));
}

// True means only that the question was passed on; the answer comes through decide. On false,
// decide was never called.
bool TestViewController::requestExit(std::function<void(bool exit)> decide) {
  if (!exitHandler_) return false;
  exitHandler_(std::move(decide));
  return true;
}

TestViewController* TestViewController::Current() { return g_current; }

std::unique_ptr<ViewController> CreateViewController(const ViewOptions& options, std::string* error) {
  auto view = std::make_unique<TestViewController>(options);
  if (!view->valid()) {
    if (error) *error = "the view window could not be created";
    return nullptr;
  }
  return view;
}

// A plain child window: the main window's SetContent is all it needs.
void EmbedView(ViewController&, HWND) {}

std::optional<LRESULT> OfferMessageToView(ViewController&, HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }

void ReleaseViewToolkit() {}

}  // namespace vlm::win32
