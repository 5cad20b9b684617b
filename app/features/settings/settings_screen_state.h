#pragma once
// The settings page's own state and actions: whether the app starts at sign-in (asked of the
// host when the state is given its meter and each time the app returns to the foreground),
// the meter switch, the two data deletions and the privacy and terms pages. The meter's
// observables (tray, taskbar) are mirrored for bindings. Its creator gives it the
// controllers and the meter (SettingsMeter; the page makes a MeterSettingsLink). UI thread
// only.
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

#include "core/settings_controller.h"
#include "features/history/history_controller.h"
#include "features/live/live_controller.h"
#include "features/settings/settings_meter.h"

namespace vlm::app {

class SettingsScreenState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY pageChanged)
  Q_PROPERTY(vlm::app::SettingsController* settings READ settings WRITE setSettings NOTIFY controllersChanged)
  Q_PROPERTY(vlm::app::LiveController* live READ live WRITE setLive NOTIFY controllersChanged)
  Q_PROPERTY(vlm::app::HistoryController* history READ history WRITE setHistory NOTIFY controllersChanged)
  Q_PROPERTY(vlm::app::SettingsMeter* meter READ meter WRITE setMeter NOTIFY controllersChanged)
  Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
  Q_PROPERTY(bool trayShown READ trayShown NOTIFY meterChanged)
  Q_PROPERTY(bool taskbarShown READ taskbarShown NOTIFY meterChanged)
  Q_PROPERTY(bool taskbarSupported READ taskbarSupported NOTIFY meterChanged)
  Q_PROPERTY(QString meterPlace READ meterPlace CONSTANT)

 public:
  // Between clearing the usage and re-reading today's figures: the meter's file write settles.
  static constexpr std::chrono::milliseconds kUsageRefreshDelay{300};

  explicit SettingsScreenState(QObject* parent = nullptr);
  ~SettingsScreenState() override;

  QQuickItem* page() const { return page_; }
  void setPage(QQuickItem* page);
  SettingsController* settings() const { return settings_; }
  void setSettings(SettingsController* s);
  LiveController* live() const { return live_; }
  void setLive(LiveController* l);
  HistoryController* history() const { return history_; }
  void setHistory(HistoryController* h);
  SettingsMeter* meter() const { return meter_; }
  // A new meter is watched and asked about start at sign-in at once.
  void setMeter(SettingsMeter* m);

  bool launchAtLogin() const { return launchAtLogin_; }
  bool trayShown() const;
  bool taskbarShown() const;
  bool taskbarSupported() const;
  QString meterPlace() const;

  // Re-reads launch at login from the host (false without a meter).
  QCoro::Task<> checkPermissions();
  // The meter switch: stores it and starts or stops the meter, then today's usage and launch
  // at login are read again.
  QCoro::Task<> setMeterEnabled(bool on);
  // The host's answer becomes the switch, so a refused change springs back.
  QCoro::Task<> setLaunchAtLogin(bool on);
  // The confirmed deletions; "Done" shows when they succeed while the page is shown.
  QCoro::Task<> clearHistory();
  QCoro::Task<> resetUsage();

  Q_INVOKABLE QCoro::QmlTask refreshLaunchAtLogin();
  Q_INVOKABLE QCoro::QmlTask switchMeter(bool on);
  Q_INVOKABLE QCoro::QmlTask switchLaunchAtLogin(bool on);
  // "history" or "usage", after the confirmation.
  Q_INVOKABLE QCoro::QmlTask deleteData(const QString& what);
  // The product site's page at `path` ("/privacy/").
  Q_INVOKABLE bool openSitePage(const QString& path);

 Q_SIGNALS:
  void pageChanged();
  void controllersChanged();
  void launchAtLoginChanged();
  void meterChanged();

 private:
  bool shown() const;
  QCoro::Task<> runDeletion(bool history);

  QPointer<QQuickItem> page_;
  QPointer<SettingsController> settings_;
  QPointer<LiveController> live_;
  QPointer<HistoryController> history_;
  QPointer<SettingsMeter> meter_;
  bool launchAtLogin_ = false;
  // Cleared when the state goes, so that a task finishing later touches nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vlm::app
