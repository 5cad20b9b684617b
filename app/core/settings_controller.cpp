/*
 * Keeps typed copies of the stored preferences and passes the meter-related ones on to the meter.
 * Construction fills the fields from the store, replacing unusable entries with defaults. After
 * that, setters update the field and the store before they signal, so a listener reading either
 * one sees the new value. Meter settings then go out as one complete map built by nativeConfig(),
 * not as single changes.
 */
#include "core/settings_controller.h"

#include <QCoroQml>
#include <mutex>

#include "core/app_log.h"
#include "core/detached.h"
#include "core/preference_keys.h"
#include "core/preferences_store.h"

namespace vlm::app {

namespace {

// A stored position within 0..last, else nothing.
template <typename E>
std::optional<E> position(const PreferencesStore& store, const char* key, int last) {
  const auto v = store.getInt(QLatin1String(key));
  // Checked before the cast, so no field holds an undeclared enumerator: with last 2, a stored 3
  // or -1 gives nothing and the caller's default applies.
  if (!v || *v < 0 || *v > last) return std::nullopt;
  return static_cast<E>(*v);
}

void readBool(const PreferencesStore& store, const char* key, bool& field) {
  // A missing key or one of another type leaves the field at its initializer from the class, which
  // is therefore the default.
  if (const auto v = store.getBool(QLatin1String(key))) field = *v;
}

}  // namespace

SettingsController::SettingsController(PreferencesStore& store, QObject* parent) : QObject(parent), store_(store) {
  static std::once_flag qmlTypes;
  // The QML type registration is process-wide, so it runs once however many controllers are
  // created.
  std::call_once(qmlTypes, [] { QCoro::Qml::registerTypes(); });
  read();
}

void SettingsController::read() {
  // The last argument is the highest enumerator's number and must grow when the enumeration does,
  // or the new value would be lost at the next start.
  themeMode_ = position<ThemeMode>(store_, prefkey::kThemeMode, 2).value_or(ThemeMode::System);
  store_.remove(QLatin1String(prefkey::kAmoled));
  if (const auto v = store_.getInt(QLatin1String(prefkey::kSeed)))
    seed_ = static_cast<quint32>(static_cast<quint64>(*v) & 0xFFFFFFFFu);
  readBool(store_, prefkey::kMeterEnabled, meterEnabled_);
  readBool(store_, prefkey::kMeterBits, meterBits_);
  iconMode_ = position<IconMode>(store_, prefkey::kIconMode, 2).value_or(IconMode::Total);
  readBool(store_, prefkey::kLockScreen, lockScreen_);
  notifStyle_ = position<NotifStyle>(store_, prefkey::kNotifStyle, 3).value_or(NotifStyle::Classic);
  const auto seconds = store_.getInt(QLatin1String(prefkey::kTestSeconds));
  // Only 6, 10 and 15 are accepted; a stored 12 becomes 10.
  testSeconds_ = (seconds && (*seconds == 6 || *seconds == 10 || *seconds == 15)) ? int(*seconds) : kDefaultTestSeconds;
  testUnit_ = position<TestUnit>(store_, prefkey::kTestUnit, 1).value_or(TestUnit::Mbps);
  readBool(store_, prefkey::kWarnOnMobile, warnOnMobile_);
  readBool(store_, prefkey::kTaskbarMeter, taskbarMeter_);
}

void SettingsController::setThemeMode(ThemeMode mode) {
  themeMode_ = mode;
  store_.setInt(QLatin1String(prefkey::kThemeMode), static_cast<int>(mode));
  Q_EMIT appearanceChanged();
}

// rgba() packs the color as 0xAARRGGBB, the form kept in seed_ and sent as "accent".
void SettingsController::setSeed(const QColor& color) { setSeedArgb(color.rgba()); }

void SettingsController::setSeedArgb(quint32 argb) {
  seed_ = argb;
  // Widened to 64 bits so that an opaque color stays positive: 0xFF000000 is stored as 4278190080,
  // and read() masks it back to the same 32 bits.
  store_.setInt(QLatin1String(prefkey::kSeed), static_cast<qint64>(argb));
  // The accent is the theme's seed and a part of the meter's configuration.
  Q_EMIT appearanceChanged();
  Q_EMIT meterChanged();
  syncNativeDetached();
}

void SettingsController::setMeterBits(bool on) {
  meterBits_ = on;
  store_.setBool(QLatin1String(prefkey::kMeterBits), on);
  Q_EMIT meterChanged();
  syncNativeDetached();
}

void SettingsController::setIconMode(IconMode mode) {
  iconMode_ = mode;
  store_.setInt(QLatin1String(prefkey::kIconMode), static_cast<int>(mode));
  Q_EMIT meterChanged();
  syncNativeDetached();
}

void SettingsController::setTaskbarMeter(bool on) {
  taskbarMeter_ = on;
  store_.setBool(QLatin1String(prefkey::kTaskbarMeter), on);
  Q_EMIT meterChanged();
  syncNativeDetached();
}

void SettingsController::setTestSeconds(int seconds) {
  testSeconds_ = seconds;
  store_.setInt(QLatin1String(prefkey::kTestSeconds), seconds);
  Q_EMIT speedTestChanged();
}

void SettingsController::setTestUnit(TestUnit unit) {
  testUnit_ = unit;
  store_.setInt(QLatin1String(prefkey::kTestUnit), static_cast<int>(unit));
  Q_EMIT speedTestChanged();
}

void SettingsController::setWarnOnMobile(bool on) {
  warnOnMobile_ = on;
  store_.setBool(QLatin1String(prefkey::kWarnOnMobile), on);
  Q_EMIT speedTestChanged();
}

QCoro::Task<> SettingsController::setMeterEnabled(bool on) {
  AppLog::instance().i(QStringLiteral("Status bar meter ") +
                       (on ? QStringLiteral("enabled") : QStringLiteral("disabled")));
  // Field, store and signal are settled before the first co_await, so they hold the choice even
  // while the meter is still working or if it fails.
  meterEnabled_ = on;
  store_.setBool(QLatin1String(prefkey::kMeterEnabled), on);
  Q_EMIT meterChanged();
  if (on) {
    co_await syncNative();
    // Tested because calling an empty std::function throws; without a link the step is skipped.
    if (meter_.start) co_await meter_.start();
  } else {
    if (meter_.stop) co_await meter_.stop();
  }
}

// No field or signal goes with this key; it is only written to the store.
void SettingsController::setOnboarded() { store_.setBool(QLatin1String(prefkey::kOnboarded), true); }

QVariantMap SettingsController::nativeConfig() const {
  return {
      {QStringLiteral("unitBits"), meterBits_},
      {QLatin1String(prefkey::kIconMode), enumName(iconMode_)},
      {QLatin1String(prefkey::kLockScreen), lockScreen_},
      {QStringLiteral("accent"), static_cast<qint64>(seed_)},
      {QLatin1String(prefkey::kNotifStyle), enumName(notifStyle_)},
      {QLatin1String(prefkey::kTaskbarMeter), taskbarMeter_},
  };
}

QCoro::Task<> SettingsController::syncNative() {
  if (!meter_.setConfig) co_return;
  // setConfig takes a reference, so the map is a named local that stays alive in the coroutine
  // frame until the awaited call finishes.
  const QVariantMap config = nativeConfig();
  co_await meter_.setConfig(config);
}

void SettingsController::syncNativeDetached() { runDetached(syncNative()); }

}  // namespace vlm::app
