#pragma once
// The host's one object that talks to the app: the "vlm/desktop" channel, the tray icon
// and its menu, the taskbar meter, and what closing the main window means.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/method_channel.h"
#include "common/desktop_calls.h"
#include "common/tray_menu.h"
#include "common/window_shown.h"
#include "system_services.h"
#include "taskbar_meter.h"

namespace vlm::win32 {

// Shell_NotifyIconW, replaceable so tests can watch what reaches the shell.
using NotifyIconFunction = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;
// Shows the tray menu and returns the chosen command (0 when dismissed).
using TrayMenuTracker = std::function<int(HMENU menu, HWND owner, POINT at)>;
// The real one: TrackPopupMenu at `at`.
int TrackTrayMenu(HMENU menu, HWND owner, POINT at);

// How the tray menu and the save dialog run their loops; the defaults are the system's
// (a driver that picks for a person replaces them).
struct ModalDialogs {
  TrayMenuTracker trackMenu;       // null: TrackTrayMenu
  SaveDialogHook saveDialogShown;  // null: the user alone answers the dialog
};

class DesktopIntegration : private host::DesktopCalls {
 public:
  DesktopIntegration(BinaryMessenger& messenger, HWND mainWindow, NotifyIconFunction notify = {},
                     TaskbarMeterOptions taskbar = {}, ModalDialogs dialogs = {});
  ~DesktopIntegration() override;
  DesktopIntegration(const DesktopIntegration&) = delete;
  DesktopIntegration& operator=(const DesktopIntegration&) = delete;

  // nullopt: not consumed; the message goes on to the window's own handling.
  std::optional<LRESULT> HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Tray operations.
  bool SetTrayVisible(bool visible);
  void SetTrayTooltip(const std::wstring& text);
  void SetTrayIconFromRgba(int size, const ByteList& rgba);
  void ShowMainWindow() override;
  void ShowTrayMenu();

  // State, for tests and diagnostics.
  bool TrayShown() const { return trayShown_; }
  const NOTIFYICONDATAW& IconData() const { return iconData_; }
  HICON AppIcon() const { return appIcon_; }
  HICON CustomIcon() const { return customIcon_; }
  const std::vector<host::TrayMenuItem>& MenuItems() const { return menuItems_; }
  bool CloseToTray() const { return closeToTray_; }
  bool Quitting() const { return quitting_; }
  TaskbarMeter* Meter() const { return meter_.get(); }
  UINT TaskbarCreatedMessage() const { return taskbarCreatedMessage_; }

 private:
  // The methods of the channel.
  host::InterfaceTable ReadInterfaces() override;
  int32_t TrayIconSize() override;
  bool IsLightTaskbar() override;
  void SetTray(bool visible) override;
  void SetTrayIcon(int32_t size, const ByteList& rgba) override;
  void SetTrayAppIcon() override;
  bool WindowShown() override;
  host::TaskbarFacts MeasureTaskbar() override;
  void SetTaskbarMeter(bool visible) override;
  void SetTaskbarFrame(int32_t width, int32_t height, const ByteList& rgba) override;
  ByteList AppIconPixels(int32_t size) override;
  void SetTrayText(const std::string& tooltip) override;
  void SetTrayMenu(std::vector<host::TrayMenuItem> items) override;
  void HideMainWindow() override;
  void SetCloseToTray(bool enabled) override;
  // Explorer's notification area is always there on the Windows versions we run on.
  bool TrayAvailable() override { return true; }
  void Quit() override;
  void CloseMainWindow() override;
  bool Share(const std::string& title, const std::string& text, const std::string& path) override;
  bool PutImageOnClipboard(const ByteList* png, const ByteList& rgba, int32_t width, int32_t height) override;
  std::optional<std::string> AskSavePath(const std::string& name) override;
  bool LaunchesAtLogin() override;
  bool SetLaunchesAtLogin(bool enabled) override;

  void InvokeWithId(const std::string& method, const std::string& id);
  void InvokeWithMap(const std::string& method, EncodableValue map);
  void Invoke(const std::string& method);
  void NotifyWindowShown(bool shown);
  bool IsMainWindowShown() const;
  void SetRecordIcon(HICON icon);

  MethodChannel channel_;
  HWND mainWindow_;
  NotifyIconFunction notify_;
  NOTIFYICONDATAW iconData_{};
  bool trayShown_ = false;
  HICON customIcon_ = nullptr;
  HICON appIcon_ = nullptr;
  bool closeToTray_ = false;
  bool quitting_ = false;
  host::WindowShownTracker shown_;
  std::vector<host::TrayMenuItem> menuItems_;
  UINT taskbarCreatedMessage_ = 0;
  TaskbarMeterOptions taskbar_;
  ModalDialogs dialogs_;
  std::unique_ptr<TaskbarMeter> meter_;
};

// The popup menu for these entries (TrayMenuEntries), command kTrayMenuFirstCommand + index;
// "&" in a label is shown as itself. The caller destroys it.
HMENU BuildTrayMenu(const std::vector<host::TrayMenuItem>& entries);
std::wstring MenuLabelText(const std::string& label);

// The app icon (resource 101) rendered at size x size as RGBA, top row first; empty for a
// size outside 1 to 256 or when it cannot be rendered.
ByteList GetAppIconRgba(int size);
// An icon made from size x size straight RGBA pixels; null for bad input.
HICON CreateIconFromRgba(int size, const ByteList& rgba);

}  // namespace vlm::win32
