#pragma once
// The one door through which pages and controllers reach the desktop meter. Every operation
// is a named call of the meter API, answered in process by DesktopMeter::handle; nothing here
// goes to the host. Failures of the meter (a file that cannot be written, an argument of the
// wrong type) reach the caller as exceptions.
//
// A channel is a small value: a guarded pointer to one meter. Whoever needs the meter is given
// a channel, never reaches for a process-wide one:
//   - The runtime opens the meter (DesktopMeter::open), owns it, hands a channel to the root,
//     and provides the meter to its QML engine. Objects that engine makes without arguments
//     (the usage page's state, the share dialog, the settings page's meter link, the support
//     actions) take the channel of their engine (MeterChannel::of) once they are complete.
//   - Tests make a channel on the meter they made, or provide it to the engine they made.
//   - A channel whose meter is gone (or that never had one) answers every call with its
//     default, as a meter that does not know the method would.
// Main thread only.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include <QtQml/qqmlregistration.h>

#include "codec/encodable_value.h"
#include "core/byte_count.h"

class QQmlEngine;

namespace vlm::app {

class DesktopMeter;

// One local day's usage. "wifi" is every interface that is not mobile. QML gets it as the
// value type dailyUsage, so that bindings on its fields are checked.
struct DailyUsage {
  Q_GADGET
  QML_VALUE_TYPE(dailyUsage)
  Q_PROPERTY(QString day MEMBER day)
  // QML reads the counts as numbers: JS has no 64-bit integer, and a count stays exact in a
  // double up to 2^53 bytes.
  Q_PROPERTY(double wifiRx READ wifiRxNumber)
  Q_PROPERTY(double wifiTx READ wifiTxNumber)
  Q_PROPERTY(double mobileRx READ mobileRxNumber)
  Q_PROPERTY(double mobileTx READ mobileTxNumber)
  Q_PROPERTY(double total READ totalNumber)

 public:
  QString day;  // "yyyy-MM-dd"
  qint64 wifiRx = 0;
  qint64 wifiTx = 0;
  qint64 mobileRx = 0;
  qint64 mobileTx = 0;

  qint64 total() const { return addBytes(addBytes(wifiRx, wifiTx), addBytes(mobileRx, mobileTx)); }
  double wifiRxNumber() const { return double(wifiRx); }
  double wifiTxNumber() const { return double(wifiTx); }
  double mobileRxNumber() const { return double(mobileRx); }
  double mobileTxNumber() const { return double(mobileTx); }
  double totalNumber() const { return double(total()); }
  // From a usage map: "day" a text and each count a number; throws std::invalid_argument
  // for a missing or mistyped value.
  static DailyUsage fromMap(const EncodableValue& map);
  bool operator==(const DailyUsage&) const = default;
};

// One live reading, one per successful meter tick.
struct LiveSample {
  Q_GADGET
  Q_PROPERTY(double rx MEMBER rx)
  Q_PROPERTY(double tx MEMBER tx)
  Q_PROPERTY(QString net MEMBER net)
  Q_PROPERTY(bool hotspot MEMBER hotspot)

 public:
  double rx = 0;  // bytes per second received
  double tx = 0;  // bytes per second sent
  QString net = QStringLiteral("other");
  bool hotspot = false;  // always false on this platform
};

class MeterChannel {
 public:
  MeterChannel() = default;  // no meter
  explicit MeterChannel(DesktopMeter* meter);

  // The meter the calls go to; null when there is none (any more).
  DesktopMeter* meter() const;

  // Makes `meter` the one that objects made by `engine` reach (null takes it away). The
  // engine's objects see it from the next object that completes on; it is let go when the
  // meter is destroyed.
  static void provide(QQmlEngine* engine, DesktopMeter* meter);
  // The channel of the engine that made `object` (QML objects, once complete); a channel
  // without a meter for an object no engine made or an engine that was given none.
  static MeterChannel of(const QObject* object);

  // Each call reads the meter before its first suspension: the channel need not outlive the
  // task it returns, only the arguments do (name them before awaiting).

  // The raw meter API call: null when there is no meter or it does not know the method.
  QCoro::Task<EncodableValue> call(const char* method, const EncodableValue& arguments) const;
  QCoro::Task<EncodableValue> call(const char* method) const;

  QCoro::Task<bool> start() const;
  QCoro::Task<> stop() const;
  QCoro::Task<> setConfig(const QVariantMap& config) const;
  QCoro::Task<> setConfig(const EncodableMap& config) const;
  QCoro::Task<DailyUsage> today() const;
  QCoro::Task<QList<DailyUsage>> usage(QDate first, QDate last) const;
  QCoro::Task<> clearUsage() const;
  QCoro::Task<bool> launchAtLogin() const;
  QCoro::Task<bool> setLaunchAtLogin(bool enabled) const;
  // Never fails: any error gives an empty map.
  QCoro::Task<QVariantMap> deviceInfo() const;
  // Never fails: any error gives the empty text.
  QCoro::Task<QString> nativeLogs() const;
  QCoro::Task<QString> networkType() const;
  // Asked of the meter once per meter (app run); later calls share that answer. Never fails.
  QCoro::Task<bool> hasMobileData() const;
  QCoro::Task<bool> shareText(const QString& text, std::optional<QRectF> anchor = std::nullopt) const;
  QCoro::Task<bool> shareImage(const QByteArray& png, const QString& name, const QString& text, const QString& title,
                               std::optional<QRectF> anchor = std::nullopt) const;
  // The saved path, or an empty optional when the user cancelled.
  QCoro::Task<std::optional<QString>> saveImage(const QByteArray& png, const QString& name) const;
  QCoro::Task<bool> copyImage(const QByteArray& png, const QByteArray& rgba, int width, int height) const;

  // The live samples and the values below change on the meter object: connect to its
  // liveSample, windowShownChanged, taskbarShownChanged and trayShownChanged.
  bool windowShown() const;
  bool taskbarShown() const;
  bool trayShown() const;
  // Whether this system can show the taskbar meter (Windows 11).
  bool taskbarMeterSupported() const;
  static QString meterPlace() { return QStringLiteral("system tray"); }

 private:
  QPointer<DesktopMeter> meter_;
};

// Converts a Qt value to a channel value: integers that fit 32 bits become int32.
EncodableValue toEncodable(const QVariant& value);

}  // namespace vlm::app

Q_DECLARE_METATYPE(vlm::app::DailyUsage)
Q_DECLARE_METATYPE(vlm::app::LiveSample)
