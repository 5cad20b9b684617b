#pragma once
// The texts that pages, the tray and the taskbar meter show for sizes, speeds, latencies,
// times and short codes. Pure functions: no state, no input or output (formatBytes and
// formatLiveSpeed run on every meter tick). Sizes are 1024-based, live speeds in bits
// 1000-based; a number and its unit are joined by one ordinary blank.
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "core/preference_enums.h"

namespace vlm::app {

// A formatted speed or size, number and unit apart so that callers can style them. QML gets
// it as the value type speedParts, so that bindings on its fields are checked.
struct SpeedParts {
  Q_GADGET
  QML_VALUE_TYPE(speedParts)
  Q_PROPERTY(QString value MEMBER value CONSTANT)
  Q_PROPERTY(QString unit MEMBER unit CONSTANT)
  Q_PROPERTY(QString text READ text CONSTANT)
 public:
  SpeedParts() = default;
  SpeedParts(QString v, QString u) : value(std::move(v)), unit(std::move(u)) {}
  QString value;
  QString unit;
  // "<value> <unit>"
  QString text() const { return value + QLatin1Char(' ') + unit; }
  bool operator==(const SpeedParts&) const = default;
};

// "0 B", "1023 B", "999 KB", "1.5 MB", "120 MB", "1.25 GB", "12.5 GB", "250 GB", "1.00 TB".
QString formatBytes(double bytes);
// Live speed from bytes per second: bits ("Kbps", "Mbps", "Gbps") or bytes ("KB/s", "MB/s",
// "GB/s"); there is no unit below kilo.
SpeedParts formatLiveSpeed(bool bits, double bytesPerSecond);
// A speed-test figure from megabits per second, in "Mbps" or in mebibytes per second "MB/s".
SpeedParts formatTestSpeed(TestUnit unit, double megabitsPerSecond);
// "--" for nothing, "4.6" below 10, "11" from 10 on.
QString formatMs(std::optional<double> ms);
// "HH:mm" or "h:mm AP" (English AM/PM).
QString formatClock(const QDateTime& time, bool use24Hour);
// English month and weekday names, whatever the system's language.
const QLocale& english();
// The system's clock setting, for formatClock and formatWhen.
bool systemUses24HourClock();
// "Just now", "5 min ago", the clock for today (or a later date), "Yesterday <clock>",
// "Mon <clock>" within a week, then "3 Mar" or "3 Mar 2025". Days count calendar dates.
QString formatWhen(const QDateTime& time, bool use24Hour, bool withYear = false,
                   const QDateTime& now = QDateTime::currentDateTime());
// "yyyy-MM-dd" of the time in the time zone it carries.
QString dayKey(const QDateTime& time);
QString dayKey(QDate date);
// "Wi‑Fi", "Mobile data", "Ethernet", "VPN", "Offline", anything else "Connected".
QString networkLabel(const QString& kind);
// The city of a data-centre code (case-insensitive); an unknown code comes back unchanged.
QString serverLabel(const QString& code);

}  // namespace vlm::app

Q_DECLARE_METATYPE(vlm::app::SpeedParts)
