#pragma once
// LiveController: what the pages show of the live meter. It takes the meter's samples only
// while the main window is shown and the app is not paused or hidden, and while it listens it
// re-reads today's usage every 5 seconds. Rates, peaks, the running byte sum and two
// 30-entry histories (oldest first) follow the samples.
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "desktop/meter_channel.h"
#include "features/live/live_feed.h"

namespace vlm::app {

class SettingsController;

class LiveController : public QObject {
  Q_OBJECT
  Q_MOC_INCLUDE("core/settings_controller.h")
  QML_ELEMENT
  QML_UNCREATABLE("LiveController is created by the app")
  // Three notify signals, one per kind of news, so that a binding wakes only for its own
  // data: a sample (once a second), today's usage (every few seconds) and the link.
  Q_PROPERTY(double rx READ rx NOTIFY sampleChanged)
  Q_PROPERTY(double tx READ tx NOTIFY sampleChanged)
  Q_PROPERTY(QList<double> rxHistory READ rxHistory NOTIFY sampleChanged)
  Q_PROPERTY(QList<double> txHistory READ txHistory NOTIFY sampleChanged)
  Q_PROPERTY(double peakRx READ peakRx NOTIFY sampleChanged)
  Q_PROPERTY(double peakTx READ peakTx NOTIFY sampleChanged)
  Q_PROPERTY(double sessionBytes READ sessionBytes NOTIFY sampleChanged)
  Q_PROPERTY(vlm::app::DailyUsage today READ today NOTIFY usageChanged)
  Q_PROPERTY(QString net READ net NOTIFY networkChanged)
  Q_PROPERTY(bool hotspot READ hotspot NOTIFY networkChanged)
  Q_PROPERTY(bool hasMobileData READ hasMobileData NOTIFY networkChanged)
  // Also follows today's usage: one mobile byte today shows the mobile tile.
  Q_PROPERTY(bool showMobile READ showMobile NOTIFY networkChanged)
  // The meter's tray icon is on screen (the live page's meter card says when it is not).
  Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayShownChanged)

 public:
  static constexpr int kHistory = 30;

  // How often the app re-reads today's usage while listening.
  static constexpr std::chrono::seconds kRefreshEvery{5};

  // Takes the feed and the refresh clock (neither null; both owned from here on). Listening
  // starts at once.
  LiveController(std::unique_ptr<LiveFeed> feed, std::unique_ptr<RefreshClock> clock, QObject* parent = nullptr);
  ~LiveController() override;

  double rx() const { return rx_; }
  double tx() const { return tx_; }
  QString net() const { return net_; }
  bool hotspot() const { return hotspot_; }
  QList<double> rxHistory() const { return rxHistory_; }
  QList<double> txHistory() const { return txHistory_; }
  double peakRx() const { return peakRx_; }
  double peakTx() const { return peakTx_; }
  double sessionBytes() const { return sessionBytes_; }
  DailyUsage today() const { return today_; }
  bool hasMobileData() const { return hasMobileData_; }
  bool showMobile() const { return hasMobileData_ || addBytes(today_.mobileRx, today_.mobileTx) >= 1; }
  bool listening() const { return bool(subscription_); }
  bool refreshing() const { return clock_->running(); }
  bool trayShown() const { return feed_->trayShown(); }

  // Re-reads today's usage and notifies. A meter error is not caught here.
  QCoro::Task<> refreshUsage();
  // For the live page: a pull to refresh (pageRefreshFinished follows, whatever the outcome),
  // and the meter switch: the preference is stored and the meter started or stopped, then
  // today's usage is re-read. Errors go to the app log as uncaught errors.
  Q_INVOKABLE void refreshFromPage();
  Q_INVOKABLE void switchMeter(vlm::app::SettingsController* settings, bool on);
  // Ends listening for good.
  void dispose();

 public Q_SLOTS:
  // The app lifecycle hook: active resumes listening (and re-reads today's usage); suspended
  // or hidden stops it; inactive changes nothing.
  void onAppStateChanged(Qt::ApplicationState state);

 Q_SIGNALS:
  void sampleChanged();
  void usageChanged();
  void networkChanged();
  void trayShownChanged();
  void pageRefreshFinished();

 private:
  void subscribe();
  void unsubscribe();
  void onSample(const LiveSample& sample);
  void onWindowShown(bool shown);
  QCoro::Task<> askMobile();
  // Emits the signal of each group whose values differ from what was last announced.
  void notify();

  struct Announced {
    double rx = 0, tx = 0, peakRx = 0, peakTx = 0, sessionBytes = 0;
    QList<double> rxHistory, txHistory;
    DailyUsage today;
    QString net;
    bool hotspot = false, hasMobileData = false, showMobile = false;
  };

  double rx_ = 0, tx_ = 0;
  QString net_ = QStringLiteral("other");
  bool hotspot_ = false;
  QList<double> rxHistory_, txHistory_;
  double peakRx_ = 0, peakTx_ = 0;
  double sessionBytes_ = 0;
  DailyUsage today_;
  bool hasMobileData_ = false;
  bool windowShown_ = true;
  Announced announced_;
  std::unique_ptr<LiveFeed> feed_;
  std::unique_ptr<RefreshClock> clock_;
  QMetaObject::Connection subscription_;
  QMetaObject::Connection windowWatch_;
  QMetaObject::Connection lifecycleWatch_;
  QMetaObject::Connection trayWatch_;
  bool disposed_ = false;
};

}  // namespace vlm::app
