#pragma once
// SettingsController: the user's preferences for the whole app, one field per key of the
// preferences store, read once at construction with a default and a validity rule. Every
// setter changes the field, writes its key without waiting for the write, and emits the
// signal of its group (also when the value did not change): appearanceChanged (theme, accent),
// meterChanged (the meter's switch and configuration; the accent is part of it too) and
// speedTestChanged (the test's length, unit and mobile warning). Pages bind to the properties.
//
// Meter wiring: setSeed, setMeterBits, setIconMode and setTaskbarMeter hand the meter its
// configuration (nativeConfig) through syncNative, not awaited; setMeterEnabled awaits the
// meter. The meter is reached through a MeterLink that the app's root installs with
// setMeterLink: the setConfig, start and stop of the meter channel it was given. Without a
// link the meter calls do nothing.
#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <functional>

#include "core/brand.h"
#include "core/preference_enums.h"

namespace vlm::app {

class PreferencesStore;

struct MeterLink {
  std::function<QCoro::Task<>(const QVariantMap& config)> setConfig;  // "setConfig"
  std::function<QCoro::Task<>()> start;                               // "startMeter"
  std::function<QCoro::Task<>()> stop;                                // "stopMeter"
};

class SettingsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("SettingsController is created by the app")
  Q_PROPERTY(vlm::app::Prefs::ThemeMode themeMode READ themeMode WRITE setThemeMode NOTIFY appearanceChanged)
  Q_PROPERTY(QColor seed READ seed WRITE setSeed NOTIFY appearanceChanged)
  Q_PROPERTY(bool meterEnabled READ meterEnabled NOTIFY meterChanged)
  Q_PROPERTY(bool meterBits READ meterBits WRITE setMeterBits NOTIFY meterChanged)
  Q_PROPERTY(vlm::app::Prefs::IconMode iconMode READ iconMode WRITE setIconMode NOTIFY meterChanged)
  Q_PROPERTY(bool lockScreen READ lockScreen NOTIFY meterChanged)
  Q_PROPERTY(bool taskbarMeter READ taskbarMeter WRITE setTaskbarMeter NOTIFY meterChanged)
  Q_PROPERTY(vlm::app::Prefs::NotifStyle notifStyle READ notifStyle NOTIFY meterChanged)
  Q_PROPERTY(int testSeconds READ testSeconds WRITE setTestSeconds NOTIFY speedTestChanged)
  Q_PROPERTY(vlm::app::Prefs::TestUnit testUnit READ testUnit WRITE setTestUnit NOTIFY speedTestChanged)
  Q_PROPERTY(bool warnOnMobile READ warnOnMobile WRITE setWarnOnMobile NOTIFY speedTestChanged)
  Q_PROPERTY(QVariantMap nativeConfig READ nativeConfig NOTIFY meterChanged)

 public:
  static constexpr quint32 kDefaultSeed = kDefaultAccent;
  static constexpr int kDefaultTestSeconds = 10;

  // Reads every preference from `store` (already loaded) and removes the retired "amoled".
  explicit SettingsController(PreferencesStore& store, QObject* parent = nullptr);

  void setMeterLink(MeterLink link) { meter_ = std::move(link); }
  PreferencesStore& store() const { return store_; }

  ThemeMode themeMode() const { return themeMode_; }
  QColor seed() const { return QColor::fromRgba(seed_); }
  quint32 seedArgb() const { return seed_; }
  bool meterEnabled() const { return meterEnabled_; }
  bool meterBits() const { return meterBits_; }
  IconMode iconMode() const { return iconMode_; }
  bool lockScreen() const { return lockScreen_; }
  bool taskbarMeter() const { return taskbarMeter_; }
  NotifStyle notifStyle() const { return notifStyle_; }
  int testSeconds() const { return testSeconds_; }
  TestUnit testUnit() const { return testUnit_; }
  bool warnOnMobile() const { return warnOnMobile_; }

  void setThemeMode(ThemeMode mode);
  void setSeed(const QColor& color);
  void setSeedArgb(quint32 argb);
  void setMeterBits(bool on);
  void setIconMode(IconMode mode);
  void setTaskbarMeter(bool on);
  void setTestSeconds(int seconds);
  void setTestUnit(TestUnit unit);
  void setWarnOnMobile(bool on);
  // Logs the change, stores it, notifies, then starts the meter (configuration first) or
  // stops it. A failure of the meter reaches the caller; the stored value stays.
  QCoro::Task<> setMeterEnabled(bool on);
  Q_INVOKABLE void setOnboarded();

  // The meter configuration: "unitBits", "iconMode", "lockScreen", "accent", "notifStyle",
  // "taskbarMeter".
  QVariantMap nativeConfig() const;
  // Sends nativeConfig to the meter and completes when the meter has applied it.
  QCoro::Task<> syncNative();

 Q_SIGNALS:
  void appearanceChanged();
  void meterChanged();
  void speedTestChanged();

 private:
  void read();
  void syncNativeDetached();

  PreferencesStore& store_;
  MeterLink meter_;
  ThemeMode themeMode_ = ThemeMode::System;
  quint32 seed_ = kDefaultSeed;
  bool meterEnabled_ = true;
  bool meterBits_ = false;
  IconMode iconMode_ = IconMode::Total;
  bool lockScreen_ = true;
  bool taskbarMeter_ = true;
  NotifStyle notifStyle_ = NotifStyle::Classic;
  int testSeconds_ = kDefaultTestSeconds;
  TestUnit testUnit_ = TestUnit::Mbps;
  bool warnOnMobile_ = true;
};

}  // namespace vlm::app
