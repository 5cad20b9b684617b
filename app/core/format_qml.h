#pragma once
// The QML singleton "Format": the display formatters for pages. Speeds come back as a
// speedParts (value, unit, text) so that number and unit can be styled apart.
#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/format.h"

namespace vlm::app {

class FormatQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Format)
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE QString formatBytes(double bytes) const;
  Q_INVOKABLE vlm::app::SpeedParts formatLiveSpeed(bool bits, double bytesPerSecond) const;
  // unit: Prefs.Mbps or Prefs.Mbs
  Q_INVOKABLE vlm::app::SpeedParts formatTestSpeed(int unit, double megabitsPerSecond) const;
  // undefined or null gives "--". Not a double: pages hand in a figure not measured yet as
  // null or as an empty QVariant property, both of which a double parameter reads as 0, a
  // real ping.
  Q_INVOKABLE QString formatMs(const QVariant& ms) const;
  Q_INVOKABLE QString formatClock(const QDateTime& time, bool use24Hour) const;
  Q_INVOKABLE QString formatWhen(const QDateTime& time, bool use24Hour, bool withYear = false) const;
  Q_INVOKABLE QString dayKey(const QDateTime& time) const;
  Q_INVOKABLE QString networkLabel(const QString& kind) const;
  Q_INVOKABLE QString serverLabel(const QString& code) const;
};

}  // namespace vlm::app
