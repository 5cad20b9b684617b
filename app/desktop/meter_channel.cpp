/*
 * Turns typed requests from pages into named calls on one DesktopMeter and turns the answers back
 * into Qt types. Each operation builds its arguments as a channel value, passes through call,
 * which reaches DesktopMeter::handle, and then checks the type of what returns. Null stands for
 * "no meter or no such method" and becomes a default; a value of another type is an error, except
 * in the operations that swallow failures. provide and of tie a meter to a QML engine through a
 * dynamic property. hasMobileData differs from the rest: its answer is stored on the meter, shared
 * by all channels to it.
 */
#include "desktop/meter_channel.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>
#include <stdexcept>
#include <vector>

#include "core/byte_count.h"
#include "core/format.h"
#include "core/detached.h"
#include "desktop/desktop_meter.h"

namespace vlm::app {

namespace {

ByteList toBytes(const QByteArray& b) {
  return ByteList(reinterpret_cast<const uint8_t*>(b.constData()),
                  reinterpret_cast<const uint8_t*>(b.constData()) + b.size());
}

[[noreturn]] void wrongType(const char* method, const char* expected) {
  throw std::runtime_error(std::string("meter answered ") + method + " with something that is not " + expected);
}

// Keeps two cases apart: null, which a channel without a meter gives, yields the fallback, while
// any other non-bool throws.
bool boolAnswer(const EncodableValue& v, const char* method, bool fallback) {
  if (v.isNull()) return fallback;
  if (!v.is<bool>()) wrongType(method, "a bool");
  return *v.get<bool>();
}

// A missing count is an error rather than zero, so a broken record cannot pass for a day without
// traffic.
int64_t countOf(const EncodableValue& map, const char* key) {
  if (const EncodableValue* v = findKey(map, key)) {
    if (auto n = byteCountOf(*v)) return *n;
  }
  throw std::invalid_argument(std::string("usage: \"") + key + "\" is not a byte count");
}

EncodableValue anchorValue(const std::optional<QRectF>& anchor) {
  if (!anchor) return {};
  return EncodableList{anchor->left(), anchor->top(), anchor->width(), anchor->height()};
}

// Converts recursively, lists and maps included, and copies bytes and texts, so the result does
// not depend on v staying alive.
QVariant toVariant(const EncodableValue& v) {
  return std::visit(
      [](const auto& x) -> QVariant {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return {};
        else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
          return x;
        else if constexpr (std::is_same_v<T, int32_t>)
          return int(x);
        else if constexpr (std::is_same_v<T, int64_t>)
          return qint64(x);
        else if constexpr (std::is_same_v<T, std::string>)
          return QString::fromStdString(x);
        else if constexpr (std::is_same_v<T, ByteList>)
          return QByteArray(reinterpret_cast<const char*>(x.data()), qsizetype(x.size()));
        else if constexpr (std::is_same_v<T, EncodableList>) {
          // Elements keep their order, and a null element stays in place as an invalid QVariant.
          QVariantList l;
          for (const auto& e : x) l.push_back(toVariant(e));
          return l;
        } else {
          QVariantMap m;
          // QVariantMap has text keys only, so other keys go through toString: the integer 5
          // becomes "5". Keys that end up with the same text collapse, and the one visited last
          // wins.
          for (const auto& [k, e] : x) m.insert(toVariant(k).toString(), toVariant(e));
          return m;
        }
      },
      v.variant());
}

// The engine property that holds the meter its objects reach.
const char kMeterProperty[] = "_velmoraMeter";

// Runs detached for hasMobileData, with nobody to receive an exception, so every failure turns
// into false and an answer is still recorded. The guarded pointer is taken by value and tested
// again at the end, because the meter can be destroyed while the call is suspended.
QCoro::Task<> askMobile(QPointer<DesktopMeter> meter) {
  bool answer = false;
  try {
    const MeterChannel channel(meter.data());
    QCoro::Task<EncodableValue> asking = channel.call("hasMobileData");
    const EncodableValue v = co_await asking;
    answer = v.is<bool>() && *v.get<bool>();
  } catch (...) {
    answer = false;
  }
  if (meter) meter->setMobileAnswer(answer);
}

}  // namespace

// The counterpart of toVariant. The case order matters little, but the type list does: a type not
// named here reaches the text conversion at the end instead of staying a number.
EncodableValue toEncodable(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return {};
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      // Each type in this group fits 32 bits, for example a UShort of 65535, so no range check is
      // needed.
      return int32_t(value.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qint64 n = value.toLongLong();
      // The width follows the value, not the Qt type: a LongLong of 5 goes out as int32, while a
      // UInt of 4278190080 is above 2147483647 and goes out as int64. Receivers have to accept
      // both widths.
      if (n >= INT32_MIN && n <= INT32_MAX) return int32_t(n);
      return int64_t(n);
    }
    case QMetaType::Float:
    case QMetaType::Double:
      return value.toDouble();
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::QByteArray:
      return toBytes(value.toByteArray());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      EncodableList l;
      // toList also turns a QStringList into variants, so both list types share this path.
      for (const QVariant& e : value.toList()) l.push_back(toEncodable(e));
      return l;
    }
    case QMetaType::QVariantMap: {
      EncodableMap m;
      const QVariantMap vm = value.toMap();
      for (auto it = vm.begin(); it != vm.end(); ++it)
        m[EncodableValue(it.key().toStdString())] = toEncodable(it.value());
      return m;
    }
    default:
      break;
  }
  // Last resort for types without a case: a QUrl, for instance, travels as its text. What has no
  // text form becomes null without an error.
  if (value.canConvert<QString>()) return value.toString().toStdString();
  return {};
}

// Builds the record only from complete data: the first missing or mistyped field throws and no
// partly filled value gets out. The day is checked to be a text, not to be a date.
DailyUsage DailyUsage::fromMap(const EncodableValue& map) {
  const EncodableValue* day = findKey(map, "day");
  if (!day || !day->is<std::string>()) throw std::invalid_argument("usage: \"day\" is not a text");
  DailyUsage u;
  u.day = QString::fromStdString(*day->get<std::string>());
  u.wifiRx = countOf(map, "wifiRx");
  u.wifiTx = countOf(map, "wifiTx");
  u.mobileRx = countOf(map, "mobileRx");
  u.mobileTx = countOf(map, "mobileTx");
  return u;
}

MeterChannel::MeterChannel(DesktopMeter* meter) : meter_(meter) {}

DesktopMeter* MeterChannel::meter() const { return meter_.data(); }

void MeterChannel::provide(QQmlEngine* engine, DesktopMeter* meter) {
  if (!engine) return;
  // Stored as QObject* because of() reads the property back as exactly that type before casting
  // down. A null meter overwrites the earlier entry, which is how a meter is taken away.
  engine->setProperty(kMeterProperty, QVariant::fromValue(static_cast<QObject*>(meter)));
  if (!meter) return;
  // A meter that goes before the engine is taken away from it, never read after.
  QObject::connect(meter, &QObject::destroyed, engine, [engine, meter] {
    if (engine->property(kMeterProperty).value<QObject*>() == meter) engine->setProperty(kMeterProperty, QVariant());
  });
}

// Each step may come up empty: no object, no engine, no property or an object of another class all
// lead to a channel without a meter.
MeterChannel MeterChannel::of(const QObject* object) {
  QQmlEngine* engine = object ? qmlEngine(object) : nullptr;
  if (!engine) return MeterChannel();
  return MeterChannel(qobject_cast<DesktopMeter*>(engine->property(kMeterProperty).value<QObject*>()));
}

QCoro::Task<EncodableValue> MeterChannel::call(const char* method) const {
  // Static because the other overload takes a reference that must stay valid while the task is
  // suspended.
  static const EncodableValue kNone;
  co_return co_await call(method, kNone);
}

QCoro::Task<EncodableValue> MeterChannel::call(const char* method, const EncodableValue& arguments) const {
  // Held in the frame: the channel itself may be gone once this suspends.
  QPointer<DesktopMeter> meter = meter_;
  if (!meter) co_return EncodableValue();
  // handle takes the name by reference, so the text is kept in this frame until the answer is
  // there.
  const std::string name = method;
  co_return co_await meter->handle(name, arguments);
}

// Without a meter the answer is false: nothing was started.
QCoro::Task<bool> MeterChannel::start() const {
  co_return boolAnswer(co_await call("startMeter"), "startMeter", false);
}

QCoro::Task<> MeterChannel::stop() const { co_await call("stopMeter"); }

QCoro::Task<> MeterChannel::setConfig(const QVariantMap& config) const {
  // Named, not passed as a temporary, so the converted map lives in this frame for the whole call.
  const EncodableValue args = toEncodable(QVariant(config));
  co_await call("setConfig", args);
}

QCoro::Task<> MeterChannel::setConfig(const EncodableMap& config) const {
  const EncodableValue args = config;
  co_await call("setConfig", args);
}

QCoro::Task<DailyUsage> MeterChannel::today() const {
  const EncodableValue v = co_await call("getToday");
  // With no meter the caller still gets a usable record: today's local date with all counts at
  // zero.
  if (v.isNull()) {
    DailyUsage u;
    u.day = dayKey(QDateTime::currentDateTime());
    co_return u;
  }
  if (!v.is<EncodableMap>()) wrongType("getToday", "a map");
  co_return DailyUsage::fromMap(v);
}

QCoro::Task<QList<DailyUsage>> MeterChannel::usage(QDate first, QDate last) const {
  // Noon is used because clock changes can skip midnight in some time zones, which would leave
  // that day without a valid local start time; midday keeps the key on the intended date.
  auto key = [](QDate d) { return dayKey(QDateTime(d, QTime(12, 0))).toStdString(); };
  EncodableMap argMap{{"from", key(first)}, {"to", key(last)}};
  const EncodableValue args = std::move(argMap);
  const EncodableValue v = co_await call("getUsage", args);
  QList<DailyUsage> out;
  // No meter gives an empty list, the same as a range without records.
  if (v.isNull()) co_return out;
  const auto* list = v.get<EncodableList>();
  if (!list) wrongType("getUsage", "a list");
  for (const EncodableValue& e : *list) {
    // One bad entry fails the whole request, so a caller never takes a shortened list for the full
    // range.
    if (!e.is<EncodableMap>()) wrongType("getUsage", "a list of maps");
    out.push_back(DailyUsage::fromMap(e));
  }
  co_return out;
}

QCoro::Task<> MeterChannel::clearUsage() const { co_await call("clearUsage"); }

QCoro::Task<bool> MeterChannel::launchAtLogin() const {
  co_return boolAnswer(co_await call("getLaunchAtLogin"), "getLaunchAtLogin", false);
}

QCoro::Task<bool> MeterChannel::setLaunchAtLogin(bool enabled) const {
  EncodableMap argMap{{"enabled", enabled}};
  const EncodableValue args = std::move(argMap);
  co_return boolAnswer(co_await call("setLaunchAtLogin", args), "setLaunchAtLogin", false);
}

QCoro::Task<QVariantMap> MeterChannel::deviceInfo() const {
  QVariantMap out;
  try {
    const EncodableValue v = co_await call("getDeviceInfo");
    if (const auto* m = v.get<EncodableMap>())
      for (const auto& [k, e] : *m) out.insert(toVariant(k).toString(), toVariant(e));
  } catch (...) {
    // Drops entries already converted before the failure, so the caller sees a full map or an
    // empty one.
    out.clear();
  }
  co_return out;
}

QCoro::Task<QString> MeterChannel::nativeLogs() const {
  QString out;
  try {
    const EncodableValue v = co_await call("getNativeLogs");
    // An answer that is not a text is passed over and leaves the result empty, without an
    // exception.
    if (const auto* s = v.get<std::string>()) out = QString::fromStdString(*s);
  } catch (...) {
    out.clear();
  }
  co_return out;
}

QCoro::Task<QString> MeterChannel::networkType() const {
  const EncodableValue v = co_await call("getNetworkType");
  // The default matches the initial net of LiveSample, so a page without a meter and one without a
  // sample show the same type.
  if (v.isNull()) co_return QStringLiteral("other");
  if (!v.is<std::string>()) wrongType("getNetworkType", "a text");
  co_return QString::fromStdString(*v.get<std::string>());
}

QCoro::Task<bool> MeterChannel::hasMobileData() const {
  QPointer<DesktopMeter> meter = meter_;
  if (!meter) co_return false;
  // Once an answer is stored on the meter, it is returned without another call.
  if (const std::optional<bool> known = meter->mobileAnswer()) co_return *known;
  if (!meter->mobileAsked()) {
    // Marked before the question starts, so a second caller that arrives while it is open skips
    // this block and waits for the same answer.
    meter->setMobileAsked();
    runDetached(askMobile(meter));
    // An answer without waiting (no meter API turn) is already there.
    if (const std::optional<bool> known = meter->mobileAnswer()) co_return *known;
  }
  // Resumes with the bool the signal carries. A signal sent before this wait would be missed,
  // which is why the stored answer is checked again right after asking.
  const bool answer = co_await qCoro(meter.data(), &DesktopMeter::mobileAnswered);
  co_return answer;
}

QCoro::Task<bool> MeterChannel::shareText(const QString& text, std::optional<QRectF> anchor) const {
  EncodableMap argMap{{"text", text.toStdString()}, {"subject", "Velmora"}, {"title", "Share Velmora"}};
  // The key is added only when there is an anchor, as left, top, width and height in that order.
  if (anchor) argMap[EncodableValue("anchor")] = anchorValue(anchor);
  const EncodableValue args = std::move(argMap);
  co_return boolAnswer(co_await call("shareText", args), "shareText", false);
}

// The image is copied into the argument map before the call, and the map stays in this frame, so
// later changes to the caller's byte array do not affect what is shared.
QCoro::Task<bool> MeterChannel::shareImage(const QByteArray& png, const QString& name, const QString& text,
                                           const QString& title, std::optional<QRectF> anchor) const {
  EncodableMap argMap{{"png", toBytes(png)},
                      {"text", text.toStdString()},
                      {"title", title.toStdString()},
                      {"name", name.toStdString()}};
  if (anchor) argMap[EncodableValue("anchor")] = anchorValue(anchor);
  const EncodableValue args = std::move(argMap);
  co_return boolAnswer(co_await call("shareImage", args), "shareImage", false);
}

QCoro::Task<std::optional<QString>> MeterChannel::saveImage(const QByteArray& png, const QString& name) const {
  EncodableMap argMap{{"png", toBytes(png)}, {"name", name.toStdString()}};
  const EncodableValue args = std::move(argMap);
  const EncodableValue v = co_await call("saveImage", args);
  // Null covers both a cancelled choice and a channel without a meter. Otherwise the text is the
  // path really written, which may have gained ".png" over the one picked.
  if (v.isNull()) co_return std::nullopt;
  if (!v.is<std::string>()) wrongType("saveImage", "a text");
  co_return QString::fromStdString(*v.get<std::string>());
}

QCoro::Task<bool> MeterChannel::copyImage(const QByteArray& png, const QByteArray& rgba, int width, int height) const {
  EncodableMap argMap{
      {"png", toBytes(png)}, {"rgba", toBytes(rgba)}, {"width", int32_t(width)}, {"height", int32_t(height)}};
  const EncodableValue args = std::move(argMap);
  co_return boolAnswer(co_await call("copyImage", args), "copyImage", false);
}

// Without a meter the window counts as shown, the same default MeterApi uses for a report without
// a bool.
bool MeterChannel::windowShown() const {
  auto* m = meter_.data();
  return m ? m->windowShown() : true;
}

bool MeterChannel::taskbarShown() const {
  auto* m = meter_.data();
  return m && m->taskbarShown();
}

// True without a meter, whereas taskbarShown and taskbarMeterSupported say false in that case.
bool MeterChannel::trayShown() const {
  auto* m = meter_.data();
  return m ? m->trayShown() : true;
}

bool MeterChannel::taskbarMeterSupported() const {
  auto* m = meter_.data();
  return m && m->state().taskbarSupported;
}

}  // namespace vlm::app
