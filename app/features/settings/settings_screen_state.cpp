#include "features/settings/settings_screen_state.h"

#include <QCoroTimer>

#include "core/frame_pacing.h"
#include "desktop/meter_channel.h"
#include "core/settings_controller.h"
#include "desktop/desktop_meter.h"
#include "core/detached.h"
#include "features/history/history_controller.h"
#include "features/live/live_controller.h"
#include "features/support/external_links.h"
#include "widgets/toast.h"

namespace vlm::app {

SettingsScreenState::SettingsScreenState(QObject* parent) : QObject(parent) {
  watchMeter();
  // A change made in the system's own start-up settings shows when the app comes back.
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](bool resumed) {
    if (resumed) runDetached(checkPermissions());
  });
  runDetached(checkPermissions());
}

SettingsScreenState::~SettingsScreenState() { *alive_ = false; }

void SettingsScreenState::setPage(QQuickItem* page) {
  if (page_ == page) return;
  page_ = page;
  Q_EMIT pageChanged();
}

QObject* SettingsScreenState::settings() const { return settings_; }
void SettingsScreenState::setSettings(QObject* s) {
  settings_ = qobject_cast<SettingsController*>(s);
  Q_EMIT controllersChanged();
}
QObject* SettingsScreenState::live() const { return live_; }
void SettingsScreenState::setLive(QObject* l) {
  live_ = qobject_cast<LiveController*>(l);
  Q_EMIT controllersChanged();
}
QObject* SettingsScreenState::history() const { return history_; }
void SettingsScreenState::setHistory(QObject* h) {
  history_ = qobject_cast<HistoryController*>(h);
  Q_EMIT controllersChanged();
}

void SettingsScreenState::watchMeter() {
  DesktopMeter* meter = MeterChannel::liveStream();
  if (!meter || meter == watchedMeter_) return;
  watchedMeter_ = meter;
  connect(meter, &DesktopMeter::trayShownChanged, this, &SettingsScreenState::meterChanged);
  connect(meter, &DesktopMeter::taskbarShownChanged, this, &SettingsScreenState::meterChanged);
}

bool SettingsScreenState::trayShown() const { return MeterChannel::trayShown(); }
bool SettingsScreenState::taskbarShown() const { return MeterChannel::taskbarShown(); }
bool SettingsScreenState::taskbarSupported() const { return MeterChannel::taskbarMeter(); }
QString SettingsScreenState::meterPlace() const { return MeterChannel::meterPlace(); }

bool SettingsScreenState::shown() const { return stillShown(page_); }

QCoro::Task<> SettingsScreenState::checkPermissions() {
  auto alive = alive_;
  const bool on = co_await MeterChannel::launchAtLogin();
  if (!*alive) co_return;
  watchMeter();
  Q_EMIT meterChanged();  // the taskbar facts are known once the meter has started
  launchAtLogin_ = on;
  Q_EMIT launchAtLoginChanged();
}

QCoro::Task<> SettingsScreenState::setMeterEnabled(bool on) {
  auto alive = alive_;
  QPointer<SettingsController> settings = settings_;
  QPointer<LiveController> live = live_;
  if (settings) co_await settings->setMeterEnabled(on);
  if (live) co_await live->refreshUsage();
  if (!*alive) co_return;
  co_await checkPermissions();
}

QCoro::Task<> SettingsScreenState::setLaunchAtLogin(bool on) {
  auto alive = alive_;
  bool answer = false;
  try {
    answer = co_await MeterChannel::setLaunchAtLogin(on);
  } catch (...) {
    answer = false;  // no answer counts as off
  }
  if (!*alive) co_return;
  launchAtLogin_ = answer;
  Q_EMIT launchAtLoginChanged();
}

QCoro::Task<> SettingsScreenState::clearHistory() { co_await runDeletion(true); }
QCoro::Task<> SettingsScreenState::resetUsage() { co_await runDeletion(false); }

QCoro::Task<> SettingsScreenState::runDeletion(bool history) {
  auto alive = alive_;
  QPointer<QQuickItem> page = page_;
  QPointer<HistoryController> historyController = history_;
  QPointer<LiveController> live = live_;
  // A failure leaves no "Done" and reaches the app log through runDetached.
  if (history) {
    if (historyController) co_await historyController->clear();
  } else {
    co_await MeterChannel::clearUsage();
    co_await QCoro::sleepFor(kUsageRefreshDelay);
    if (live) co_await live->refreshUsage();
  }
  if (*alive && stillShown(page)) Toasts::instance().show(QStringLiteral("Done"));
}

namespace {
// A QmlTask whose exceptions land in the app log instead of QML.
QCoro::QmlTask logged(QCoro::Task<> task) {
  return [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await t;
    } catch (...) {
      reportUncaught(std::current_exception());
    }
  }(std::move(task));
}
}  // namespace

QCoro::QmlTask SettingsScreenState::refreshLaunchAtLogin() { return logged(checkPermissions()); }
QCoro::QmlTask SettingsScreenState::switchMeter(bool on) { return logged(setMeterEnabled(on)); }
QCoro::QmlTask SettingsScreenState::switchLaunchAtLogin(bool on) { return logged(setLaunchAtLogin(on)); }

QCoro::QmlTask SettingsScreenState::deleteData(const QString& what) {
  return logged(what == QLatin1String("history") ? clearHistory() : resetUsage());
}

bool SettingsScreenState::openSitePage(const QString& path) { return openWebPage(page_, siteAddress(path)); }

}  // namespace vlm::app
