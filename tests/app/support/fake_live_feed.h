#pragma once
// A live feed and a refresh clock driven by hand: the test says what today's usage and the
// mobile answer are, sends samples, and fires the clock.
#include <qcoro/qcorotask.h>

#include "features/live/live_feed.h"

namespace vlm::testing {

class FakeLiveFeed : public app::LiveFeed {
 public:
  app::DailyUsage usage{QStringLiteral("2026-03-07")};
  bool mobile = false;
  bool window = true;
  bool tray = true;
  int todayReads = 0;

  bool windowShown() const override { return window; }
  bool trayShown() const override { return tray; }
  QCoro::Task<app::DailyUsage> today() override {
    ++todayReads;
    co_return usage;
  }
  QCoro::Task<bool> hasMobileData() override { co_return mobile; }

  void send(double rx, double tx, const QString& net = QStringLiteral("wifi")) {
    app::LiveSample s;
    s.rx = rx;
    s.tx = tx;
    s.net = net;
    Q_EMIT sample(s);
  }
  void setWindowShown(bool shown) {
    window = shown;
    Q_EMIT windowShownChanged(shown);
  }
};

class FakeRefreshClock : public app::RefreshClock {
 public:
  bool on = false;
  void start() override { on = true; }
  void stop() override { on = false; }
  bool running() const override { return on; }
  // One period has passed (nothing happens while stopped, as with a stopped timer).
  void fire() {
    if (on) Q_EMIT tick();
  }
};

}  // namespace vlm::testing
