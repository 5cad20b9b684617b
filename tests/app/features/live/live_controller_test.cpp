// LiveController against a meter on a scripted host: samples, histories, peaks, today's
// usage and when it listens.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_live_feed.h"
#include "features/live/live_controller.h"
#include "meter_rig.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::FakeLiveFeed;
using vlm::testing::FakeRefreshClock;
using vlm::testing::MeterRig;
using vlm::testing::runUntil;
using vlm::testing::spin;

namespace {

// Traffic on an interface of this type makes net() read "ethernet", while today's usage counts it
// under wifiRx.
constexpr int kEth = 6;

// The controller as the app wires it: the rig's meter through MeterFeed and a timer clock.
struct MeterLive : LiveController {
  // Tests pass 60 seconds to keep the periodic refresh out of their way, or 30 ms when the refresh
  // itself is under test.
  MeterLive(const MeterRig& rig, std::chrono::milliseconds refreshEvery)
      : LiveController(std::make_unique<MeterFeed>(rig.channel()), std::make_unique<TimerClock>(refreshEvery)) {}
};

struct LiveRig : MeterRig {
  // Running total of bytes received. The host reports counters, not rates, so this may only grow.
  int64_t rx = 0;
  LiveRig() {
    // The counters stand at zero before the meter is made, so the first tick's bytes count in
    // full.
    host.setInterfaces({{1, kEth, 0, 0}});
    make();
  }
  // One tick whose download rate is `rate` bytes per second (upload: a tenth of it).
  void tickAt(int64_t rate) {
    // The rate is the growth since the last tick: after tickAt(100), tickAt(200) raises the
    // counter from 100 to 300, and the sample reads 200.
    rx += rate;
    host.setInterfaces({{1, kEth, rx, rx / 10}});
    tick();
    spin(5);
  }
};

TEST(LiveControllerTest, StartsEmpty) {
  LiveRig rig;
  MeterLive live(rig, std::chrono::milliseconds(60'000));
  EXPECT_EQ(live.rx(), 0);
  EXPECT_EQ(live.net(), "other");
  // The history is full of zeros from the start, so its length is 30 before any sample has
  // arrived.
  EXPECT_EQ(live.rxHistory(), QList<double>(30, 0.0));
  EXPECT_EQ(live.txHistory(), QList<double>(30, 0.0));
  EXPECT_TRUE(live.listening());
  // The answer comes through the messenger, so it has to be waited for.
  ASSERT_TRUE(runUntil([&] { return live.today().day == "2026-03-07"; })) << "today is read at construction";
}

TEST(LiveControllerTest, HistoriesKeepTheLast30SamplesAndPeaksNeverFall) {
  LiveRig rig;
  MeterLive live(rig, std::chrono::milliseconds(60'000));
  // One sample more than the history holds: the zeros and the first sample, 100, are pushed out,
  // leaving 200 to 3100.
  for (int i = 1; i <= 31; ++i) rig.tickAt(i * 100);
  ASSERT_TRUE(runUntil([&] { return live.rx() == 3100; }));
  QList<double> want;
  for (int i = 2; i <= 31; ++i) want << i * 100.0;
  EXPECT_EQ(live.rxHistory(), want);
  EXPECT_EQ(live.txHistory().size(), 30);
  EXPECT_DOUBLE_EQ(live.peakRx(), 3100);
  // With one sample a second the sum is the bytes moved: 49,600 down and 4,960 up.
  EXPECT_DOUBLE_EQ(live.sessionBytes(), 49'600 + 4'960);
  // A slower sample lowers the current rate but must leave the peak at 3100.
  rig.tickAt(50);
  EXPECT_DOUBLE_EQ(live.rx(), 50);
  EXPECT_DOUBLE_EQ(live.peakRx(), 3100);
  EXPECT_EQ(live.net(), "ethernet");
}

TEST(LiveControllerTest, HiddenWindowStopsSamplesAndRefreshesUntilShownAgain) {
  LiveRig rig;
  MeterLive live(rig, std::chrono::milliseconds(30));
  rig.tickAt(1000);
  // Both values have to arrive before the window hides, or the later checks that they stay at 1000
  // would prove nothing.
  ASSERT_TRUE(runUntil([&] { return live.rx() == 1000 && live.today().wifiRx == 1000; }));

  rig.host.send("windowShownChanged", EncodableMap{{"shown", false}});
  ASSERT_TRUE(runUntil([&] { return !live.listening(); }));
  rig.tickAt(2000);
  // Added straight to the store, so that today's total changes by more than the tick's traffic.
  rig.meter->store().add("2026-03-07", 5, 0, 0, 0);
  // The condition is never true, so this simply lets events run for 150 ms, about five refresh
  // periods of 30 ms.
  runUntil([] { return false; }, 150);  // several refresh periods
  EXPECT_DOUBLE_EQ(live.rx(), 1000) << "no samples while hidden";
  EXPECT_EQ(live.today().wifiRx, 1000) << "no refresh while hidden";

  rig.host.send("windowShownChanged", EncodableMap{{"shown", true}});
  // The meter kept counting while the window was hidden: 1000 + 2000 from the ticks + 5 from the
  // store = 3005.
  ASSERT_TRUE(runUntil([&] { return live.today().wifiRx == 3005; })) << "re-read at once";
  rig.tickAt(4000);
  ASSERT_TRUE(runUntil([&] { return live.rx() == 4000; }));
  // The last three of 30 entries. The 2000 sampled while hidden leaves neither a value nor a gap
  // between 1000 and 4000.
  EXPECT_EQ(live.rxHistory().mid(27), (QList<double>{0, 1000, 4000})) << "appended after the old history";
}

TEST(LiveControllerTest, AppLifecycleAndMobile) {
  LiveRig rig;
  MeterLive live(rig, std::chrono::milliseconds(60'000));
  // Losing the focus is not enough to stop listening; only the hidden state does that here.
  live.onAppStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(live.listening());
  live.onAppStateChanged(Qt::ApplicationHidden);
  EXPECT_FALSE(live.listening());
  live.onAppStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(live.listening());

  EXPECT_FALSE(live.showMobile());
  rig.meter->store().add("2026-03-07", 0, 0, 1, 0);
  // Refreshed by hand, since the 60-second clock will not fire during the test.
  vlm::testing::await(live.refreshUsage());
  EXPECT_TRUE(live.showMobile()) << "one mobile byte today is enough";
  // The two answers are separate: usage alone can show the mobile tile while hasMobileData() stays
  // false.
  EXPECT_FALSE(live.hasMobileData());
}

// A controller on a hand-driven feed and clock, with a count of each notify signal.
struct FakeLive {
  // The controller owns the feed and the clock through the unique_ptrs below; these raw pointers
  // only let a test drive them. They must stay declared before live, which is built from them.
  FakeLiveFeed* feed = new FakeLiveFeed;
  FakeRefreshClock* clock = new FakeRefreshClock;
  LiveController live{std::unique_ptr<LiveFeed>(feed), std::unique_ptr<RefreshClock>(clock)};
  // The spies attach once live exists, so signals sent during its construction are not counted.
  QSignalSpy sample{&live, &LiveController::sampleChanged};
  QSignalSpy usage{&live, &LiveController::usageChanged};
  QSignalSpy network{&live, &LiveController::networkChanged};
  // The signals since the last call, as "sample usage network" counts.
  std::string fired() {
    // The counts are read before the spies are cleared, so each call reports only what happened
    // since the one before.
    std::string out =
        std::to_string(sample.count()) + " " + std::to_string(usage.count()) + " " + std::to_string(network.count());
    sample.clear();
    usage.clear();
    network.clear();
    return out;
  }
};

TEST(LiveControllerTest, EachSignalFiresOnlyForItsOwnNews) {
  FakeLive f;
  EXPECT_EQ(f.live.today().day, "2026-03-07") << "today is read at construction";
  EXPECT_EQ(f.fired(), "0 0 0");

  f.feed->send(1000, 100, QStringLiteral("other"));
  EXPECT_EQ(f.fired(), "1 0 0") << "a sample on the same link is only a sample";
  EXPECT_DOUBLE_EQ(f.live.rx(), 1000);

  // Changing the feed's figures announces nothing by itself; the controller sees them when the
  // clock fires.
  f.feed->usage.wifiRx = 1100;
  f.clock->fire();
  EXPECT_EQ(f.fired(), "0 1 0") << "new usage is only usage";
  EXPECT_EQ(f.live.today().wifiRx, 1100);

  f.clock->fire();
  EXPECT_EQ(f.fired(), "0 0 0") << "the same usage read again changes nothing";

  // The rates repeat the previous sample, yet sampleChanged still fires because the history moves
  // on.
  f.feed->send(1000, 100, QStringLiteral("wifi"));
  EXPECT_EQ(f.fired(), "1 0 1") << "a sample on a new link is a sample and news of the link";
  EXPECT_EQ(f.live.net(), "wifi");

  // This byte turns showMobile() from false to true, which is why networkChanged fires along with
  // usageChanged.
  f.feed->usage.mobileRx = 1;
  f.clock->fire();
  EXPECT_EQ(f.fired(), "0 1 1") << "the first mobile byte today shows the mobile tile";
  EXPECT_TRUE(f.live.showMobile());
}

TEST(LiveControllerTest, AQuietSampleOnAQuietHistoryAnnouncesNothing) {
  FakeLive f;
  // Zero rates on an all-zero history and an unchanged link leave nothing different to show.
  f.feed->send(0, 0, QStringLiteral("other"));
  EXPECT_EQ(f.fired(), "0 0 0");
  f.feed->send(5, 0, QStringLiteral("other"));
  f.feed->send(0, 0, QStringLiteral("other"));
  EXPECT_EQ(f.fired(), "2 0 0") << "the history still holds the 5";
}

TEST(LiveControllerTest, TheMobileAnswerIsNewsOfTheLinkOnly) {
  auto* feed = new FakeLiveFeed;
  // Set before the controller is built, because the answer is expected right after construction,
  // with no sample sent.
  feed->mobile = true;
  LiveController live(std::unique_ptr<LiveFeed>(feed), std::make_unique<FakeRefreshClock>());
  EXPECT_TRUE(live.hasMobileData());
  EXPECT_TRUE(live.showMobile());
  QSignalSpy sample(&live, &LiveController::sampleChanged);
  QSignalSpy network(&live, &LiveController::networkChanged);
  QSignalSpy usage(&live, &LiveController::usageChanged);
  feed->send(10, 10, QStringLiteral("mobile"));
  EXPECT_EQ(sample.count(), 1);
  EXPECT_EQ(network.count(), 1);
  EXPECT_EQ(usage.count(), 0);
}

TEST(LiveControllerTest, TheClockRunsOnlyWhileTheWindowIsShown) {
  FakeLive f;
  EXPECT_TRUE(f.clock->running());
  // Construction has already read today, so later reads are counted from this baseline.
  const int reads = f.feed->todayReads;
  f.clock->fire();
  EXPECT_EQ(f.feed->todayReads, reads + 1) << "each period re-reads today";

  f.feed->setWindowShown(false);
  EXPECT_FALSE(f.live.listening());
  EXPECT_FALSE(f.clock->running());
  f.feed->send(500, 0);
  // Fired by hand although the clock is stopped, to check that no read gets through.
  f.clock->fire();
  EXPECT_EQ(f.feed->todayReads, reads + 1) << "no reads while hidden";
  EXPECT_DOUBLE_EQ(f.live.rx(), 0) << "no samples while hidden";

  f.feed->setWindowShown(true);
  EXPECT_TRUE(f.clock->running());
  // One read from the period before hiding and one from showing the window again make two; the
  // clock has not fired since.
  EXPECT_EQ(f.feed->todayReads, reads + 2) << "re-read at once when shown again";
}

}  // namespace
