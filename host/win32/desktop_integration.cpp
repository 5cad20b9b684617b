/*
 * Joins the main window and the Windows shell to the app over a method channel. Calls from the app
 * enter through the channel's handler, which hands this object to AnswerDesktopCall; window and
 * shell events go the other way, from HandleWindowMessage through the Invoke helpers. A single
 * NOTIFYICONDATAW record holds the tray icon's state and is updated even while the icon is hidden,
 * so showing it again needs nothing new from the app. Quit() sets quitting_, after which a close
 * is no longer turned into hiding and tray menu choices are ignored.
 */
#include "desktop_integration.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/desktop_arguments.h"
#include "common/desktop_wire.h"
#include "common/host_args.h"
#include "common/pixels.h"
#include "common/tray_tooltip.h"
#include "dpi_functions.h"
#include "interface_table.h"
#include "meter_pixels.h"
#include "modal_loop.h"
#include "registry.h"
#include "share_sheet.h"
#include "system_services.h"
#include "text_convert.h"
#include "window_messages.h"

namespace vlm::win32 {

using namespace vlm::host;

namespace {

// The shell knows the icon by this id together with the window handle, so adding, changing and
// removing must use the same pair.
constexpr UINT kTrayIconId = 1;

// VELMORA_TRACE=1: a line on standard error per host milestone, as the engine writes its own.
void Trace(const char* what) {
  // Evaluated at the first trace and then kept; changing the variable later has no effect.
  static const bool on = [] {
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(L"VELMORA_TRACE", value, 8) > 0 && value[0] != L'0';
  }();
  if (on) std::fprintf(stderr, "host: %s\n", what);
}

// Uses the system DPI, not that of the monitor the window is on.
int SmallIconWidth() { return SystemMetricForDpi(SM_CXSMICON, SystemDpi()); }

// Loaded without LR_SHARED, so the caller owns the handle and has to destroy it.
HICON LoadAppIcon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON, size,
                                       size, LR_DEFAULTCOLOR));
}

}  // namespace

// TPM_RETURNCMD makes the chosen command the return value, 0 when the menu is dismissed, and
// TPM_NONOTIFY keeps the owner window from hearing of the choice as well.
int TrackTrayMenu(HMENU menu, HWND owner, POINT at) {
  return static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x,
                                         at.y, 0, owner, nullptr));
}

DesktopIntegration::DesktopIntegration(BinaryMessenger& messenger, HWND mainWindow, NotifyIconFunction notify,
                                       TaskbarMeterOptions taskbar, ModalDialogs dialogs)
    : channel_(messenger, kDesktopChannel),
      mainWindow_(mainWindow),
      notify_(std::move(notify)),
      taskbar_(taskbar),
      dialogs_(std::move(dialogs)) {
  // The caller may supply its own functions; the real shell and menu calls fill in for those left
  // empty.
  if (!notify_) notify_ = [](DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIconW(message, data); };
  if (!dialogs_.trackMenu) dialogs_.trackMenu = &TrackTrayMenu;
  channel_.setMethodCallHandler(
      [this](const MethodCall& call, MethodResult result) { AnswerDesktopCall(*this, call, std::move(result)); });
  // The shell broadcasts this message when it creates the taskbar, for instance after Explorer
  // restarts. Its number is only known at run time.
  taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarCreated");
  const int small = SmallIconWidth();
  appIcon_ = LoadAppIcon(small);

  // Filled once and reused for each tray call; uFlags then picks the fields the shell reads.
  // Nothing appears until SetTrayVisible(true).
  iconData_.cbSize = sizeof(NOTIFYICONDATAW);
  iconData_.hWnd = mainWindow_;
  iconData_.uID = kTrayIconId;
  iconData_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  iconData_.uCallbackMessage = WM_APP_TRAY_CALLBACK;
  iconData_.hIcon = appIcon_;
  // The default text must fit szTip with its terminator: wcscpy_s does not shorten, it treats an
  // overflow as an error.
  wcscpy_s(iconData_.szTip, WideFromUtf8(kDefaultTooltip).c_str());
}

DesktopIntegration::~DesktopIntegration() {
  meter_.reset();
  // After Quit() the flag is already false, so the icon is not removed a second time.
  if (trayShown_) {
    iconData_.uFlags = 0;
    notify_(NIM_DELETE, &iconData_);
    trayShown_ = false;
  }
  // Destroyed only after the shell has dropped the icon, because the record's hIcon is one of
  // these two handles.
  if (customIcon_) DestroyIcon(customIcon_);
  if (appIcon_) DestroyIcon(appIcon_);
  // The handler captured `this`; clearing it keeps later calls from reaching a destroyed object.
  channel_.setMethodCallHandler({});
  menuItems_.clear();
}

// ---------------------------------------------------------------------------------------
// Host-to-app calls

void DesktopIntegration::Invoke(const std::string& method) { channel_.invokeMethod(method); }

void DesktopIntegration::InvokeWithId(const std::string& method, const std::string& id) {
  channel_.invokeMethod(method, IdArgument(id));
}

void DesktopIntegration::InvokeWithMap(const std::string& method, EncodableValue map) {
  channel_.invokeMethod(method, map);
}

// shown_ decides whether a state is sent. WindowShown() records its direct answers in the same
// place, so notices and answers share one history.
void DesktopIntegration::NotifyWindowShown(bool shown) {
  if (shown_.Notify(shown)) InvokeWithMap(kCallWindowShownChanged, ShownArgument(shown));
}

// Windows still counts a minimized window as visible, hence the second test.
bool DesktopIntegration::IsMainWindowShown() const { return IsWindowVisible(mainWindow_) && !IsIconic(mainWindow_); }

// ---------------------------------------------------------------------------------------
// Window messages

std::optional<LRESULT> DesktopIntegration::HandleWindowMessage(HWND window, UINT message, WPARAM wParam,
                                                               LPARAM lParam) {
  // A value means the message was dealt with here; nullopt leaves it to the rest of the window's
  // handling.
  switch (message) {
    case WM_APP_TRAY_CALLBACK:
      // Without a NIM_SETVERSION call the shell puts the mouse message in lParam. The taskbar
      // meter is given the same message number, so what it sends under it is handled here too.
      switch (LOWORD(lParam)) {
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
          ShowMainWindow();
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          ShowTrayMenu();
          break;
        default:
          break;
      }
      return 0;
    case WM_APP_SHOW_MAIN_WINDOW:
      ShowMainWindow();
      return 0;
    // Takes the same road as the quit entry of the tray menu: the app is told, and nothing is
    // closed here.
    case WM_APP_REQUEST_QUIT:
      InvokeWithId(kCallMenu, kMenuIdQuit);
      return 0;
    case WM_APP_TASKBAR_SHOWN:
      InvokeWithMap(kCallTaskbarShownChanged, ShownArgument(wParam != 0));
      return 0;
    case WM_APP_TASKBAR_CHANGED:
      Invoke(kCallTaskbarChanged);
      return 0;
    default:
      break;
  }
  // Zero means the registration failed. Without that test WM_NULL, which is 0 and is posted by
  // ShowTrayMenu(), would match. A run-time number cannot be a case label, so this stands between
  // the two switches.
  if (taskbarCreatedMessage_ != 0 && message == taskbarCreatedMessage_) {
    if (trayShown_) {
      // The new taskbar does not have the old icon. Clearing the flag first gets SetTrayVisible()
      // past its no-change check, so that NIM_ADD is sent again.
      trayShown_ = false;
      SetTrayVisible(true);
    }
    return std::nullopt;
  }
  switch (message) {
    // A size message can also reach a hidden window, so for restored and maximized the visibility
    // is asked for; the remaining kinds concern other windows and are ignored.
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED)
        NotifyWindowShown(false);
      else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
        NotifyWindowShown(IsWindowVisible(window) != 0);
      return std::nullopt;
    case WM_CLOSE:
      // Once Quit() has run, a close must pass, or the window would only hide and the program
      // would stay.
      if (closeToTray_ && !quitting_) {
        ShowWindow(mainWindow_, SW_HIDE);
        return 0;
      }
      return std::nullopt;
    // Only a notice to the app: the reply to Windows is left to the rest of the window's handling,
    // and the session may yet go on if another program refuses.
    case WM_QUERYENDSESSION:
      Invoke(kCallAboutToQuit);
      return std::nullopt;
    case WM_SHOWWINDOW:
      // This message arrives before the visibility changes, so the new state is read from wParam;
      // IsWindowVisible() would still give the old one.
      NotifyWindowShown(wParam != 0 && !IsIconic(window));
      return std::nullopt;
    case WM_SETTINGCHANGE:
      // lParam may be null here, so it is tested before being read as text. Windows sends this
      // name when its light, dark or accent colours change.
      if (lParam && std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0)
        Invoke(kCallThemeChanged);
      return std::nullopt;
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      Invoke(kCallThemeChanged);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------
// Tray

bool DesktopIntegration::SetTrayVisible(bool visible) {
  // Returns the state reached. A refused NIM_ADD leaves the flag false, so a later call with true
  // tries again.
  if (visible == trayShown_) return trayShown_;
  if (visible) {
    // Set in full each time, because the tooltip and icon updates leave just their own flag
    // behind.
    iconData_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    if (!iconData_.hIcon) iconData_.hIcon = appIcon_;
    trayShown_ = notify_(NIM_ADD, &iconData_) != FALSE;
    Trace(trayShown_ ? "tray icon shown" : "tray icon refused by the shell");
    return trayShown_;
  }
  iconData_.uFlags = 0;
  notify_(NIM_DELETE, &iconData_);
  trayShown_ = false;
  return false;
}

void DesktopIntegration::SetTrayTooltip(const std::wstring& text) {
  // The length must be below the size of szTip, since the terminator is written right after the
  // kept characters.
  const size_t keep = TooltipCutLength(text.c_str(), text.size());
  std::wmemcpy(iconData_.szTip, text.c_str(), keep);
  iconData_.szTip[keep] = L'\0';
  // While the icon is hidden only the record changes; the next NIM_ADD carries the new text.
  if (trayShown_) {
    iconData_.uFlags = NIF_TIP;
    notify_(NIM_MODIFY, &iconData_);
  }
}

// The record borrows the handle: whoever passes it in must keep it alive until another one takes
// its place.
void DesktopIntegration::SetRecordIcon(HICON icon) {
  iconData_.hIcon = icon;
  if (trayShown_) {
    iconData_.uFlags = NIF_ICON;
    notify_(NIM_MODIFY, &iconData_);
  }
}

void DesktopIntegration::SetTrayIconFromRgba(int size, const ByteList& rgba) {
  HICON icon = CreateIconFromRgba(size, rgba);
  // Pixels that give no icon leave the current one in place.
  if (!icon) return;
  HICON previous = customIcon_;
  customIcon_ = icon;
  SetRecordIcon(icon);
  // The old icon goes last, when neither the record nor a successful shell update refers to it any
  // more.
  if (previous) DestroyIcon(previous);
}

void DesktopIntegration::ShowMainWindow() {
  // SW_SHOW keeps a window's present state, so a minimized one would stay minimized.
  if (IsIconic(mainWindow_))
    ShowWindow(mainWindow_, SW_RESTORE);
  else
    ShowWindow(mainWindow_, SW_SHOW);
  SetForegroundWindow(mainWindow_);
}

std::wstring MenuLabelText(const std::string& label) {
  // A lone "&" marks the next letter as the item's access key and is not drawn.
  const std::wstring wide = WideFromUtf8(label);
  std::wstring out;
  out.reserve(wide.size());
  // "R&D" becomes "R&&D", which the menu draws as "R&D".
  for (wchar_t c : wide) {
    out.push_back(c);
    if (c == L'&') out.push_back(L'&');
  }
  return out;
}

// The caller owns the menu. A command is the first command plus the entry's index, separators
// included: for an item, a separator and an item, the items get offsets 0 and 2. The first command
// must not be 0, which stands for a dismissed menu.
HMENU BuildTrayMenu(const std::vector<TrayMenuItem>& entries) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TrayMenuItem& item = entries[i];
    if (item.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (!item.enabled) flags |= MF_GRAYED;
    if (item.hasChecked && item.checked) flags |= MF_CHECKED;
    AppendMenuW(menu, flags, kTrayMenuFirstCommand + i, MenuLabelText(item.label).c_str());
  }
  return menu;
}

void DesktopIntegration::ShowTrayMenu() {
  // The choice is resolved against the list that was shown: the app may send a new one while
  // the menu is open.
  const std::vector<TrayMenuItem> shown = TrayMenuEntries(menuItems_);
  HMENU menu = BuildTrayMenu(shown);
  if (!menu) return;

  POINT cursor{};
  GetCursorPos(&cursor);
  // The owner has to be in the foreground, or the menu would stay open when the user clicks
  // elsewhere.
  SetForegroundWindow(mainWindow_);
  int command = 0;
  {
    // A close inside the menu's loop waits until it returns, so `this` is still alive below.
    ModalLoop loop([] { EndMenu(); });
    command = dialogs_.trackMenu(menu, mainWindow_, cursor);
    // The companion of SetForegroundWindow above: an empty message after the menu, without which
    // the next one may vanish as soon as it opens.
    PostMessageW(mainWindow_, WM_NULL, 0, 0);
    DestroyMenu(menu);
  }

  const std::optional<std::string> id = TrayMenuChoice(shown, command);
  // quitting_ is read after the menu's loop, as Quit() may have been called while it was open.
  if (!id || quitting_) return;
  if (TrayMenuTargetFor(*id) == TrayMenuTarget::ShowWindow)
    ShowMainWindow();
  else
    InvokeWithId(kCallMenu, *id);
}

// The caller owns the icon; null means the pixels did not pass the check or Windows could not make
// a bitmap.
HICON CreateIconFromRgba(int size, const ByteList& rgba) {
  if (!HasRgbaPixels(rgba.size(), size, size)) return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = size;
  header.bV5Height = size;  // bottom-up
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // Read as little-endian bytes, these masks order a pixel blue, green, red, alpha, which is why
  // the input is converted below.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color || !bits) {
    if (color) DeleteObject(color);
    return nullptr;
  }
  const Bytes bgra = RgbaToBgra(rgba.data(), rgba.size(), size, size);
  // For size 16 a row is 64 bytes, and the input's row 0 is copied to offset 15 * 64 = 960.
  const size_t row = static_cast<size_t>(size) * 4;
  auto* target = static_cast<uint8_t*>(bits);
  // Bottom-up rows: the input's top row is the bitmap's last row in memory.
  for (int y = 0; y < size; ++y)
    std::memcpy(target + static_cast<size_t>(size - 1 - y) * row, bgra.data() + static_cast<size_t>(y) * row, row);
  // CreateIconIndirect requires a mask bitmap even when the colour bitmap has an alpha channel.
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  // The icon has its own copies of both bitmaps, so these are deleted whether or not it was made.
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return icon;
}

// An empty list stands for any failure: a size out of range, an icon that did not load or pixels
// that could not be read.
ByteList GetAppIconRgba(int size) {
  if (size < kAppIconMinSize || size > kAppIconMaxSize) return {};
  HICON icon = LoadAppIcon(size);
  if (!icon) return {};
  ByteList out;
  ICONINFO info{};
  // GetIconInfo creates new bitmaps that belong to the caller, so both are deleted here apart from
  // the icon itself.
  if (GetIconInfo(icon, &info)) {
    if (info.hbmColor) {
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bmi.bmiHeader.biWidth = size;
      bmi.bmiHeader.biHeight = -size;  // top-down
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 32;
      bmi.bmiHeader.biCompression = BI_RGB;
      ByteList pixels(static_cast<size_t>(size) * size * 4);
      HDC screen = GetDC(nullptr);
      const int rows = GetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &bmi, DIB_RGB_COLORS);
      ReleaseDC(nullptr, screen);
      // Fewer rows would mean a partly blank picture, so the pixels are handed on only when
      // complete.
      if (rows == size) {
        vlm::host::SwapRedBlue(pixels.data(), pixels.size());
        out = std::move(pixels);
      }
      DeleteObject(info.hbmColor);
    }
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  DestroyIcon(icon);
  return out;
}

// ---------------------------------------------------------------------------------------
// App-to-host methods

InterfaceTable DesktopIntegration::ReadInterfaces() { return ReadInterfaceTable(); }

int32_t DesktopIntegration::TrayIconSize() { return SmallIconWidth(); }

bool DesktopIntegration::IsLightTaskbar() {
  DWORD light = 0;
  const bool read = ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                  L"SystemUsesLightTheme", &light);
  // A value that cannot be read counts as a dark taskbar.
  return read && light != 0;
}

void DesktopIntegration::SetTray(bool visible) { SetTrayVisible(visible); }

void DesktopIntegration::SetTrayIcon(int32_t size, const ByteList& rgba) { SetTrayIconFromRgba(size, rgba); }

// customIcon_ stays allocated until SetTrayIcon() replaces it or the destructor frees it.
void DesktopIntegration::SetTrayAppIcon() { SetRecordIcon(appIcon_); }

bool DesktopIntegration::WindowShown() {
  const bool shown = IsMainWindowShown();
  shown_.Answered(shown);
  return shown;
}

TaskbarFacts DesktopIntegration::MeasureTaskbar() {
  const TaskbarInfo info = GetTaskbarInfo(taskbar_.windows11);
  // 96 DPI is scale 1, so 144 DPI gives 1.5.
  return {info.supported, static_cast<int32_t>(info.thickness), static_cast<double>(info.dpi) / 96.0};
}

void DesktopIntegration::SetTaskbarMeter(bool visible) {
  // Made on the first request to show it, and only where the taskbar is supported. Hiding keeps
  // the object for the next time; Quit() and the destructor remove it.
  if (visible && !meter_ && GetTaskbarInfo(taskbar_.windows11).supported)
    meter_ = std::make_unique<TaskbarMeter>(mainWindow_, WM_APP_TRAY_CALLBACK, taskbar_);
  if (meter_) meter_->SetVisible(visible);
}

void DesktopIntegration::SetTaskbarFrame(int32_t width, int32_t height, const ByteList& rgba) {
  // A frame that arrives while there is no meter is dropped, so the app has to send one after
  // showing it.
  if (meter_) meter_->SetFrame(width, height, rgba);
}

ByteList DesktopIntegration::AppIconPixels(int32_t size) { return GetAppIconRgba(size); }

void DesktopIntegration::SetTrayText(const std::string& tooltip) { SetTrayTooltip(WideFromUtf8(tooltip)); }

void DesktopIntegration::SetTrayMenu(std::vector<TrayMenuItem> items) { menuItems_ = std::move(items); }

void DesktopIntegration::HideMainWindow() { ShowWindow(mainWindow_, SW_HIDE); }

void DesktopIntegration::SetCloseToTray(bool enabled) { closeToTray_ = enabled; }

// Closes no window itself. With close-to-tray on it has to come before CloseMainWindow(), whose
// WM_CLOSE would otherwise only hide the window.
void DesktopIntegration::Quit() {
  quitting_ = true;
  meter_.reset();
  SetTrayVisible(false);
}

// Posted, so the app's call returns before the close is handled.
void DesktopIntegration::CloseMainWindow() { PostMessageW(mainWindow_, WM_CLOSE, 0, 0); }

bool DesktopIntegration::Share(const std::string& title, const std::string& text, const std::string& path) {
  return ShowShareWindow(mainWindow_, WideFromUtf8(title).c_str(), WideFromUtf8(text).c_str(),
                         WideFromUtf8(path).c_str());
}

bool DesktopIntegration::PutImageOnClipboard(const ByteList* png, const ByteList& rgba, int32_t width, int32_t height) {
  // A null png means no encoded image was given and is passed on as an empty list.
  return CopyImageToClipboard(mainWindow_, png ? *png : ByteList{}, rgba, width, height);
}

std::optional<std::string> DesktopIntegration::AskSavePath(const std::string& name) {
  // Runs the dialog's own loop; a close inside it waits (see ModalLoop).
  const std::wstring path = PickSavePath(mainWindow_, WideFromUtf8(name), dialogs_.saveDialogShown);
  if (path.empty()) return std::nullopt;
  return Utf8FromWide(path);
}

bool DesktopIntegration::LaunchesAtLogin() { return IsLaunchAtLoginEnabled(); }

bool DesktopIntegration::SetLaunchesAtLogin(bool enabled) { return SetLaunchAtLogin(enabled); }

}  // namespace vlm::win32
