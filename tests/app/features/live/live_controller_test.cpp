// LiveController against a meter on a scripted host: samples, histories, peaks, today's
// usage and when it listens.
#include <gtest/gtest.h>

#include "features/live/live_controller.h"
#include "meter_rig.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::MeterRig;
using vlm::testing::runUntil;
using vlm::testing::spin;

namespace {

constexpr int kEth = 6;

struct LiveRig : MeterRig {
  int64_t rx = 0;
  LiveRig() {
    host.setInterfaces({{1, kEth, 0, 0}});
    make();
  }
  // One tick whose download rate is `rate` bytes per second (upload: a tenth of it).
  void tickAt(int64_t rate) {
    rx += rate;
    host.setInterfaces({{1, kEth, rx, rx / 10}});
    tick();
    spin(5);
  }
};

TEST(LiveControllerTest, StartsEmpty) {
  LiveRig rig;
  LiveController live(std::chrono::milliseconds(60'000));
  EXPECT_EQ(live.rx(), 0);
  EXPECT_EQ(live.net(), "other");
  EXPECT_EQ(live.rxHistory(), QList<double>(30, 0.0));
  EXPECT_EQ(live.txHistory(), QList<double>(30, 0.0));
  EXPECT_TRUE(live.listening());
  ASSERT_TRUE(runUntil([&] { return live.today().day == "2026-03-07"; })) << "today is read at construction";
}

TEST(LiveControllerTest, HistoriesKeepTheLast30SamplesAndPeaksNeverFall) {
  LiveRig rig;
  LiveController live(std::chrono::milliseconds(60'000));
  for (int i = 1; i <= 31; ++i) rig.tickAt(i * 100);
  ASSERT_TRUE(runUntil([&] { return live.rx() == 3100; }));
  QList<double> want;
  for (int i = 2; i <= 31; ++i) want << i * 100.0;
  EXPECT_EQ(live.rxHistory(), want);
  EXPECT_EQ(live.txHistory().size(), 30);
  EXPECT_DOUBLE_EQ(live.peakRx(), 3100);
  // With one sample a second the sum is the bytes moved: 49,600 down and 4,960 up.
  EXPECT_DOUBLE_EQ(live.sessionBytes(), 49'600 + 4'960);
  rig.tickAt(50);
  EXPECT_DOUBLE_EQ(live.rx(), 50);
  EXPECT_DOUBLE_EQ(live.peakRx(), 3100);
  EXPECT_EQ(live.net(), "ethernet");
}

TEST(LiveControllerTest, HiddenWindowStopsSamplesAndRefreshesUntilShownAgain) {
  LiveRig rig;
  LiveController live(std::chrono::milliseconds(30));
  rig.tickAt(1000);
  ASSERT_TRUE(runUntil([&] { return live.rx() == 1000 && live.today().wifiRx == 1000; }));

  rig.host.send("windowShownChanged", EncodableMap{{"shown", false}});
  ASSERT_TRUE(runUntil([&] { return !live.listening(); }));
  rig.tickAt(2000);
  rig.meter->store().add("2026-03-07", 5, 0, 0, 0);
  runUntil([] { return false; }, 150);  // several refresh periods
  EXPECT_DOUBLE_EQ(live.rx(), 1000) << "no samples while hidden";
  EXPECT_EQ(live.today().wifiRx, 1000) << "no refresh while hidden";

  rig.host.send("windowShownChanged", EncodableMap{{"shown", true}});
  ASSERT_TRUE(runUntil([&] { return live.today().wifiRx == 3005; })) << "re-read at once";
  rig.tickAt(4000);
  ASSERT_TRUE(runUntil([&] { return live.rx() == 4000; }));
  EXPECT_EQ(live.rxHistory().mid(27), (QList<double>{0, 1000, 4000})) << "appended after the old history";
}

TEST(LiveControllerTest, AppLifecycleAndMobile) {
  LiveRig rig;
  LiveController live(std::chrono::milliseconds(60'000));
  live.onAppStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(live.listening());
  live.onAppStateChanged(Qt::ApplicationHidden);
  EXPECT_FALSE(live.listening());
  live.onAppStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(live.listening());

  EXPECT_FALSE(live.showMobile());
  rig.meter->store().add("2026-03-07", 0, 0, 1, 0);
  vlm::testing::await(live.refreshUsage());
  EXPECT_TRUE(live.showMobile()) << "one mobile byte today is enough";
  EXPECT_FALSE(live.hasMobileData());
}

}  // namespace
