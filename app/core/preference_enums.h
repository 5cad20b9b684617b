#pragma once
// The enumerations of the user's preferences. Each is stored by position; its name is what
// crosses to the meter and into the bug report ("IconMode.total"), read from the enumeration
// itself.
#include <QMetaEnum>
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

// The value's own name, its key with a small first letter: "system", "total", "dashboard",
// "mbs". A value outside the enumeration reads as its first (the default).
template <typename E>
QString enumName(E v) {
  const QMetaEnum meta = QMetaEnum::fromType<E>();
  const char* key = meta.valueToKey(static_cast<int>(v));
  QString name = QString::fromLatin1(key ? key : meta.key(0));
  if (!name.isEmpty()) name[0] = name[0].toLower();
  return name;
}

// The text form: the enumeration's name, a point and the value's name ("IconMode.total").
template <typename E>
QString enumText(E v) {
  return QString::fromLatin1(QMetaEnum::fromType<E>().enumName()) + QLatin1Char('.') + enumName(v);
}

}  // namespace vlm::app
