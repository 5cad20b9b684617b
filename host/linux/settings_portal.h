#pragma once
// The freedesktop settings portal, as the host's watchers read it: its names and the unwrapping
// of its values. Read wraps a value in one variant more than the SettingChanged signal does.
#include <QDBusVariant>
#include <QVariant>

namespace vlm::host::portal {

inline constexpr char kService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
inline constexpr char kAppearance[] = "org.freedesktop.appearance";
inline constexpr char kColorScheme[] = "color-scheme";  // 0 no preference, 1 dark, 2 light

inline QVariant unwrap(QVariant v) {
  while (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
  return v;
}

}  // namespace vlm::host::portal
