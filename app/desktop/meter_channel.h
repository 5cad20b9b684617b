#pragma once
// The one door through which pages and controllers reach the desktop meter. Every operation
// is a named call of the meter API, answered in process by DesktopMeter::handle; nothing here
// goes to the host. Failures of the meter (a file that cannot be written, an argument of the
// wrong type) reach the caller as exceptions.
//
// Wiring for the app's start-up and preferences:
//   - The runtime opens the meter (DesktopMeter::open), owns it and attaches it here; from
//     then on every call below is answered by it. Tests attach the meter they made.
//   - SettingsController's syncNative sends its meter configuration with
//     MeterChannel::setConfig(map) (keys "unitBits", "iconMode", "accent", "taskbarMeter",
//     "lockScreen", "notifStyle"; the meter applies the first four and ignores the rest and
//     any key of another type). Its MeterLink is:
//       setConfig = [](const QVariantMap& c) { return MeterChannel::setConfig(c); }
//       start = []() -> QCoro::Task<> { co_await MeterChannel::start(); }
//       stop = [] { return MeterChannel::stop(); }
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include <QtQml/qqmlregistration.h>

#include "codec/encodable_value.h"
#include "core/byte_count.h"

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
  MeterChannel() = delete;

  // The meter every call goes to; null detaches. The attachment is process-wide because parts
  // that the QML engine makes without arguments (the usage page's state, the share dialog, the
  // bug report) reach the meter too; only its owner attaches and detaches it.
  static void attach(DesktopMeter* meter);
  static DesktopMeter* meter();

  // The raw meter API call: null when there is no meter or it does not know the method.
  static QCoro::Task<EncodableValue> call(const char* method, const EncodableValue& arguments);
  static QCoro::Task<EncodableValue> call(const char* method);

  static QCoro::Task<bool> start();
  static QCoro::Task<> stop();
  static QCoro::Task<> setConfig(const QVariantMap& config);
  static QCoro::Task<> setConfig(const EncodableMap& config);
  static QCoro::Task<DailyUsage> today();
  static QCoro::Task<QList<DailyUsage>> usage(QDate first, QDate last);
  static QCoro::Task<> clearUsage();
  static QCoro::Task<bool> launchAtLogin();
  static QCoro::Task<bool> setLaunchAtLogin(bool enabled);
  // Never fails: any error gives an empty map.
  static QCoro::Task<QVariantMap> deviceInfo();
  // Never fails: any error gives the empty text.
  static QCoro::Task<QString> nativeLogs();
  static QCoro::Task<QString> networkType();
  // Asked of the meter once per meter (app run); later calls share that answer. Never fails.
  static QCoro::Task<bool> hasMobileData();
  static QCoro::Task<bool> shareText(const QString& text, std::optional<QRectF> anchor = std::nullopt);
  static QCoro::Task<bool> shareImage(const QByteArray& png, const QString& name, const QString& text,
                                      const QString& title, std::optional<QRectF> anchor = std::nullopt);
  // The saved path, or an empty optional when the user cancelled.
  static QCoro::Task<std::optional<QString>> saveImage(const QByteArray& png, const QString& name);
  static QCoro::Task<bool> copyImage(const QByteArray& png, const QByteArray& rgba, int width, int height);

  // The live samples and the values below change on the meter object: connect to its
  // liveSample, windowShownChanged, taskbarShownChanged and trayShownChanged.
  static bool windowShown();
  static bool taskbarShown();
  static bool trayShown();
  // Whether this system can show the taskbar meter (Windows 11).
  static bool taskbarMeterSupported();
  static QString meterPlace() { return QStringLiteral("system tray"); }
};

// Converts a Qt value to a channel value: integers that fit 32 bits become int32.
EncodableValue toEncodable(const QVariant& value);

}  // namespace vlm::app

Q_DECLARE_METATYPE(vlm::app::DailyUsage)
Q_DECLARE_METATYPE(vlm::app::LiveSample)
