/*
 * Passes calls from QML on to the free functions of the same names, qualified so that a method
 * does not call itself. It adds only what QML values need: a checked unit number, a missing
 * latency and conversion to local time.
 */
#include "core/format_qml.h"

#include "core/format.h"

namespace vlm::app {

QString FormatQml::formatBytes(double bytes) const { return vlm::app::formatBytes(bytes); }

SpeedParts FormatQml::formatLiveSpeed(bool bits, double bytesPerSecond) const {
  return vlm::app::formatLiveSpeed(bits, bytesPerSecond);
}

SpeedParts FormatQml::formatTestSpeed(int unit, double megabitsPerSecond) const {
  // Any number other than Mbs counts as Mbps, so a stray value never becomes an invalid enum.
  return vlm::app::formatTestSpeed(unit == int(TestUnit::Mbs) ? TestUnit::Mbs : TestUnit::Mbps, megabitsPerSecond);
}

QString FormatQml::formatMs(const QVariant& ms) const {
  bool ok = false;
  const double v = ms.toDouble(&ok);
  // Text that is not a number also gives "--".
  return vlm::app::formatMs(ms.isValid() && !ms.isNull() && ok ? std::optional<double>(v) : std::nullopt);
}

QString FormatQml::formatClock(const QDateTime& time, bool use24Hour) const {
  return vlm::app::formatClock(time.toLocalTime(), use24Hour);
}

QString FormatQml::formatWhen(const QDateTime& time, bool use24Hour, bool withYear) const {
  return vlm::app::formatWhen(time, use24Hour, withYear);
}

// Local first, so an evening in UTC may belong to the next day's key.
QString FormatQml::dayKey(const QDateTime& time) const { return vlm::app::dayKey(time.toLocalTime()); }

QString FormatQml::networkLabel(const QString& kind) const { return vlm::app::networkLabel(kind); }

QString FormatQml::serverLabel(const QString& code) const { return vlm::app::serverLabel(code); }

}  // namespace vlm::app
