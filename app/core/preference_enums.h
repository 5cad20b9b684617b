#pragma once
// The enumerations of the user's preferences. Each is stored by position; its name is what
// crosses to the meter and into the bug report ("IconMode.total").
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

namespace Prefs {
Q_NAMESPACE
QML_ELEMENT

enum class ThemeMode { System = 0, Light = 1, Dark = 2 };
Q_ENUM_NS(ThemeMode)
// Which speed the tray icon shows.
enum class IconMode { Total = 0, Download = 1, Upload = 2 };
Q_ENUM_NS(IconMode)
// A presentation style, only forwarded to the meter and written into the bug report here.
enum class NotifStyle { Classic = 0, Dashboard = 1, Graph = 2, Minimal = 3 };
Q_ENUM_NS(NotifStyle)
// Speed-test figures in megabits per second or in mebibytes per second.
enum class TestUnit { Mbps = 0, Mbs = 1 };
Q_ENUM_NS(TestUnit)
}  // namespace Prefs

using Prefs::IconMode;
using Prefs::NotifStyle;
using Prefs::TestUnit;
using Prefs::ThemeMode;

// The value's own name: "system", "total", "dashboard", "mbs", ...
QString enumName(ThemeMode v);
QString enumName(IconMode v);
QString enumName(NotifStyle v);
QString enumName(TestUnit v);

// The text form: the enumeration's name, a point and the value's name ("IconMode.total").
QString enumText(IconMode v);
QString enumText(NotifStyle v);
QString enumText(TestUnit v);

}  // namespace vlm::app
