/*
 * Maps preference values to fixed lowercase names, and to a prefixed form that enumText() builds
 * on enumName(). The default value has no return of its own in the switches: it shares the final
 * one with values outside the enumeration, so IconMode 7 reads as "total".
 */
#include "core/preference_enums.h"

namespace vlm::app {

QString enumName(ThemeMode v) {
  // Without a default label, compilers can warn when a new enumerator is not handled here.
  switch (v) {
    case ThemeMode::Light:
      return QStringLiteral("light");
    case ThemeMode::Dark:
      return QStringLiteral("dark");
    case ThemeMode::System:
      break;
  }
  return QStringLiteral("system");
}

QString enumName(IconMode v) {
  switch (v) {
    case IconMode::Download:
      return QStringLiteral("download");
    case IconMode::Upload:
      return QStringLiteral("upload");
    case IconMode::Total:
      break;
  }
  return QStringLiteral("total");
}

QString enumName(NotifStyle v) {
  switch (v) {
    case NotifStyle::Dashboard:
      return QStringLiteral("dashboard");
    case NotifStyle::Graph:
      return QStringLiteral("graph");
    case NotifStyle::Minimal:
      return QStringLiteral("minimal");
    case NotifStyle::Classic:
      break;
  }
  return QStringLiteral("classic");
}

// Anything other than Mbs, including an out-of-range value, reads as "mbps".
QString enumName(TestUnit v) { return v == TestUnit::Mbs ? QStringLiteral("mbs") : QStringLiteral("mbps"); }

QString enumText(IconMode v) { return QStringLiteral("IconMode.") + enumName(v); }
QString enumText(NotifStyle v) { return QStringLiteral("NotifStyle.") + enumName(v); }
QString enumText(TestUnit v) { return QStringLiteral("TestUnit.") + enumName(v); }

}  // namespace vlm::app
