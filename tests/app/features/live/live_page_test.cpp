// The live page against a meter on the scripted host: arrows that move only above 2 KB/s,
// the meter card's three states and its switch, today's tiles, and a page that stands still
// while it cannot be seen.
#include <gtest/gtest.h>

#include <cstdio>

#include "../key_walk.h"
#include "../meter_page_rig.h"
#include "core/format.h"
#include "core/settings_controller.h"
#include "features/live/arrow_motion.h"
#include "features/live/live_controller.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::MeterPageRig;
using vlm::testing::spinUntil;

namespace {

// Feeds byte counters into the scripted host, ticks the meter, and reads the outcome at three
// depths: the controller's values, the page's own properties, and the named items drawn from them.
// Every test builds its own rig, so preferences, stored usage and counters start afresh. Answers
// the meter needs at its start go in through the rig's constructor, and stored figures can be
// added there before the page exists. Changes made once the page is open are awaited with
// spinUntil or followed by settle(), because they reach the page through the event loop.
constexpr int kEth = 6;

struct LivePage : MeterPageRig {
  // Running totals, because the host reports cumulative counters and the meter works from their
  // growth. They start at zero like the rig's first interface reading. For example, tickAt(1, 1)
  // then tickAt(2048, 2048) reports 2049 in total, which reads as 2048 for that second.
  int64_t rx = 0, tx = 0;
  using MeterPageRig::MeterPageRig;
  LiveController* live() const { return qobject_cast<LiveController*>(app->live()); }
  SettingsController* settings() const { return qobject_cast<SettingsController*>(app->settings()); }
  // One meter tick moving `down` and `up` bytes in its second.
  void tickAt(int64_t down, int64_t up) {
    rx += down;
    tx += up;
    meter.host.setInterfaces({{1, kEth, rx, tx}});
    meter.tick();
    settle();
  }
  // Null both when no item has the name and when the item is of another type, so tests assert on
  // the result before using it.
  ArrowMotion* arrow(const char* name) const { return qobject_cast<ArrowMotion*>(find(QString::fromLatin1(name))); }
};

TEST(LivePageTest, ArrowsMoveOnlyAbove2048BytesPerSecond) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  ArrowMotion* down = rig.arrow("live-download-arrow-motion");
  ArrowMotion* up = rig.arrow("live-upload-arrow-motion");
  ASSERT_TRUE(down && up);
  rig.tickAt(1, 1);  // the first tick primes the counters
  struct Case {
    int64_t down, up;
    // Exactly 2048 must leave an arrow still and 2049 must move it. The two mixed rows show that
    // each direction is judged by its own rate.
    bool downMoving, upMoving;
  } cases[] = {
      {2048, 2048, false, false}, {2049, 2048, true, false}, {2048, 2049, false, true}, {2049, 2049, true, true}};
  for (const Case& c : cases) {
    rig.tickAt(c.down, c.up);
    // Neighbouring rows differ in `down`, so the previous sample cannot satisfy this wait. Two
    // rows in succession with the same `down` would let the checks run against old values.
    ASSERT_TRUE(spinUntil([&] { return rig.live()->rx() == c.down; }));
    rig.settle();
    EXPECT_EQ(down->moving(), c.downMoving) << c.down;
    EXPECT_EQ(up->moving(), c.upMoving) << c.up;
    // The mode is checked only for a moving arrow: one that has just stopped may be settling or
    // already at rest, depending on how far its glide has got.
    if (c.downMoving) {
      EXPECT_NE(down->mode(), ArrowMotion::Mode::rest) << "cycling, or finishing a glide before it cycles again";
    }
  }
  rig.tickAt(0, 0);
  EXPECT_EQ(down->mode(), ArrowMotion::Mode::settling) << "it glides back to rest";
  ASSERT_TRUE(spinUntil([&] { return down->mode() == ArrowMotion::Mode::rest; }, 20000));
  EXPECT_EQ(down->value(), 0);
}

TEST(LivePageTest, TrafficThatReturnsDuringTheGlideRestartsAtTheNextSample) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  ArrowMotion* down = rig.arrow("live-download-arrow-motion");
  ASSERT_NE(down, nullptr);
  // The arrow is driven directly, and no events are processed between these calls, so the glide
  // cannot end before the mode is checked.
  down->setMoving(true);
  down->setMoving(false);
  ASSERT_EQ(down->mode(), ArrowMotion::Mode::settling);
  down->setMoving(true);
  EXPECT_EQ(down->mode(), ArrowMotion::Mode::settling) << "the glide is not cut short";
  ASSERT_TRUE(spinUntil([&] { return down->mode() == ArrowMotion::Mode::rest; }, 20000));
  // Reaching rest does not restart the arrow even though it was told to move again; the cycle
  // begins with this call.
  down->update();  // the next sample
  EXPECT_EQ(down->mode(), ArrowMotion::Mode::cycling);
}

TEST(LivePageTest, TheMeterCardShowsItsThreeStates) {
  struct Case {
    const char* name;
    bool trayAvailable;
    bool meterOn;
    const char* title;
    const char* line;
  } cases[] = {
      {"on", true, true, "Tray meter is on", "Live speed in the system tray, still measuring with the window closed"},
      {"off", true, false, "Tray meter is off", "Turn on to see live speed in your system tray"},
      {"no tray", false, true, "No system tray on this desktop",
       "Closing the window quits Velmora. On GNOME, turn on the AppIndicator extension to keep it in the tray."},
      {"off without a tray", false, false, "Tray meter is off", "Turn on to see live speed in your system tray"},
  };
  for (const Case& c : cases) {
    // The tray answer goes in as the second argument, which runs before the meter is made; the
    // first runs only afterwards.
    LivePage rig({}, [&](vlm::testing::MeterRig& m) { m.host.answer("trayAvailable", c.trayAvailable); });
    rig.prefs->setBool(QStringLiteral("meterEnabled"), c.meterOn);
    ASSERT_NE(rig.open("LiveScreen"), nullptr);
    EXPECT_EQ(rig.text("meter-card-title"), c.title) << c.name;
    EXPECT_EQ(rig.text("meter-card-line"), c.line) << c.name;
    // The switch and the border follow the stored preference, not the tray: in the "no tray" case
    // both still show on.
    EXPECT_EQ(rig.find("meter-switch")->property("checked").toBool(), c.meterOn) << c.name;
    const QColor border = rig.find("meter-card")->property("borderColor").value<QColor>();
    EXPECT_EQ(border.alpha() > 0, c.meterOn) << c.name << ": the accent border only while on";
  }
}

TEST(LivePageTest, TheMeterCardFollowsATrayThatGoesAndComesBack) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  ASSERT_EQ(rig.text("meter-card-title"), "Tray meter is on");
  for (const bool available : {false, true}) {
    rig.meter.host.send("trayAvailableChanged", EncodableMap{{"available", available}});
    EXPECT_TRUE(spinUntil([&] {
      return rig.text("meter-card-title") == (available ? "Tray meter is on" : "No system tray on this desktop");
    })) << available
        << ": " << rig.text("meter-card-title").toStdString();
    EXPECT_EQ(rig.meter.meter->trayAvailable(), available) << "closing the window quits only without a tray";
  }
  // Anything but a yes or no changes nothing.
  rig.meter.host.send("trayAvailableChanged", EncodableMap{{"available", "no"}});
  // No change is expected, so there is nothing to wait for: pending events are run and the title
  // is checked afterwards. The loop ended with a tray available, so a text taken for false would
  // show here.
  rig.settle();
  EXPECT_EQ(rig.text("meter-card-title"), "Tray meter is on");
}

TEST(LivePageTest, TheSwitchStoresThePreferenceThenRereadsToday) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  ASSERT_TRUE(rig.settings()->meterEnabled());
  // Starts with off because the meter was just asserted to be on; each click then flips the
  // preference to `on`.
  for (bool on : {false, true}) {
    rig.meter.meter->store().add(QStringLiteral("2026-03-07"), 1000, 0, 0, 0);
    // Read after the store has grown, so the extra 1000 must arrive through the switch and not
    // earlier. A day starting at 0 reads 1000 after the first click and 2000 after the second.
    const qint64 before = rig.live()->today().wifiRx;
    rig.click("meter-switch");
    ASSERT_TRUE(spinUntil([&] { return rig.settings()->meterEnabled() == on; }));
    ASSERT_TRUE(spinUntil([&] { return rig.live()->today().wifiRx == before + 1000; }))
        << "today's usage is read again after the switch";
    EXPECT_EQ(rig.text("meter-card-title"), on ? "Tray meter is on" : "Tray meter is off");
    EXPECT_EQ(rig.find("meter-switch")->property("checked").toBool(), on);
  }
}

TEST(LivePageTest, TodaysTilesReadTheDaysFigures) {
  // 1.00 GB of mobile data (863 MB down, 162 MB up) and 5.47 GB over Wi-Fi and Ethernet.
  constexpr qint64 kMobileRx = 863'000'000, kMobileTx = 162'000'000;
  // The sums are 1,025,000,000 bytes mobile and 5,470,000,000 for the other tile, so
  // used-today-value must show 6,495,000,000 formatted.
  constexpr qint64 kWifiRx = 5'000'000'000, kWifiTx = 470'000'000;
  for (QSize size : {QSize(1120, 760), QSize(420, 760)}) {
    LivePage rig([&](vlm::testing::MeterRig& m) {
      m.meter->store().add(QStringLiteral("2026-03-07"), kWifiRx, kWifiTx, kMobileRx, kMobileTx);
    });
    ASSERT_NE(rig.open("LiveScreen", size), nullptr);
    // Spaces inside each half are non-breaking and the three between the halves are ordinary, so a
    // line can wrap only between down and up. The comparison is exact, down to these characters.
    const auto split = [](qint64 down, qint64 up) {
      const auto noBreak = [](QString t) { return t.replace(' ', QChar(0xA0)); };
      return noBreak(QString::fromUtf8("\u2193 ") + formatBytes(down)) + "   " +
             noBreak(QString::fromUtf8("\u2191 ") + formatBytes(up));
    };
    struct Shown {
      const char* name;
      QString text;
    } want[] = {
        {"usage-tile-mobile-total", formatBytes(kMobileRx + kMobileTx)},
        {"usage-tile-mobile-split", split(kMobileRx, kMobileTx)},
        {"usage-tile-wifi-total", formatBytes(kWifiRx + kWifiTx)},
        {"usage-tile-wifi-split", split(kWifiRx, kWifiTx)},
        {"used-today-value", formatBytes(kWifiRx + kWifiTx + kMobileRx + kMobileTx)},
    };
    for (const Shown& w : want) {
      if (size.width() < 600 && std::string(w.name) == "used-today-value") continue;  // two columns only
      // Totals roll up to their value.
      EXPECT_TRUE(spinUntil([&] { return rig.text(w.name) == w.text; }))
          << size.width() << " " << w.name << ": " << rig.text(w.name).toStdString() << " instead of "
          << w.text.toStdString();
    }
  }
}

TEST(LivePageTest, TheMobileTileAppearsWithTheFirstMobileByteOfTheDay) {
  for (QSize size : {QSize(420, 760), QSize(1120, 760)}) {
    LivePage rig;
    ASSERT_NE(rig.open("LiveScreen", size), nullptr);
    EXPECT_TRUE(rig.shown("usage-tile-wifi"));
    EXPECT_FALSE(rig.shown("usage-tile-mobile")) << "no mobile interface and no mobile bytes";
    const double wifiWidth = rig.item("usage-tile-wifi")->width();
    // One received byte is the smallest amount that can bring the tile up. The store is written
    // directly, so the controller is then told to read it again.
    rig.meter.meter->store().add(QStringLiteral("2026-03-07"), 0, 0, 1, 0);
    vlm::testing::run(rig.live()->refreshUsage());
    rig.settle();
    EXPECT_TRUE(rig.shown("usage-tile-mobile")) << size.width();
    // Only the narrow layout is held to a shrinking Wi-Fi tile; in the wide one the mobile tile
    // just has to appear.
    if (size.width() < 600) {
      EXPECT_LT(rig.item("usage-tile-wifi")->width(), wifiWidth) << "the two tiles share the row";
    }
  }
}

TEST(LivePageTest, AHiddenPageStandsStillAndCatchesUpWhenShownAgain) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  rig.tickAt(1, 1);
  rig.tickAt(5000, 100);
  ASSERT_TRUE(spinUntil([&] { return rig.page->property("rx").toDouble() == 5000; }));
  rig.item("test-scope")->setProperty("active", false);
  rig.settle();
  rig.tickAt(9000, 100);
  // The controller keeps taking samples while the page is hidden; only the page's copy stays at
  // 5000.
  ASSERT_EQ(rig.live()->rx(), 9000);
  EXPECT_EQ(rig.page->property("rx").toDouble(), 5000) << "no rebuild while hidden";
  EXPECT_EQ(rig.arrow("live-download-arrow-motion")->cycle().ticker()->muted(), true) << "its ticker is muted";
  rig.item("test-scope")->setProperty("active", true);
  rig.settle();
  // No tick comes between showing the page and this check, so 9000 can only come from what the
  // controller already held.
  EXPECT_EQ(rig.page->property("rx").toDouble(), 9000) << "the latest values at once";
}

TEST(LivePageTest, BeforeTheFirstSampleEverythingReadsZero) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  EXPECT_EQ(rig.find("session-bytes")->property("value").toString(), "0 B");
  EXPECT_EQ(rig.find("live-chart")->property("semanticLabel").toString(),
            "Live speed over the last 60 seconds. Now: download 0 KB/s, upload 0 KB/s");
}

TEST(LivePageTest, TheKeyboardReachesTheMeterSwitchWithItsRingAndTheTitleIsAHeading) {
  LivePage rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  ASSERT_TRUE(rig.settings()->meterEnabled());
  EXPECT_EQ(vlm::testing::accessibleHeadings(rig.page), QStringList{QStringLiteral("Live Meter")});
  std::printf("live Tab order: %s\n", qPrintable(vlm::testing::tabCycle(rig.window).join(QStringLiteral(" > "))));
  ASSERT_TRUE(vlm::testing::tabTo(rig.window, QStringLiteral("meter-switch")));
  // Looked up inside the switch, so that a ring belonging to another control cannot satisfy the
  // check.
  auto* ring =
      qobject_cast<QQuickItem*>(vlm::testing::findNamed(rig.find("meter-switch"), QStringLiteral("focus-ring")));
  EXPECT_TRUE(ring && ring->isVisible()) << "the focused switch is marked";
  // Goes to whatever holds the focus, so it relies on tabTo having stopped at the switch.
  vlm::testing::pressKey(rig.window, Qt::Key_Space);
  EXPECT_TRUE(spinUntil([&] { return !rig.settings()->meterEnabled(); })) << "Space switches the meter";
}

}  // namespace
