/*
 * Runs the settings page's switches and data deletions as coroutines and mirrors what the host and
 * the meter report. QML calls one of the QmlTask methods, which wraps the matching Task so that an
 * exception ends in the app log. A task that goes on after a wait first takes its own copies of
 * the alive flag and of the guarded pointers it needs, because the page, a controller or this
 * object may be gone when it resumes. The host's answer is kept in launchAtLogin_, while the tray
 * and taskbar values are read from the meter at each call.
 */
#include "features/settings/settings_screen_state.h"

#include <QCoroTimer>

#include "core/detached.h"
#include "core/notifying_set.h"
#include "desktop/meter_channel.h"
#include "features/support/external_links.h"
#include "widgets/toast.h"

namespace vlm::app {

SettingsScreenState::SettingsScreenState(QObject* parent) : QObject(parent) {}

// Running tasks hold their own reference to the flag, so they can still read it after this object
// is gone.
SettingsScreenState::~SettingsScreenState() { *alive_ = false; }

void SettingsScreenState::setPage(QQuickItem* page) {
  setNotifying(this, page_, page, &SettingsScreenState::pageChanged);
}

void SettingsScreenState::setSettings(SettingsController* s) {
  setNotifying(this, settings_, s, &SettingsScreenState::controllersChanged);
}
void SettingsScreenState::setLive(LiveController* l) {
  setNotifying(this, live_, l, &SettingsScreenState::controllersChanged);
}
void SettingsScreenState::setHistory(HistoryController* h) {
  setNotifying(this, history_, h, &SettingsScreenState::controllersChanged);
}

void SettingsScreenState::setMeter(SettingsMeter* m) {
  // Setting the same meter again must not connect its signals twice or ask the host again.
  if (meter_ == m) return;
  if (meter_) disconnect(meter_, nullptr, this, nullptr);
  meter_ = m;
  if (m) {
    connect(m, &SettingsMeter::meterChanged, this, &SettingsScreenState::meterChanged);
    // A change made in the system's own start-up settings shows when the app comes back.
    connect(m, &SettingsMeter::resumed, this, [this] { runDetached(checkPermissions()); });
  }
  Q_EMIT controllersChanged();
  // The mirrored tray and taskbar values now come from another object, so their bindings must be
  // read again.
  Q_EMIT meterChanged();
  if (m) runDetached(checkPermissions());
}

bool SettingsScreenState::trayShown() const { return meter_ && meter_->trayShown(); }
bool SettingsScreenState::taskbarShown() const { return meter_ && meter_->taskbarShown(); }
bool SettingsScreenState::taskbarSupported() const { return meter_ && meter_->taskbarSupported(); }
QString SettingsScreenState::meterPlace() const { return MeterChannel::meterPlace(); }

bool SettingsScreenState::shown() const { return stillShown(page_); }

QCoro::Task<> SettingsScreenState::checkPermissions() {
  auto alive = alive_;
  QPointer<SettingsMeter> meter = meter_;
  if (!meter) co_return;
  QCoro::Task<bool> asking = meter->launchAtLogin();
  const bool on = co_await asking;
  // From here on members are used, which is allowed only while the object lives; the flag is read
  // through the local copy.
  if (!*alive) co_return;
  Q_EMIT meterChanged();  // the taskbar facts are known once the meter has started
  launchAtLogin_ = on;
  Q_EMIT launchAtLoginChanged();
}

QCoro::Task<> SettingsScreenState::setMeterEnabled(bool on) {
  auto alive = alive_;
  QPointer<SettingsController> settings = settings_;
  QPointer<LiveController> live = live_;
  if (settings) co_await settings->setMeterEnabled(on);
  // The pointer is tested after the first wait, so a controller destroyed in the meantime is
  // skipped.
  if (live) co_await live->refreshUsage();
  if (!*alive) co_return;
  co_await checkPermissions();
}

QCoro::Task<> SettingsScreenState::setLaunchAtLogin(bool on) {
  auto alive = alive_;
  QPointer<SettingsMeter> meter = meter_;
  bool answer = false;
  try {
    if (meter) {
      QCoro::Task<bool> asking = meter->setLaunchAtLogin(on);
      answer = co_await asking;
    }
  } catch (...) {
    answer = false;  // no answer counts as off
  }
  if (!*alive) co_return;
  launchAtLogin_ = answer;
  // Emitted even when the value stays the same: if turning on is refused, it was false and remains
  // false, yet the switch the user moved must be told.
  Q_EMIT launchAtLoginChanged();
}

QCoro::Task<> SettingsScreenState::clearHistory() { co_await runDeletion(true); }
QCoro::Task<> SettingsScreenState::resetUsage() { co_await runDeletion(false); }

QCoro::Task<> SettingsScreenState::runDeletion(bool history) {
  auto alive = alive_;
  QPointer<QQuickItem> page = page_;
  QPointer<HistoryController> historyController = history_;
  QPointer<LiveController> live = live_;
  QPointer<SettingsMeter> meter = meter_;
  // A failure leaves no "Done" (the history tells of its own) and reaches the app log
  // through runDetached.
  if (history) {
    if (historyController) {
      QCoro::Task<bool> clearing = historyController->clear();
      // A clear that answers false ends here, without "Done".
      if (!co_await clearing) co_return;
    }
  } else {
    if (!meter) co_return;
    co_await meter->clearUsage();
    co_await QCoro::sleepFor(kUsageRefreshDelay);
    if (live) co_await live->refreshUsage();
  }
  // This checks the page held when the deletion began, not one set during the wait.
  if (*alive && stillShown(page)) Toasts::instance().show(QStringLiteral("Done"));
}

namespace {
// A QmlTask whose exceptions land in the app log instead of QML.
QCoro::QmlTask logged(QCoro::Task<> task) {
  // The task is a parameter and not a capture: parameters move into the coroutine's frame, while
  // captures would die with the temporary lambda at the first suspension.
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

// Any value other than "history" takes the usage path.
QCoro::QmlTask SettingsScreenState::deleteData(const QString& what) {
  return logged(what == QLatin1String("history") ? clearHistory() : resetUsage());
}

bool SettingsScreenState::openSitePage(const QString& path) { return openWebPage(page_, siteAddress(path)); }

}  // namespace vlm::app
