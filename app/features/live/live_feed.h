#pragma once
// What the live controller listens to, as two seams it is given rather than reaches for: the
// feed (the meter's samples, whether the main window and the tray icon are shown, and the two
// questions it asks the meter) and the refresh clock (the cadence of re-reading today's
// usage). The app passes MeterFeed and TimerClock; tests pass fakes they drive by hand.
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "desktop/meter_channel.h"

namespace vlm::app {

class DesktopMeter;

class LiveFeed : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool windowShown() const = 0;
  virtual bool trayShown() const = 0;
  // Today's usage; a meter error reaches the caller.
  virtual QCoro::Task<DailyUsage> today() = 0;
  // Whether the device has a mobile link; never fails.
  virtual QCoro::Task<bool> hasMobileData() = 0;

 Q_SIGNALS:
  void sample(const vlm::app::LiveSample& sample);
  void windowShownChanged(bool shown);
  void trayShownChanged(bool shown);
};

// A meter's feed: its samples and shown values; today's usage and the mobile question go
// through the channel to it.
class MeterFeed : public LiveFeed {
  Q_OBJECT
 public:
  explicit MeterFeed(MeterChannel meter, QObject* parent = nullptr);
  bool windowShown() const override;
  bool trayShown() const override;
  QCoro::Task<DailyUsage> today() override;
  QCoro::Task<bool> hasMobileData() override;

 private:
  MeterChannel channel_;
};

class RefreshClock : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;

 Q_SIGNALS:
  void tick();
};

// A repeating QTimer.
class TimerClock : public RefreshClock {
  Q_OBJECT
 public:
  explicit TimerClock(std::chrono::milliseconds every, QObject* parent = nullptr);
  void start() override { timer_.start(); }
  void stop() override { timer_.stop(); }
  bool running() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace vlm::app
