#include "core/settings_controller.h"

#include <QCoroQml>
#include <mutex>

#include "core/app_log.h"
#include "core/detached.h"
#include "core/preferences_store.h"

namespace vlm::app {

namespace {

// A stored position within 0..last, else nothing.
template <typename E>
std::optional<E> position(const PreferencesStore& store, const char* key, int last) {
  const auto v = store.getInt(QLatin1String(key));
  if (!v || *v < 0 || *v > last) return std::nullopt;
  return static_cast<E>(*v);
}

void readBool(const PreferencesStore& store, const char* key, bool& field) {
  if (const auto v = store.getBool(QLatin1String(key))) field = *v;
}

}  // namespace

SettingsController::SettingsController(PreferencesStore& store, QObject* parent) : QObject(parent), store_(store) {
  static std::once_flag qmlTypes;
  std::call_once(qmlTypes, [] { QCoro::Qml::registerTypes(); });
  read();
}

void SettingsController::read() {
  themeMode_ = position<ThemeMode>(store_, "themeMode", 2).value_or(ThemeMode::System);
  store_.remove(QStringLiteral("amoled"));
  if (const auto v = store_.getInt(QStringLiteral("seed")))
    seed_ = static_cast<quint32>(static_cast<quint64>(*v) & 0xFFFFFFFFu);
  readBool(store_, "meterEnabled", meterEnabled_);
  readBool(store_, "meterBits", meterBits_);
  iconMode_ = position<IconMode>(store_, "iconMode", 2).value_or(IconMode::Total);
  readBool(store_, "lockScreen", lockScreen_);
  notifStyle_ = position<NotifStyle>(store_, "notifStyle", 3).value_or(NotifStyle::Classic);
  const auto seconds = store_.getInt(QStringLiteral("testSeconds"));
  testSeconds_ = (seconds && (*seconds == 6 || *seconds == 10 || *seconds == 15)) ? int(*seconds) : kDefaultTestSeconds;
  testUnit_ = position<TestUnit>(store_, "testUnit", 1).value_or(TestUnit::Mbps);
  readBool(store_, "warnOnMobile", warnOnMobile_);
  readBool(store_, "taskbarMeter", taskbarMeter_);
}

void SettingsController::setThemeMode(ThemeMode mode) {
  themeMode_ = mode;
  store_.setInt(QStringLiteral("themeMode"), static_cast<int>(mode));
  Q_EMIT changed();
}

void SettingsController::setSeed(const QColor& color) { setSeedArgb(color.rgba()); }

void SettingsController::setSeedArgb(quint32 argb) {
  seed_ = argb;
  store_.setInt(QStringLiteral("seed"), static_cast<qint64>(argb));
  Q_EMIT changed();
  syncNativeDetached();
}

void SettingsController::setMeterBits(bool on) {
  meterBits_ = on;
  store_.setBool(QStringLiteral("meterBits"), on);
  Q_EMIT changed();
  syncNativeDetached();
}

void SettingsController::setIconMode(IconMode mode) {
  iconMode_ = mode;
  store_.setInt(QStringLiteral("iconMode"), static_cast<int>(mode));
  Q_EMIT changed();
  syncNativeDetached();
}

void SettingsController::setTaskbarMeter(bool on) {
  taskbarMeter_ = on;
  store_.setBool(QStringLiteral("taskbarMeter"), on);
  Q_EMIT changed();
  syncNativeDetached();
}

void SettingsController::setTestSeconds(int seconds) {
  testSeconds_ = seconds;
  store_.setInt(QStringLiteral("testSeconds"), seconds);
  Q_EMIT changed();
}

void SettingsController::setTestUnit(TestUnit unit) {
  testUnit_ = unit;
  store_.setInt(QStringLiteral("testUnit"), static_cast<int>(unit));
  Q_EMIT changed();
}

void SettingsController::setWarnOnMobile(bool on) {
  warnOnMobile_ = on;
  store_.setBool(QStringLiteral("warnOnMobile"), on);
  Q_EMIT changed();
}

QCoro::Task<> SettingsController::setMeterEnabled(bool on) {
  AppLog::instance().i(QStringLiteral("Status bar meter ") +
                       (on ? QStringLiteral("enabled") : QStringLiteral("disabled")));
  meterEnabled_ = on;
  store_.setBool(QStringLiteral("meterEnabled"), on);
  Q_EMIT changed();
  if (on) {
    co_await syncNative();
    if (meter_.start) co_await meter_.start();
  } else {
    if (meter_.stop) co_await meter_.stop();
  }
}

QCoro::QmlTask SettingsController::requestMeterEnabled(bool on) { return setMeterEnabled(on); }

void SettingsController::setOnboarded() { store_.setBool(QStringLiteral("onboarded"), true); }

QVariantMap SettingsController::nativeConfig() const {
  return {
      {QStringLiteral("unitBits"), meterBits_},
      {QStringLiteral("iconMode"), enumName(iconMode_)},
      {QStringLiteral("lockScreen"), lockScreen_},
      {QStringLiteral("accent"), static_cast<qint64>(seed_)},
      {QStringLiteral("notifStyle"), enumName(notifStyle_)},
      {QStringLiteral("taskbarMeter"), taskbarMeter_},
  };
}

QCoro::Task<> SettingsController::syncNative() {
  if (!meter_.setConfig) co_return;
  const QVariantMap config = nativeConfig();
  co_await meter_.setConfig(config);
}

void SettingsController::syncNativeDetached() { runDetached(syncNative()); }

}  // namespace vlm::app
