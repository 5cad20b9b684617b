/*
 * Turns the feed's samples and answers into the values that pages bind to. New data goes into the
 * member fields, then notify compares them with the last announced snapshot and emits only for the
 * groups that differ. Window and app state changes both go through subscribe and unsubscribe,
 * which switch the sample connection and the refresh clock together. The coroutines hold the
 * controller by QPointer, because it can be destroyed while they wait.
 */
#include "features/live/live_controller.h"

#include <QGuiApplication>
#include <algorithm>

#include "core/detached.h"
#include "core/settings_controller.h"

namespace vlm::app {

LiveController::LiveController(std::unique_ptr<LiveFeed> feed, std::unique_ptr<RefreshClock> clock, QObject* parent)
    : QObject(parent),
      rxHistory_(kHistory, 0.0),
      txHistory_(kHistory, 0.0),
      feed_(std::move(feed)),
      clock_(std::move(clock)) {
  // Starts the snapshot equal to the initial fields, so the first notify() reports only real
  // changes. The order must match the members of Announced.
  announced_ = {rx_,        tx_,    peakRx_, peakTx_,  sessionBytes_,  rxHistory_,
                txHistory_, today_, net_,    hotspot_, hasMobileData_, showMobile()};
  // Must come before subscribe(), which does nothing while the window is hidden.
  windowShown_ = feed_->windowShown();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    lifecycleWatch_ = connect(app, &QGuiApplication::applicationStateChanged, this, &LiveController::onAppStateChanged);
  windowWatch_ = connect(feed_.get(), &LiveFeed::windowShownChanged, this, &LiveController::onWindowShown);
  trayWatch_ = connect(feed_.get(), &LiveFeed::trayShownChanged, this, &LiveController::trayShownChanged);
  connect(clock_.get(), &RefreshClock::tick, this, [this] { runDetached(refreshUsage()); });
  subscribe();
  runDetached(refreshUsage());
  runDetached(askMobile());
}

LiveController::~LiveController() { dispose(); }

void LiveController::refreshFromPage() {
  QPointer<LiveController> self(this);
  // The lambda captures nothing: parameters are copied into the coroutine's frame, while captures
  // would be gone with the temporary lambda after the first suspension.
  runDetached([](QPointer<LiveController> self) -> QCoro::Task<> {
    // The destructor runs when the coroutine ends, by return or by exception, so the signal is
    // sent in both cases if the controller still exists.
    struct Done {
      QPointer<LiveController> self;
      ~Done() {
        if (self) Q_EMIT self->pageRefreshFinished();
      }
    } done{self};
    auto task = self->refreshUsage();
    co_await task;
  }(self));
}

void LiveController::switchMeter(SettingsController* settingsObject, bool on) {
  QPointer<SettingsController> settings = settingsObject;
  QPointer<LiveController> self(this);
  if (!settings) return;
  runDetached([](QPointer<SettingsController> settings, QPointer<LiveController> self, bool on) -> QCoro::Task<> {
    auto stored = settings->setMeterEnabled(on);
    co_await stored;
    // Reached only when storing succeeded; an exception ends the coroutine before the usage is
    // read again.
    if (!self) co_return;
    auto refreshed = self->refreshUsage();
    co_await refreshed;
  }(settings, self, on));
}

void LiveController::dispose() {
  if (disposed_) return;
  // subscribe() tests this flag, so a later change to the active state cannot resume listening.
  disposed_ = true;
  disconnect(lifecycleWatch_);
  disconnect(windowWatch_);
  disconnect(trayWatch_);
  unsubscribe();
}

void LiveController::subscribe() {
  if (disposed_ || !windowShown_) return;
  // Activation and window showing can both lead here; a second connection would add each sample to
  // the sums twice.
  if (!subscription_) subscription_ = connect(feed_.get(), &LiveFeed::sample, this, &LiveController::onSample);
  if (!clock_->running()) clock_->start();
}

void LiveController::unsubscribe() {
  if (subscription_) disconnect(subscription_);
  subscription_ = {};
  clock_->stop();
}

void LiveController::onWindowShown(bool shown) {
  if (windowShown_ == shown) return;
  windowShown_ = shown;
  if (shown) {
    subscribe();
    runDetached(refreshUsage());
  } else {
    unsubscribe();
  }
}

void LiveController::onAppStateChanged(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      // With the window hidden subscribe() returns early, yet the usage is still read once.
      subscribe();
      runDetached(refreshUsage());
      break;
    case Qt::ApplicationSuspended:
    case Qt::ApplicationHidden:
      unsubscribe();
      break;
    case Qt::ApplicationInactive:
      break;
  }
}

void LiveController::onSample(const LiveSample& s) {
  rx_ = s.rx;
  tx_ = s.tx;
  net_ = s.net;
  hotspot_ = s.hotspot;
  peakRx_ = std::max(peakRx_, rx_);
  peakTx_ = std::max(peakTx_, tx_);
  // Counts only samples received while subscribed, so traffic during a hidden window is not in
  // this sum.
  sessionBytes_ += rx_ + tx_;
  // One entry out and one in keeps the list at kHistory entries, so removeFirst() never meets an
  // empty list.
  rxHistory_.removeFirst();
  rxHistory_.append(rx_);
  txHistory_.removeFirst();
  txHistory_.append(tx_);
  notify();
}

QCoro::Task<> LiveController::refreshUsage() {
  QPointer<LiveController> self(this);
  QCoro::Task<DailyUsage> reading = feed_->today();
  // If the reading fails, the exception leaves here: today_ keeps its last value and nothing is
  // announced.
  const DailyUsage today = co_await reading;
  if (!self) co_return;
  today_ = today;
  notify();
}

QCoro::Task<> LiveController::askMobile() {
  QPointer<LiveController> self(this);
  QCoro::Task<bool> asking = feed_->hasMobileData();
  const bool mobile = co_await asking;
  if (!self) co_return;
  hasMobileData_ = mobile;
  notify();
}

void LiveController::notify() {
  Announced now{rx_,        tx_,    peakRx_, peakTx_,  sessionBytes_,  rxHistory_,
                txHistory_, today_, net_,    hotspot_, hasMobileData_, showMobile()};
  Announced& was = announced_;
  const bool sample = now.rx != was.rx || now.tx != was.tx || now.peakRx != was.peakRx || now.peakTx != was.peakTx ||
                      now.sessionBytes != was.sessionBytes || now.rxHistory != was.rxHistory ||
                      now.txHistory != was.txHistory;
  const bool usage = now.today != was.today;
  // showMobile is derived from today_ too. Without a mobile link, mobile bytes going from 0 to 1
  // turn it true, and the same notify() emits both usageChanged and networkChanged.
  const bool network = now.net != was.net || now.hotspot != was.hotspot || now.hasMobileData != was.hasMobileData ||
                       now.showMobile != was.showMobile;
  // Stored before the signals, so a slot that leads back into notify() compares with the new
  // values and does not announce them again.
  announced_ = std::move(now);
  if (sample) Q_EMIT sampleChanged();
  if (usage) Q_EMIT usageChanged();
  if (network) Q_EMIT networkChanged();
}

}  // namespace vlm::app
