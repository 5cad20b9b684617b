/*
 * Translates between DesktopMethod values and their names on the wire. Both directions scan the
 * same constant table, so a name and its method are paired in one place only. The order of the
 * rows does not matter while each name and each method occurs once.
 */
#include "common/desktop_wire.h"

#include <array>

namespace vlm::host {
namespace {

struct NamedMethod {
  std::string_view name;
  DesktopMethod method;
};

// A row beyond kDesktopMethodCount fails to compile, but a count raised without a new row leaves
// an entry with an empty name and the enum's first value, and an empty name would then be found as
// GetInterfaces. Change the enum, the count and the rows together.
constexpr std::array<NamedMethod, kDesktopMethodCount> kMethods = {{
    {"getInterfaces", DesktopMethod::GetInterfaces},
    {"trayIconSize", DesktopMethod::TrayIconSize},
    {"isLightTaskbar", DesktopMethod::IsLightTaskbar},
    {"setTray", DesktopMethod::SetTray},
    {"setTrayIcon", DesktopMethod::SetTrayIcon},
    {"setTrayAppIcon", DesktopMethod::SetTrayAppIcon},
    {"windowShown", DesktopMethod::WindowShown},
    {"taskbarInfo", DesktopMethod::TaskbarInfo},
    {"setTaskbarMeter", DesktopMethod::SetTaskbarMeter},
    {"setTaskbarFrame", DesktopMethod::SetTaskbarFrame},
    {"appIcon", DesktopMethod::AppIcon},
    {"setTrayText", DesktopMethod::SetTrayText},
    {"setTrayMenu", DesktopMethod::SetTrayMenu},
    {"showWindow", DesktopMethod::ShowWindow},
    {"hideWindow", DesktopMethod::HideWindow},
    {"trayAvailable", DesktopMethod::TrayAvailable},
    {"setCloseToTray", DesktopMethod::SetCloseToTray},
    {"quit", DesktopMethod::Quit},
    {"shareText", DesktopMethod::ShareText},
    {"shareImage", DesktopMethod::ShareImage},
    {"copyImage", DesktopMethod::CopyImage},
    {"pickSavePath", DesktopMethod::PickSavePath},
    {"getLaunchAtLogin", DesktopMethod::GetLaunchAtLogin},
    {"setLaunchAtLogin", DesktopMethod::SetLaunchAtLogin},
}};

}  // namespace

// The view points at a string literal and so stays valid for the whole run; a value without a row
// gives an empty view.
std::string_view DesktopMethodName(DesktopMethod method) {
  for (const auto& m : kMethods) {
    if (m.method == method) return m.name;
  }
  return {};
}

std::optional<DesktopMethod> FindDesktopMethod(std::string_view name) {
  for (const auto& m : kMethods) {
    if (m.name == name) return m.method;
  }
  return std::nullopt;
}

}  // namespace vlm::host
