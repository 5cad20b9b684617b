/*
 * Runs the main window around one view and one desktop object. OnCreated builds the view, gives
 * its messenger to the desktop object, then embeds the view, and the window is shown only after
 * the first frame. Each message is offered to the view, then to the desktop object, then to the
 * switch here, and the first to return a value ends the chain. Teardown goes the other way,
 * desktop object before view.
 */
#include "host_window.h"

#include "common/dpi_geometry.h"
#include "dpi_functions.h"
#include "modal_loop.h"
#include "text_convert.h"
#include "system_settings.h"
#include "view_host.h"

namespace vlm::win32 {

EngineProject DefaultEngineProject() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // then 520) and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  return EngineProject{Utf8FromWide(folder + L"data"), {}};
}

HostWindow::HostWindow(EngineProject project, bool startHidden, NotifyIconFunction notify, TaskbarMeterOptions taskbar,
                       ModalDialogs dialogs)
    : project_(std::move(project)),
      startHidden_(startHidden),
      notify_(std::move(notify)),
      taskbar_(taskbar),
      dialogs_(std::move(dialogs)) {}

HostWindow::~HostWindow() {
  desktop_.reset();
  view_.reset();
}

bool HostWindow::OnCreated() {
  if (!Win32Window::OnCreated()) return false;
  const RECT area = GetClientArea();
  ViewOptions options;
  options.width = area.right - area.left;
  options.height = area.bottom - area.top;
  options.dataDirectory = project_.dataDirectory;
  options.entryArguments = project_.entryArguments;
  view_ = CreateViewController(options);
  // Failing here leaves `desktop_` null, one reason the message handler tests both pointers before
  // use.
  if (!view_ || !view_->nativeWindow()) return false;
  // Before the app shows its root, so that a dark system's first frame is dark.
  view_->updateSystemSettings(ReadSystemSettings());
  desktop_ = std::make_unique<DesktopIntegration>(view_->messenger(), GetHandle(), notify_, taskbar_, dialogs_);
  EmbedView(*view_, GetHandle());
  SetContent(static_cast<HWND>(view_->nativeWindow()));
  view_->runAfterFirstFrame([this] {
    if (!startHidden_) Show();
  });
  view_->forceRedraw();
  return true;
}

// The desktop object was built on the view's messenger, so it goes first. Both pointers are null
// afterwards, which makes the resets in the destructor harmless repeats.
void HostWindow::OnDestroying() {
  desktop_.reset();
  view_.reset();
  content_ = nullptr;
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing inside a menu's or dialog's loop would free what the code below that loop uses.
  if (message == WM_CLOSE && ModalLoop::Active()) {
    ModalLoop::DeferClose(window);
    return 0;
  }
  // The close router is asked before the view and the desktop object; when it returns a value,
  // neither of them sees this WM_CLOSE.
  if (message == WM_CLOSE && view_) {
    if (std::optional<LRESULT> held = closeRouter_.OnClose(*view_, window)) return *held;
  }
  if (view_) {
    if (std::optional<LRESULT> result = OfferMessageToView(*view_, window, message, wParam, lParam)) return *result;
  }
  if (desktop_) {
    if (std::optional<LRESULT> result = desktop_->HandleWindowMessage(window, message, wParam, lParam)) return *result;
  }
  switch (message) {
    case WM_FONTCHANGE:
      if (view_) view_->reloadSystemFonts();
      break;
    case WM_SETTINGCHANGE:
      // Brightness ("ImmersiveColorSet"), text size and animations all announce themselves
      // here in different ways; reading again is cheap and the view passes on only changes.
      if (view_) view_->updateSystemSettings(ReadSystemSettings());
      break;
    // The minimum is computed for this window's current DPI. Returning 0 keeps the base class from
    // handling the message, while the font and settings cases break and still reach it.
    case WM_GETMINMAXINFO: {
      const vlm::host::Size minimum = vlm::host::minimumTrackingSize(static_cast<int>(WindowDpi(window)));
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = minimum.width;
      info->ptMinTrackSize.y = minimum.height;
      return 0;
    }
    default:
      break;
  }
  return Win32Window::HandleMessage(window, message, wParam, lParam);
}

}  // namespace vlm::win32
