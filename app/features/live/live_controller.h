#pragma once
// LiveController: what the pages show of the live meter. It takes the meter's samples only
// while the main window is shown and the app is not paused or hidden, and while it listens it
// re-reads today's usage every 5 seconds. Rates, peaks, the running byte sum and two
// 30-entry histories (oldest first) follow the samples.
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "desktop/meter_channel.h"

namespace vlm::app {

class DesktopMeter;

class LiveController : public QObject {
  Q_OBJECT
  Q_PROPERTY(double rx READ rx NOTIFY changed)
  Q_PROPERTY(double tx READ tx NOTIFY changed)
  Q_PROPERTY(QString net READ net NOTIFY changed)
  Q_PROPERTY(bool hotspot READ hotspot NOTIFY changed)
  Q_PROPERTY(QList<double> rxHistory READ rxHistory NOTIFY changed)
  Q_PROPERTY(QList<double> txHistory READ txHistory NOTIFY changed)
  Q_PROPERTY(double peakRx READ peakRx NOTIFY changed)
  Q_PROPERTY(double peakTx READ peakTx NOTIFY changed)
  Q_PROPERTY(double sessionBytes READ sessionBytes NOTIFY changed)
  Q_PROPERTY(vlm::app::DailyUsage today READ today NOTIFY changed)
  Q_PROPERTY(bool hasMobileData READ hasMobileData NOTIFY changed)
  Q_PROPERTY(bool showMobile READ showMobile NOTIFY changed)
  // The meter's tray icon is on screen (the live page's meter card says when it is not).
  Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayShownChanged)

 public:
  static constexpr int kHistory = 30;

  explicit LiveController(QObject* parent = nullptr);
  // `refreshEvery`: how often today's usage is re-read while listening (5 s in the app).
  LiveController(std::chrono::milliseconds refreshEvery, QObject* parent = nullptr);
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
  bool showMobile() const { return hasMobileData_ || today_.mobileRx + today_.mobileTx >= 1; }
  bool listening() const { return bool(subscription_); }
  bool trayShown() const { return MeterChannel::trayShown(); }

  // Re-reads today's usage and notifies. A meter error is not caught here.
  QCoro::Task<> refreshUsage();
  // For the live page: a pull to refresh (pageRefreshFinished follows, whatever the outcome),
  // and the meter switch: the preference is stored and the meter started or stopped, then
  // today's usage is re-read. Errors go to the app log as uncaught errors.
  Q_INVOKABLE void refreshFromPage();
  Q_INVOKABLE void switchMeter(QObject* settings, bool on);
  // Ends listening for good.
  void dispose();

 public Q_SLOTS:
  // The app lifecycle hook: active resumes listening (and re-reads today's usage); suspended
  // or hidden stops it; inactive changes nothing.
  void onAppStateChanged(Qt::ApplicationState state);

 Q_SIGNALS:
  void changed();
  void trayShownChanged();
  void pageRefreshFinished();

 private:
  void subscribe();
  void unsubscribe();
  void onSample(const LiveSample& sample);
  void onWindowShown(bool shown);
  QCoro::Task<> askMobile();

  double rx_ = 0, tx_ = 0;
  QString net_ = QStringLiteral("other");
  bool hotspot_ = false;
  QList<double> rxHistory_, txHistory_;
  double peakRx_ = 0, peakTx_ = 0;
  double sessionBytes_ = 0;
  DailyUsage today_;
  bool hasMobileData_ = false;
  bool windowShown_ = true;
  QPointer<DesktopMeter> meter_;
  QMetaObject::Connection subscription_;
  QMetaObject::Connection windowWatch_;
  QMetaObject::Connection lifecycleWatch_;
  QMetaObject::Connection trayWatch_;
  QTimer* refresh_ = nullptr;
  std::chrono::milliseconds refreshEvery_;
  bool disposed_ = false;
};

}  // namespace vlm::app
