#pragma once
// The host's side of the "vlm/desktop" channel on Linux: answers the app's calls with the
// interface table, the tray icon and its menu, the main window, the clipboard, the save
// dialog and the autostart entry, and makes the host-to-app calls.
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/method_channel.h"
#include "common/desktop_calls.h"
#include "common/tray_menu.h"
#include "common/window_shown.h"
#include "linux/interface_table.h"

class QMenu;
class QWindow;

namespace vlm::host {

class ColorSchemeWatcher;
class TrayPresence;

class DesktopIntegration : public QObject, private DesktopCalls {
  Q_OBJECT
 public:
  struct Options {
    // The program that launch at login starts; empty: this process's own program.
    std::string programPath;
    // The folder of autostart entries; empty: $XDG_CONFIG_HOME/autostart.
    std::string autostartDir;
    // The D-Bus address on which the desktop's settings portal is asked; empty: the
    // session bus.
    QString settingsBusAddress;
    // The D-Bus address on which the StatusNotifier watcher is asked; empty: the session bus.
    QString trayBusAddress;
  };

  DesktopIntegration(BinaryMessenger& messenger, QWindow* window, Options options);
  DesktopIntegration(BinaryMessenger& messenger, QWindow* window);
  ~DesktopIntegration() override;

  // For the view controller's close handler: false when the close became a hide.
  bool closeRequested();
  // Restores the main window if it is minimised, else shows it, and brings it forward.
  void showMainWindow();
  // "aboutToQuit" without waiting (the session is ending).
  void notifyAboutToQuit();
  // "aboutToQuit", then `done` once the app has answered or `waitMs` have passed.
  void notifyAboutToQuitThen(std::function<void()> done, int waitMs);

  // A chosen entry of the tray menu: kTrayMenuFirstCommand + its index; 0 for dismissed.
  void onMenuCommand(int command);

  // State the tests look at.
  bool trayShown() const { return trayShown_; }
  bool closeToTray() const { return closeToTray_; }
  bool quitting() const { return quitting_; }
  QString trayToolTip() const;
  bool trayShowsAppIcon() const { return !showingCustom_; }
  QImage customTrayImage() const { return customImage_; }
  QSystemTrayIcon* trayIcon() const { return tray_.get(); }
  QMenu* trayMenu() const { return menu_.get(); }
  const std::vector<TrayMenuItem>& menuItems() const { return menuItems_; }

 private:
  // The methods of the channel.
  InterfaceTable ReadInterfaces() override;
  int32_t TrayIconSize() override;
  bool IsLightTaskbar() override;
  void SetTray(bool visible) override;
  void SetTrayIcon(int32_t size, const ByteList& rgba) override;
  void SetTrayAppIcon() override;
  bool WindowShown() override;
  TaskbarFacts MeasureTaskbar() override;
  void SetTaskbarMeter(bool visible) override;
  void SetTaskbarFrame(int32_t width, int32_t height, const ByteList& rgba) override;
  ByteList AppIconPixels(int32_t size) override;
  void SetTrayText(const std::string& tooltip) override;
  void SetTrayMenu(std::vector<TrayMenuItem> items) override;
  void ShowMainWindow() override { showMainWindow(); }
  void HideMainWindow() override;
  void SetCloseToTray(bool enabled) override;
  bool TrayAvailable() override;
  void Quit() override;
  void CloseMainWindow() override;
  bool Share(const std::string& title, const std::string& text, const std::string& path) override;
  bool PutImageOnClipboard(const ByteList* png, const ByteList& rgba, int32_t width, int32_t height) override;
  std::optional<std::string> AskSavePath(const std::string& name) override;
  bool LaunchesAtLogin() override;
  bool SetLaunchesAtLogin(bool enabled) override;

  void invoke(const char* method, const EncodableValue& arguments = {});
  bool windowIsShown() const;
  void notifyWindowShown();
  void setTrayVisible(bool visible);
  void rebuildMenu();
  void watchScreens();

  MethodChannel channel_;
  QPointer<QWindow> window_;
  Options options_;
  WindowShownTracker shown_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  ColorSchemeWatcher* colorScheme_ = nullptr;
  TrayPresence* trayPresence_ = nullptr;
  QIcon appIcon_;
  QIcon customIcon_;
  QImage customImage_;
  bool showingCustom_ = false;
  bool trayShown_ = false;
  bool closeToTray_ = false;
  bool quitting_ = false;
  std::vector<TrayMenuItem> menuItems_;
  InterfaceReader interfaces_;  // read every second: keeps its socket
};

}  // namespace vlm::host
