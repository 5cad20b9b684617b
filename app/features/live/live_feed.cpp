#include "features/live/live_feed.h"

#include "desktop/desktop_meter.h"

namespace vlm::app {

MeterFeed::MeterFeed(DesktopMeter* meter, QObject* parent) : LiveFeed(parent), meter_(meter) {
  if (!meter_) return;
  connect(meter_, &DesktopMeter::liveSample, this, &LiveFeed::sample);
  connect(meter_, &DesktopMeter::windowShownChanged, this, &LiveFeed::windowShownChanged);
  connect(meter_, &DesktopMeter::trayShownChanged, this, &LiveFeed::trayShownChanged);
}

// Without a meter the window counts as shown and the tray as present: nothing to warn of.
bool MeterFeed::windowShown() const { return meter_ ? meter_->windowShown() : true; }

bool MeterFeed::trayShown() const { return meter_ ? meter_->trayShown() : true; }

QCoro::Task<DailyUsage> MeterFeed::today() { return MeterChannel::today(); }

QCoro::Task<bool> MeterFeed::hasMobileData() { return MeterChannel::hasMobileData(); }

TimerClock::TimerClock(std::chrono::milliseconds every, QObject* parent) : RefreshClock(parent) {
  timer_.setInterval(every);
  connect(&timer_, &QTimer::timeout, this, &RefreshClock::tick);
}

}  // namespace vlm::app
