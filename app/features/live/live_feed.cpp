/*
 * Connects the live feed and the refresh clock to their real sources. MeterFeed relays the meter's
 * signals as its own and passes questions to its channel, while TimerClock relays a QTimer's
 * timeout as tick.
 */
#include "features/live/live_feed.h"

#include "desktop/desktop_meter.h"

namespace vlm::app {

MeterFeed::MeterFeed(MeterChannel meter, QObject* parent) : LiveFeed(parent), channel_(std::move(meter)) {
  DesktopMeter* m = channel_.meter();
  // Without a meter there is nothing to relay; questions still go to the channel.
  if (!m) return;
  connect(m, &DesktopMeter::liveSample, this, &LiveFeed::sample);
  connect(m, &DesktopMeter::windowShownChanged, this, &LiveFeed::windowShownChanged);
  connect(m, &DesktopMeter::trayShownChanged, this, &LiveFeed::trayShownChanged);
}

// Without a meter the window counts as shown and the tray as present: nothing to warn of.
bool MeterFeed::windowShown() const { return channel_.windowShown(); }

bool MeterFeed::trayShown() const { return channel_.trayShown(); }

QCoro::Task<DailyUsage> MeterFeed::today() { return channel_.today(); }

QCoro::Task<bool> MeterFeed::hasMobileData() { return channel_.hasMobileData(); }

TimerClock::TimerClock(std::chrono::milliseconds every, QObject* parent) : RefreshClock(parent) {
  // Sets the interval only; ticks begin with start().
  timer_.setInterval(every);
  connect(&timer_, &QTimer::timeout, this, &RefreshClock::tick);
}

}  // namespace vlm::app
