/*
 * Creates top-level windows and ties each HWND to its Win32Window object. Create registers the
 * shared window class and passes the object to CreateWindowExW; WindowProcedure stores that
 * pointer in the window's user data at WM_NCCREATE and sends later messages through it to
 * HandleMessage. WM_DESTROY cuts the tie again, whether the user or Destroy closed the window. The
 * window class is shared by all the objects and is unregistered once their count reaches zero.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "common/dpi_geometry.h"
#include "dpi_functions.h"
#include "registry.h"
#include "window_messages.h"

namespace vlm::win32 {

namespace {

// Counts Win32Window objects, not open windows: an object counts from its constructor on, even
// before Create.
int g_liveWindows = 0;
bool g_classRegistered = false;

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kDwmImmersiveDarkMode = 20;

void RegisterWindowClass() {
  if (g_classRegistered) return;
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = Win32Window::WindowProcedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(kAppIconResource));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kMainWindowClass;
  g_classRegistered = RegisterClassW(&wc) != 0;
}

void UnregisterWindowClass() {
  UnregisterClassW(kMainWindowClass, GetModuleHandleW(nullptr));
  g_classRegistered = false;
}

// Falls back to 96, the unscaled DPI, when the library, the function or the call fails.
int MonitorDpi(POINT at) {
  HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST);
  UINT dpiX = 96, dpiY = 96;
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Shcore is there from Windows 8.1 on; load it at run time so the program still starts without it.
  if (HMODULE shcore = LoadSystemLibrary(L"Shcore.dll")) {
    auto fn = reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    // A failed call may have touched the output, so the default is put back.
    if (!fn || FAILED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY))) dpiY = 96;
    FreeLibrary(shcore);
  }
  return dpiY > 0 ? static_cast<int>(dpiY) : 96;
}

}  // namespace

void ApplyWindowTheme(HWND window) {
  DWORD light = 0;
  if (!ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme",
                     &light))
    return;
  // The registry value says "light", the window attribute says "dark", so 0 turns into TRUE.
  const BOOL dark = light == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kDwmImmersiveDarkMode, &dark, sizeof(dark));
}

Win32Window::Win32Window() { ++g_liveWindows; }

// The count drops before Destroy so that the last object's Destroy sees zero and unregisters the
// class. The derived part is already gone here, so virtual calls reach the base versions.
Win32Window::~Win32Window() {
  --g_liveWindows;
  Destroy();
}

bool Win32Window::Create(const std::wstring& title, POINT origin, SIZE size) {
  // Closing any earlier window first lets one object be created again.
  Destroy();
  RegisterWindowClass();
  const int dpi = MonitorDpi(origin);
  const int x = vlm::host::scaleTruncated(origin.x, dpi);
  const int y = vlm::host::scaleTruncated(origin.y, dpi);
  const int width = vlm::host::scaleTruncated(size.cx, dpi);
  const int height = vlm::host::scaleTruncated(size.cy, dpi);
  // window_ is set inside this call, while WM_NCCREATE is handled, so OnCreated can already use
  // GetHandle.
  HWND window = CreateWindowExW(0, kMainWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                nullptr, GetModuleHandleW(nullptr), this);
  if (!window) return false;
  ApplyWindowTheme(window);
  // A false from OnCreated is passed on, but the window stays open until Destroy.
  return OnCreated();
}

void Win32Window::Show() { ShowWindow(window_, SW_SHOWNORMAL); }

// DestroyWindow sends WM_DESTROY before it returns, and that handler calls OnDestroying too.
// Overrides must therefore bear repeated calls, and also a call when no window exists.
void Win32Window::Destroy() {
  OnDestroying();
  if (window_) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (g_liveWindows == 0) UnregisterWindowClass();
}

void Win32Window::SetContent(HWND content) {
  content_ = content;
  SetParent(content, window_);
  // A child window must carry WS_CHILD, or it would still act as a top-level window.
  LONG_PTR style = GetWindowLongPtrW(content, GWL_STYLE);
  // WS_POPUP and WS_CHILD exclude each other, so one is cleared as the other is set.
  style = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD | WS_VISIBLE;
  SetWindowLongPtrW(content, GWL_STYLE, style);
  const RECT area = GetClientArea();
  MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  SetFocus(content);
}

RECT Win32Window::GetClientArea() const {
  RECT area{};
  GetClientRect(window_, &area);
  return area;
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the pointer given to CreateWindowExW. The few messages that come earlier
  // find no user data and get default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (HMODULE user32 = LoadSystemLibrary(L"User32.dll")) {
      using EnableFn = BOOL(WINAPI*)(HWND);
      if (auto fn =
              reinterpret_cast<EnableFn>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        fn(window);
      FreeLibrary(user32);
    }
    self->window_ = window;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
    return self->HandleMessage(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Clearing the handle keeps a later Destroy from destroying a window that the user has
      // already closed.
      window_ = nullptr;
      // The window is gone: later messages must not reach this object.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      OnDestroying();
      if (g_liveWindows == 0) UnregisterWindowClass();
      if (quitWhenClosed_) PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (content_) {
        const RECT area = GetClientArea();
        MoveWindow(content_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      // Activation gives the frame the keyboard focus; the content needs it to receive keys.
      if (content_) SetFocus(content_);
      return 0;
    case WM_DPICHANGED: {
      // Any program can send this message; without a rectangle there is nothing to follow.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      if (!suggested) return 0;
      // The new size leads to WM_SIZE, which refits the content.
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyWindowTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace vlm::win32
