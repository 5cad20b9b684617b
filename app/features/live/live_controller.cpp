#include "features/live/live_controller.h"

#include <QGuiApplication>
#include <algorithm>

#include "core/detached.h"
#include "core/settings_controller.h"
#include "desktop/desktop_meter.h"

namespace vlm::app {

LiveController::LiveController(QObject* parent) : LiveController(std::chrono::seconds(5), parent) {}

LiveController::LiveController(std::chrono::milliseconds refreshEvery, QObject* parent)
    : QObject(parent),
      rxHistory_(kHistory, 0.0),
      txHistory_(kHistory, 0.0),
      meter_(MeterChannel::liveStream()),
      refreshEvery_(refreshEvery) {
  windowShown_ = MeterChannel::windowShown();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    lifecycleWatch_ = connect(app, &QGuiApplication::applicationStateChanged, this, &LiveController::onAppStateChanged);
  if (meter_) windowWatch_ = connect(meter_, &DesktopMeter::windowShownChanged, this, &LiveController::onWindowShown);
  if (meter_) trayWatch_ = connect(meter_, &DesktopMeter::trayShownChanged, this, &LiveController::trayShownChanged);
  subscribe();
  runDetached(refreshUsage());
  runDetached(askMobile());
}

LiveController::~LiveController() { dispose(); }

void LiveController::refreshFromPage() {
  QPointer<LiveController> self(this);
  runDetached([](QPointer<LiveController> self) -> QCoro::Task<> {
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

void LiveController::switchMeter(QObject* settingsObject, bool on) {
  QPointer<SettingsController> settings = qobject_cast<SettingsController*>(settingsObject);
  QPointer<LiveController> self(this);
  if (!settings) return;
  runDetached([](QPointer<SettingsController> settings, QPointer<LiveController> self, bool on) -> QCoro::Task<> {
    auto stored = settings->setMeterEnabled(on);
    co_await stored;
    if (!self) co_return;
    auto refreshed = self->refreshUsage();
    co_await refreshed;
  }(settings, self, on));
}

void LiveController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  disconnect(lifecycleWatch_);
  disconnect(windowWatch_);
  disconnect(trayWatch_);
  unsubscribe();
}

void LiveController::subscribe() {
  if (disposed_ || !windowShown_) return;
  if (!subscription_ && meter_)
    subscription_ = connect(meter_, &DesktopMeter::liveSample, this, &LiveController::onSample);
  if (!refresh_) {
    refresh_ = new QTimer(this);
    refresh_->setInterval(refreshEvery_);
    connect(refresh_, &QTimer::timeout, this, [this] { runDetached(refreshUsage()); });
    refresh_->start();
  }
}

void LiveController::unsubscribe() {
  if (subscription_) disconnect(subscription_);
  subscription_ = {};
  if (refresh_) {
    refresh_->stop();
    refresh_->deleteLater();
    refresh_ = nullptr;
  }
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
      subscribe();
      runDetached(refreshUsage());
      break;
    case Qt::ApplicationSuspended:
    case Qt::ApplicationHidden: unsubscribe(); break;
    case Qt::ApplicationInactive: break;
  }
}

void LiveController::onSample(const LiveSample& s) {
  rx_ = s.rx;
  tx_ = s.tx;
  net_ = s.net;
  hotspot_ = s.hotspot;
  peakRx_ = std::max(peakRx_, rx_);
  peakTx_ = std::max(peakTx_, tx_);
  sessionBytes_ += rx_ + tx_;
  rxHistory_.removeFirst();
  rxHistory_.append(rx_);
  txHistory_.removeFirst();
  txHistory_.append(tx_);
  Q_EMIT changed();
}

QCoro::Task<> LiveController::refreshUsage() {
  QPointer<LiveController> self(this);
  const DailyUsage today = co_await MeterChannel::today();
  if (!self) co_return;
  today_ = today;
  Q_EMIT changed();
}

QCoro::Task<> LiveController::askMobile() {
  QPointer<LiveController> self(this);
  const bool mobile = co_await MeterChannel::hasMobileData();
  if (!self || mobile == hasMobileData_) co_return;
  hasMobileData_ = mobile;
  Q_EMIT changed();
}

}  // namespace vlm::app
