#pragma once
// The names and fixed values of the "vlm/desktop" channel that both hosts answer. Qt-free.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vlm::host {

// App-to-host methods. Names are compared exactly (case-sensitive).
enum class DesktopMethod {
  GetInterfaces,
  TrayIconSize,
  IsLightTaskbar,
  SetTray,
  SetTrayIcon,
  SetTrayAppIcon,
  WindowShown,
  TaskbarInfo,
  SetTaskbarMeter,
  SetTaskbarFrame,
  AppIcon,
  SetTrayText,
  SetTrayMenu,
  ShowWindow,
  HideWindow,
  TrayAvailable,
  SetCloseToTray,
  Quit,
  ShareText,
  ShareImage,
  CopyImage,
  PickSavePath,
  GetLaunchAtLogin,
  SetLaunchAtLogin,
};

inline constexpr int kDesktopMethodCount = 24;

// The method's wire name.
std::string_view DesktopMethodName(DesktopMethod method);
// nullopt for any other name, including one that differs only in letter case.
std::optional<DesktopMethod> FindDesktopMethod(std::string_view name);

// Host-to-app calls.
inline constexpr const char* kCallMenu = "menu";
inline constexpr const char* kCallWindowShownChanged = "windowShownChanged";
inline constexpr const char* kCallTaskbarShownChanged = "taskbarShownChanged";
inline constexpr const char* kCallTaskbarChanged = "taskbarChanged";
inline constexpr const char* kCallThemeChanged = "themeChanged";
inline constexpr const char* kCallAboutToQuit = "aboutToQuit";
// {"available": bool}: a system tray came or went (hosts that can follow it).
inline constexpr const char* kCallTrayAvailableChanged = "trayAvailableChanged";

// Argument and result keys.
inline constexpr const char* kKeyVisible = "visible";
inline constexpr const char* kKeySize = "size";
inline constexpr const char* kKeyRgba = "rgba";
inline constexpr const char* kKeyPng = "png";
inline constexpr const char* kKeyWidth = "width";
inline constexpr const char* kKeyHeight = "height";
inline constexpr const char* kKeyTooltip = "tooltip";
inline constexpr const char* kKeyItems = "items";
inline constexpr const char* kKeyEnabled = "enabled";
inline constexpr const char* kKeyTitle = "title";
inline constexpr const char* kKeyText = "text";
inline constexpr const char* kKeyPath = "path";
inline constexpr const char* kKeyName = "name";
inline constexpr const char* kKeyId = "id";
inline constexpr const char* kKeyShown = "shown";
inline constexpr const char* kKeyAvailable = "available";
inline constexpr const char* kKeySupported = "supported";
inline constexpr const char* kKeyScale = "scale";
inline constexpr const char* kKeyRows = "rows";
inline constexpr const char* kKeyBest = "best";

// Tray menu items.
inline constexpr const char* kItemSeparator = "separator";
inline constexpr const char* kItemId = "id";
inline constexpr const char* kItemLabel = "label";
inline constexpr const char* kItemEnabled = "enabled";
inline constexpr const char* kItemChecked = "checked";

// Interface table rows.
inline constexpr const char* kRowLuid = "luid";
inline constexpr const char* kRowName = "name";
inline constexpr const char* kRowType = "type";
inline constexpr const char* kRowHardware = "hardware";
inline constexpr const char* kRowFilter = "filter";
inline constexpr const char* kRowUp = "up";
inline constexpr const char* kRowRx = "rx";
inline constexpr const char* kRowTx = "tx";

// The menu id the host handles itself (shows the main window) instead of sending "menu".
inline constexpr const char* kMenuIdOpen = "open";
inline constexpr const char* kMenuIdQuit = "quit";
// The one entry of a menu whose item list is empty.
inline constexpr const char* kOpenMenuLabel = "Open Velmora";
inline constexpr int kTrayMenuFirstCommand = 1000;

inline constexpr const char* kDefaultTooltip = "Velmora";
// Longest tooltip, in UTF-16 code units (the shell's record holds 128 with the terminator).
inline constexpr size_t kTooltipMaxUnits = 127;

inline constexpr int32_t kAppIconMinSize = 1;
inline constexpr int32_t kAppIconMaxSize = 256;

// The public IPv4 address whose route names the "best" interface (1.1.1.1), host order.
inline constexpr uint32_t kBestRouteProbeIpv4 = 0x01010101;

// Launch-at-login entry name and the program's share-sheet title fallback.
inline constexpr const char* kLaunchAtLoginName = "Velmora";
inline constexpr const char* kShareDefaultTitle = "Velmora";

// Single-instance lock name (per user session).
inline constexpr const char* kSingleInstanceName = "Corvane.Velmora.SingleInstance";

}  // namespace vlm::host
