// The meter's conversation with the host: start-up, the meter switch, skipped ticks and
// drawings in flight, the tray and taskbar updates, the host's calls, the exit request and
// the meter's own log.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>

#include "core/data_dir.h"

#include "meter_rig.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::await;
using vlm::testing::FakeHost;
using vlm::testing::MeterRig;
using vlm::testing::runUntil;
using vlm::testing::spin;

namespace {

// Interface types as they stand in a row's "type". They decide whether the bytes are booked as
// Wi-Fi and Ethernet or as mobile.
constexpr int kEth = 6, kMobile = 243;

std::string str(const EncodableValue* v) { return v && v->is<std::string>() ? *v->get<std::string>() : "<none>"; }

// The calls that draw something. The switches setTray, setTaskbarMeter and setCloseToTray are left
// out on purpose, because they are sent even when the meter is off, to tell the host so.
const std::vector<std::string> kTrayTraffic = {"setTrayText", "setTrayIcon", "setTaskbarFrame", "setTrayMenu",
                                               "setTrayAppIcon"};

size_t trayTraffic(const FakeHost& h) {
  size_t n = 0;
  for (const auto& m : kTrayTraffic) n += h.count(m);
  return n;
}

TEST(MeterStart, AsksTheHostInOrderAndFallsBackToDefaults) {
  MeterRig rig;
  // The host gives no usable answer in three ways here: silence, an error without a message, and
  // "not implemented". Each must leave the default in place and let the start go on.
  rig.host.silence("trayAvailable");
  rig.host.fail("trayIconSize", std::nullopt);
  rig.host.notImplemented("isLightTaskbar");
  rig.host.silence("taskbarInfo");
  rig.host.silence("windowShown");
  DesktopMeter& m = rig.make();
  // Only the beginning of the call list is compared. The facts and the first counter reading come
  // before the switches, since what setTray and setTaskbarMeter send depends on the answers.
  const std::vector<std::string> want = {"trayAvailable", "trayIconSize",     "isLightTaskbar", "taskbarInfo",
                                         "windowShown",   "getLaunchAtLogin", "getInterfaces",  "setCloseToTray",
                                         "setTray",       "setTaskbarMeter"};
  auto got = rig.host.methods();
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(want.size())), want);
  EXPECT_TRUE(m.state().trayShown);
  EXPECT_EQ(m.state().trayIconSize, 16);
  EXPECT_EQ(m.state().taskbarHeight, 48);
  EXPECT_DOUBLE_EQ(m.state().taskbarScale, 1.0);
  EXPECT_TRUE(m.windowShown());
  // Only the host error is logged, with "null" for its missing message; silence logs nothing.
  EXPECT_EQ(rig.logCount("trayIconSize failed: null"), 1);
  // Counts every line containing "failed", including the one just checked, so 1 means there is no
  // other failure in the log.
  EXPECT_EQ(rig.logCount("failed"), 1);
  EXPECT_EQ(rig.logCount("Meter started (tray on)"), 1);
}

TEST(MeterStart, NoTrayMeansClosingQuits) {
  MeterRig rig;
  rig.host.answer("trayAvailable", false);
  DesktopMeter& m = rig.make();
  EXPECT_FALSE(m.trayShown());
  EXPECT_EQ(rig.logCount("No tray on this desktop: closing the window quits"), 1);
  // True lets the program exit. With no tray icon to bring it back, a hidden window would be out
  // of reach, so hideWindow must not be sent.
  EXPECT_TRUE(await(m.exitRequested())) << "without a tray, closing exits";
  EXPECT_EQ(rig.host.count("hideWindow"), 0u);
}

TEST(MeterSwitch, MeterOffKeepsCountingAndSavingButSendsNothingToTheTray) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter::Config off;
  off.enabled = false;
  DesktopMeter& m = rig.make(off);
  QSignalSpy samples(&m, &DesktopMeter::liveSample);
  // Null when the host never got the call, hence the check before it is used.
  const auto* close = rig.host.last("setCloseToTray");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(*findKey(close->args, "enabled"), EncodableValue(false));
  EXPECT_EQ(*findKey(rig.host.last("setTray")->args, "visible"), EncodableValue(false));
  EXPECT_EQ(*findKey(rig.host.last("setTaskbarMeter")->args, "visible"), EncodableValue(false));

  for (int i = 1; i <= 30; ++i) {
    // Counters are running totals, and the reading at start is the zero point. Each tick therefore
    // adds 1000 received and 10 sent, which makes 30000 and 300 after 30 ticks.
    rig.host.setInterfaces({{1, kEth, i * 1000, i * 10}});
    rig.tick();
  }
  // Samples are delivered on a later turn of the event loop, so the last one may still be on its
  // way when the final tick returns.
  ASSERT_TRUE(runUntil([&] { return samples.count() == 30; }));
  EXPECT_EQ(trayTraffic(rig.host), 0u);
  EXPECT_EQ(m.store().day("2026-03-07").wifiRx, 30'000);
  QFile f(rig.usagePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the 30th tick saves";
  // The four numbers are Wi-Fi received, Wi-Fi sent, mobile received and mobile sent.
  EXPECT_EQ(f.readAll(), QByteArray(R"({"2026-03-07":[30000,300,0,0]})"));

  // Switching on sends everything afresh.
  EXPECT_EQ(await(m.handle("startMeter")), EncodableValue(true));
  // One of each is also the total for the whole run, since nothing was drawn while the meter was
  // off.
  EXPECT_EQ(rig.host.count("setTrayText"), 1u);
  EXPECT_EQ(rig.host.count("setTrayIcon"), 1u);
  EXPECT_EQ(rig.host.count("setTrayMenu"), 1u);
  EXPECT_EQ(*findKey(rig.host.last("setCloseToTray")->args, "enabled"), EncodableValue(true));
}

TEST(MeterTick, ATickWhileThePreviousOneAwaitsTheHostIsSkipped) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  // From here the host records the call but leaves it unanswered until release, which keeps the
  // first tick suspended in the middle.
  rig.host.hold("getInterfaces");
  rig.advance(1);
  // Started but not awaited: awaiting it here would never return, because the answer is released
  // further down by this same test.
  auto first = m.tick();
  ASSERT_TRUE(runUntil([&] { return rig.host.heldCount("getInterfaces") == 1; }));
  EXPECT_TRUE(m.state().busy);
  for (int i = 0; i < 3; ++i) await(m.tick());  // return at once, ask nothing
  EXPECT_EQ(rig.host.count("getInterfaces"), 2u) << "start's reading and the first tick's only";
  // A tick is counted only after its reading has arrived, so neither the waiting tick nor the
  // three skipped ones show yet.
  EXPECT_EQ(m.state().ticks, 0);
  // 500 bytes over the one second advanced above give a speed of 500, with nothing added by the
  // skipped ticks.
  rig.host.release("getInterfaces", FakeHost::interfaces({{1, kEth, 500, 0}}, 1));
  await(std::move(first));
  EXPECT_FALSE(m.state().busy);
  EXPECT_EQ(m.state().ticks, 1);
  EXPECT_DOUBLE_EQ(m.state().down, 500);
}

TEST(MeterTray, ADrawingInFlightBlocksASecondOneAndTheNextUpdateCatchesUp) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  ASSERT_EQ(rig.host.count("setTrayIcon"), 1u);
  // Held only after the first icon has gone out, so the tick below is stopped at its second icon.
  rig.host.hold("setTrayIcon");
  rig.host.setInterfaces({{1, kEth, 5 * 1024 * 1024, 0}});
  rig.advance(1);
  auto tick = m.tick();
  ASSERT_TRUE(runUntil([&] { return rig.host.heldCount("setTrayIcon") == 1; }));
  EXPECT_TRUE(m.state().trayRendering);
  EXPECT_TRUE(m.state().busy);

  // A configuration change meanwhile refreshes the text but draws no second icon.
  EncodableValue cfg = EncodableMap{{"unitBits", true}};
  auto config = m.handle("setConfig", cfg);
  // Three texts: one from the start, one from the held tick and one from the configuration change.
  ASSERT_TRUE(runUntil([&] { return rig.host.count("setTrayText") == 3; }));
  await(std::move(config));
  // The start's icon and the held one. The configuration change found a drawing under way and left
  // the icon alone.
  EXPECT_EQ(rig.host.count("setTrayIcon"), 2u);
  // 5 x 1024 x 1024 bytes are 41,943,040 bits, shown as 42 Mbps: bit units count in thousands,
  // while the same speed in bytes is shown as 5.0 MB/s in steps of 1024.
  EXPECT_EQ(str(findKey(rig.host.last("setTrayText")->args, "label")), "\u2193 42 Mbps  \u2191 0 Kbps");

  rig.host.unhold("setTrayIcon");
  await(std::move(tick));
  EXPECT_FALSE(m.state().trayRendering);
  // The key describes what was actually drawn, not the settings of the moment. Had the new unit
  // been recorded here, the next tick would take the old picture for current and leave it up.
  EXPECT_EQ(m.state().lastTrayIconKey, std::optional<QString>("5.0|MB/s|false|16")) << "the held drawing was in bytes";
  // Another 5 MiB on top of the previous total, so only the unit differs from the last icon.
  rig.host.setInterfaces({{1, kEth, 10 * 1024 * 1024, 0}});
  rig.tick();  // same speed, now in bits: a fresh icon
  EXPECT_EQ(rig.host.count("setTrayIcon"), 3u);
  EXPECT_EQ(m.state().lastTrayIconKey, std::optional<QString>("42|Mbps|false|16"));
}

TEST(MeterTray, SendsTextIconAndMenuOnlyWhenTheyChange) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  EXPECT_EQ(rig.host.count("setTrayText"), 1u);
  const auto* text = rig.host.last("setTrayText");
  EXPECT_EQ(str(findKey(text->args, "tooltip")), "Velmora\n\u2193 0 KB/s   \u2191 0 KB/s");
  EXPECT_EQ(str(findKey(text->args, "label")), "\u2193 0 KB/s  \u2191 0 KB/s");
  EXPECT_EQ(str(findKey(text->args, "guide")), "\u2193 999 MB/s  \u2191 999 MB/s");
  // Nine ticks stay below the tenth, which is when the menu is compared, so this part covers the
  // text and the icon without a menu check.
  for (int i = 0; i < 9; ++i) rig.tick();  // nothing moves
  EXPECT_EQ(rig.host.count("setTrayText"), 1u);
  EXPECT_EQ(rig.host.count("setTrayIcon"), 1u);
  EXPECT_EQ(rig.host.count("setTrayMenu"), 1u);
  rig.tick();  // tick 10 compares the menu: unchanged
  EXPECT_EQ(rig.host.count("setTrayMenu"), 1u);

  // Upload-only mode with a download of 5 MB/s and no upload.
  EncodableValue cfg = EncodableMap{{"iconMode", "upload"}};
  await(m.handle("setConfig", cfg));
  // All the traffic is download, so a label and an icon that still show zero prove that the upload
  // alone is used.
  rig.host.setInterfaces({{1, kEth, 5 * 1024 * 1024, 0}});
  rig.tick();
  text = rig.host.last("setTrayText");
  EXPECT_EQ(str(findKey(text->args, "label")), "\u2191 0 KB/s");
  EXPECT_EQ(str(findKey(text->args, "guide")), "\u2193 999 MB/s");
  EXPECT_EQ(m.state().lastTrayIconKey, std::optional<QString>("0|KB/s|false|16")) << "the icon shows the upload";

  // Total mode: the icon shows the sum of both directions.
  EncodableValue total = EncodableMap{{"iconMode", "total"}};
  await(m.handle("setConfig", total));
  // Against the last reading of 5 MiB and 0, each direction moves 1 MiB in one second, and the sum
  // is the 2.0 MB/s in the key.
  rig.host.setInterfaces({{1, kEth, 6 * 1024 * 1024, 1024 * 1024}});
  rig.tick();
  EXPECT_EQ(m.state().lastTrayIconKey, std::optional<QString>("2.0|MB/s|false|16"));

  // The first mobile byte of the day adds the mobile item at the next menu check.
  const auto menuBefore = rig.host.count("setTrayMenu");
  // The mobile interface first appears with a count of zero, so the 700 bytes read later are
  // clearly traffic of this run.
  rig.host.setInterfaces({{1, kEth, 6 * 1024 * 1024, 1024 * 1024}, {2, kMobile, 0, 0}});
  while (m.state().ticks % 10 != 9) rig.tick();
  // The loop above stops at tick 19, so the mobile bytes arrive with tick 20, the next one that
  // compares the menu.
  rig.host.setInterfaces({{1, kEth, 6 * 1024 * 1024, 1024 * 1024}, {2, kMobile, 700, 0}});
  rig.tick();
  ASSERT_EQ(rig.host.count("setTrayMenu"), menuBefore + 1);
  const auto& items = *findKey(rig.host.last("setTrayMenu")->args, "items")->get<EncodableList>();
  std::vector<std::string> ids;
  // Separators carry no id; a dash stands in for them so that their places are checked too.
  for (const auto& it : items) ids.push_back(findKey(it, "id") ? str(findKey(it, "id")) : "-");
  EXPECT_EQ(ids, (std::vector<std::string>{"today", "wifi", "mobile", "-", "open", "login", "-", "quit"}));
  EXPECT_EQ(str(findKey(items[2], "label")), "Mobile: 700 B");
  // 6 MiB received and 1 MiB sent make up the 7.0 MB. The hyphen is the non-breaking one, U+2011,
  // so a plain hyphen would not match.
  EXPECT_EQ(str(findKey(items[1], "label")), "Wi\u2011Fi & Ethernet: 7.0 MB   \u2193 6.0 MB  \u2191 1.0 MB");
  // The usage lines only inform and are disabled. An item that can be clicked leaves the key out
  // instead of sending true.
  EXPECT_EQ(*findKey(items[0], "enabled"), EncodableValue(false));
  EXPECT_EQ(findKey(items[4], "enabled"), nullptr);
}

TEST(MeterTray, TaskbarMeterShownPutsTheAppIconInTheTray) {
  MeterRig rig;
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 40}, {"scale", 1.25}});
  rig.host.answerWith("appIcon", [](const MethodCall& c) {
    // Four bytes for each pixel of a square with the side asked for, here 25 x 25 x 4 = 2500
    // bytes.
    const int side = int(*findKey(c.arguments, "size")->asInteger());
    return EncodableValue(ByteList(size_t(side * side * 4), 0xFF));
  });
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  EXPECT_EQ(*findKey(rig.host.last("appIcon")->args, "size"), EncodableValue(25)) << "round(20 x 1.25)";
  ASSERT_TRUE(m.state().appIcon.has_value());
  EXPECT_EQ(*findKey(rig.host.last("setTaskbarMeter")->args, "visible"), EncodableValue(true));
  const auto* frame = rig.host.last("setTaskbarFrame");
  ASSERT_NE(frame, nullptr);
  // The width depends on the text drawn, so it is read from the call and used to check that the
  // buffer holds exactly four bytes per pixel.
  const int64_t w = *findKey(frame->args, "width")->asInteger();
  EXPECT_EQ(*findKey(frame->args, "height"), EncodableValue(40));
  EXPECT_EQ(findKey(frame->args, "rgba")->get<ByteList>()->size(), size_t(w * 40 * 4));

  QSignalSpy shown(&m, &DesktopMeter::taskbarShownChanged);
  // Reaches the meter as a call from the host and is handled on a later turn, so the test waits
  // for its effect.
  rig.host.send("taskbarShownChanged", EncodableMap{{"shown", true}});
  ASSERT_TRUE(runUntil([&] { return rig.host.count("setTrayAppIcon") == 1; }));
  EXPECT_TRUE(m.taskbarShown());
  EXPECT_EQ(shown.count(), 1);
  EXPECT_EQ(rig.logCount("Speed shown on the taskbar"), 1);
  const auto icons = rig.host.count("setTrayIcon");
  // The speed changes on purpose: with the same speed, the missing icon could be explained by the
  // cache.
  rig.host.setInterfaces({{1, kEth, 99'999, 0}});
  rig.tick();
  EXPECT_EQ(rig.host.count("setTrayIcon"), icons) << "no speed icon while the taskbar shows the speed";
  EXPECT_EQ(rig.host.count("setTrayAppIcon"), 1u);

  // Taskbar meter switched off in the settings: the speed icon comes back.
  EncodableValue cfg = EncodableMap{{"taskbarMeter", false}};
  await(m.handle("setConfig", cfg));
  // Switching the setting off is enough; no further report from the host is needed for the meter
  // to stop treating the speed as shown.
  EXPECT_FALSE(m.taskbarShown());
  EXPECT_EQ(rig.host.count("setTrayIcon"), icons + 1);
}

TEST(MeterTaskbar, MissingOrUnusableFactsKeepTheOldValues) {
  MeterRig rig;
  // Height and scale are missing altogether, so both keep their defaults while "supported" is
  // still taken.
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}});
  DesktopMeter& m = rig.make();
  EXPECT_TRUE(m.state().taskbarSupported);
  EXPECT_EQ(m.state().taskbarHeight, 48);
  EXPECT_DOUBLE_EQ(m.state().taskbarScale, 1.0);
  EXPECT_FALSE(m.state().appIcon.has_value()) << "no icon from the host (a null reply)";

  // Each fact is judged by itself: the height of 0 is dropped while the scale in the same reply is
  // used.
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 0}, {"scale", 2.0}});
  rig.host.send("taskbarChanged");
  ASSERT_TRUE(runUntil([&] { return m.state().taskbarScale == 2.0; }));
  EXPECT_EQ(m.state().taskbarHeight, 48);
  // The side of the icon is 20 times the scale, so a scale of 2.0 asks for 40.
  EXPECT_EQ(*findKey(rig.host.last("appIcon")->args, "size"), EncodableValue(40));

  rig.host.answer("taskbarInfo", EncodableMap{{"supported", false}, {"height", 72}, {"scale", -1.0}});
  // A theme change makes the meter read the taskbar facts again, just as taskbarChanged does.
  rig.host.send("themeChanged");
  ASSERT_TRUE(runUntil([&] { return m.state().taskbarHeight == 72; }));
  EXPECT_DOUBLE_EQ(m.state().taskbarScale, 2.0) << "a scale that is not above 0 is ignored";
  EXPECT_FALSE(m.state().taskbarSupported);
}

TEST(MeterHostCalls, MenuItemsLoginAndQuit) {
  MeterRig rig;
  // Plays the system's own setting: the set call writes it and the get call reads it, so the meter
  // sees a consistent answer after a change.
  bool login = false;
  rig.host.answerWith("getLaunchAtLogin", [&](const MethodCall&) { return EncodableValue(login); });
  rig.host.answerWith("setLaunchAtLogin", [&](const MethodCall& c) {
    login = *findKey(c.arguments, "enabled")->get<bool>();
    return EncodableValue(login);
  });
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  const size_t before = rig.host.calls.size();
  rig.host.send("menu", EncodableMap{{"id", "today"}});
  rig.host.send("menu");
  // Lets the queued calls be handled first. Without this the unchanged count would prove nothing.
  spin();
  EXPECT_EQ(rig.host.calls.size(), before) << "information items and a missing id do nothing";

  rig.host.send("menu", EncodableMap{{"id", "login"}});
  ASSERT_TRUE(runUntil([&] { return m.state().loginEnabled; }));
  // The second menu is sent right after the login change, without waiting for a tenth tick.
  ASSERT_TRUE(runUntil([&] { return rig.host.count("setTrayMenu") == 2; }));
  const auto& items = *findKey(rig.host.last("setTrayMenu")->args, "items")->get<EncodableList>();
  EXPECT_EQ(*findKey(items[4], "checked"), EncodableValue(true)) << "the check mark follows at once";

  rig.host.send("menu", EncodableMap{{"id", "open"}});
  ASSERT_TRUE(runUntil([&] { return rig.host.count("showWindow") == 1; }));

  // Closing hides while the meter is on; after quit, closing exits.
  EXPECT_FALSE(await(m.exitRequested()));
  EXPECT_EQ(rig.host.count("hideWindow"), 1u);
  rig.host.send("menu", EncodableMap{{"id", "quit"}});
  ASSERT_TRUE(runUntil([&] { return rig.host.count("quit") == 1; }));
  EXPECT_TRUE(m.state().quitting);
  EXPECT_EQ(rig.logCount("Quit from tray"), 1);
  // Once quitting is set, closing no longer hides the window, although the meter is still on and
  // the tray is there.
  EXPECT_TRUE(await(m.exitRequested()));
  EXPECT_EQ(rig.host.count("hideWindow"), 1u);
  // Handles what is still queued while `login` exists. The host's answers refer to it, and being
  // declared after the rig it is destroyed first.
  spin();
}

TEST(MeterHostCalls, WindowShownAndAboutToQuit) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  QSignalSpy spy(&m, &DesktopMeter::windowShownChanged);
  rig.host.send("windowShownChanged", EncodableMap{{"shown", false}});
  ASSERT_TRUE(runUntil([&] { return !m.windowShown(); }));
  rig.host.send("windowShownChanged", EncodableMap{{"shown", "yes"}});
  ASSERT_TRUE(runUntil([&] { return m.windowShown(); })) << "a value that is not a bool reads as shown";
  // One signal for each change, first to hidden and then back to shown.
  EXPECT_EQ(spy.count(), 2);

  rig.host.setInterfaces({{1, kEth, 1234, 0}});
  rig.tick();
  // A single tick does not reach the periodic save, so the file seen below can only come from
  // aboutToQuit.
  EXPECT_FALSE(QFile::exists(rig.usagePath()));
  rig.host.send("aboutToQuit");
  // Also waits for the store to be idle, so the rig is not taken down in the middle of a write.
  ASSERT_TRUE(runUntil([&] { return QFile::exists(rig.usagePath()) && !m.store().saving(); }));
}

TEST(MeterSamples, OneSamplePerGoodTickDeliveredOnALaterTurn) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}}, 1);
  DesktopMeter& m = rig.make();
  std::vector<LiveSample> got;
  QObject::connect(&m, &DesktopMeter::liveSample, [&](const LiveSample& s) { got.push_back(s); });
  rig.host.setInterfaces({{1, kEth, 2048, 1024}}, 1);
  // Two seconds pass, so 2048 and 1024 bytes become speeds of 1024 and 512. Dividing by a fixed
  // interval would double them.
  rig.tick(2.0);
  rig.host.fail("getInterfaces", "gone");
  rig.tick();
  // Gives a sample from the failed tick time to arrive, so that the count of one means it was
  // never published.
  spin();
  ASSERT_EQ(got.size(), 1u) << "a failed reading publishes nothing";
  EXPECT_DOUBLE_EQ(got[0].rx, 1024);
  EXPECT_DOUBLE_EQ(got[0].tx, 512);
  EXPECT_EQ(got[0].net, "ethernet");
  EXPECT_FALSE(got[0].hotspot);
}

TEST(MeterTimer, TheTimerTicksAndTheExitHookAnswersTheEngine) {
  MessengerPair pair{vlm::testing::qtPoster()};
  FakeHost host(pair.host());
  host.setInterfaces({{1, kEth, 0, 0}});
  // Declared before the meter, so the folder outlives it and any save it still makes.
  QTemporaryDir dir;
  AppContext::ExitRequestHandler hook;
  DesktopMeter::Options o;
  o.tickInterval = std::chrono::milliseconds(10);
  // The meter hands its exit handler out during construction. Keeping it lets the test ask the
  // question the engine would ask when the window is closed.
  o.installExitHook = [&](AppContext::ExitRequestHandler h) { hook = std::move(h); };
  DesktopMeter m(pair.app(), std::make_unique<DesktopUsageStore>(dir.filePath("usage.json")), o);
  await(m.start());
  ASSERT_TRUE(runUntil([&] { return m.state().ticks >= 3; })) << "the periodic timer drives the ticks";
  ASSERT_TRUE(hook);
  // Empty means not answered yet, which differs from an answer of false. The handler replies
  // through its callback later, so the test has to wait for it.
  std::optional<bool> decided;
  hook([&](bool exit) { decided = exit; });
  ASSERT_TRUE(runUntil([&] { return decided.has_value(); }));
  EXPECT_FALSE(*decided) << "meter on with a tray: the window hides";
  EXPECT_EQ(host.count("hideWindow"), 1u);
  await(m.handle("stopMeter"));
  decided.reset();
  hook([&](bool exit) { decided = exit; });
  ASSERT_TRUE(runUntil([&] { return decided.has_value(); }));
  EXPECT_TRUE(*decided) << "meter off: closing exits";
  // The timer keeps ticking, so the test waits for a moment with no tick and no save under way
  // before the meter, host and folder are destroyed.
  ASSERT_TRUE(runUntil([&] { return !m.state().busy && !m.store().saving(); }));
}

TEST(MeterLogTest, KeepsTheLast300LinesWithTheirTime) {
  MeterLog log;
  const QDateTime at(QDate(2026, 3, 7), QTime(9, 5, 1));
  for (int i = 1; i <= 301; ++i) log.add(QStringLiteral("line %1").arg(i), at);
  ASSERT_EQ(log.lines().size(), 300u);
  EXPECT_EQ(log.lines().front(), "03-07 09:05:01 line 2");
  EXPECT_EQ(log.lines().back(), "03-07 09:05:01 line 301");
  MeterLog two;
  two.add("a\nb", at);
  two.add("c", at);
  // A line break inside an entry is kept as it is: two entries, but three lines of text.
  EXPECT_EQ(two.joined(), "03-07 09:05:01 a\nb\n03-07 09:05:01 c");
  EXPECT_EQ(MeterLog().joined(), "");
}

}  // namespace

namespace {

// The scripted host's app icon: a square of the asked size.
void serveAppIcon(FakeHost& host) {
  host.answerWith("appIcon", [](const MethodCall& c) {
    const int side = int(*findKey(c.arguments, "size")->asInteger());
    return EncodableValue(ByteList(size_t(side * side * 4), 0xFF));
  });
}

// Holds every usage write until release: a slow disk.
struct HeldWriter {
  // Shared with every writer made from this object, because the write runs on another thread and
  // may outlast the statement that started it. Atomic, since the test thread sets it while the
  // writer polls.
  std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);
  // Counts writes that have begun. A test waits for 1 before it adds traffic, so that the traffic
  // surely misses the bytes already handed to that write.
  std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
  // The store gets a function with its own copies of the two pointers. After release it performs
  // the real atomic save, so the file's contents can be checked as usual.
  DesktopUsageStore::Writer writer() const {
    return [open = open, started = started](const QString& path, const QByteArray& bytes) {
      ++*started;
      while (!*open) QThread::msleep(2);
      saveFileAtomically(path, bytes);
    };
  }
};

// Says "<missing>" for a file that cannot be opened, so a save that never happened is told apart
// from one that wrote nothing.
QByteArray fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// A failed send keeps the old key, so the next update sends the picture again.
TEST(MeterTray, AFailedIconOrFrameSendIsLoggedAndRetriedOnTheNextTick) {
  MeterRig rig;
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 40}, {"scale", 1.0}});
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  rig.host.fail("setTrayIcon", "icon gone");
  rig.host.fail("setTaskbarFrame", "frame gone");
  DesktopMeter& m = rig.make();
  EXPECT_EQ(rig.logCount("Tray icon failed: icon gone"), 1);
  EXPECT_EQ(rig.logCount("Taskbar meter failed: frame gone"), 1);
  // An empty key means nothing has been shown yet. Storing the key before the host accepted the
  // picture would make the next tick skip it.
  EXPECT_FALSE(m.state().lastTrayIconKey.has_value());
  EXPECT_FALSE(m.state().lastTaskbarKey.has_value());
  EXPECT_EQ(rig.logCount("setTrayIcon failed"), 0) << "reported once, by the drawing step";

  rig.tick();  // nothing moved, yet both are sent again
  EXPECT_EQ(rig.host.count("setTrayIcon"), 2u);
  EXPECT_EQ(rig.host.count("setTaskbarFrame"), 2u);
  // One line for each failed attempt: the start and this tick.
  EXPECT_EQ(rig.logCount("Tray icon failed: icon gone"), 2);

  rig.host.answer("setTrayIcon", EncodableValue());
  rig.host.answer("setTaskbarFrame", EncodableValue());
  // The first of these ticks sends the third picture and stores its key; the second finds the key
  // unchanged and sends nothing.
  rig.tick();
  rig.tick();
  EXPECT_EQ(rig.host.count("setTrayIcon"), 3u) << "once it went through, an unchanged icon is not resent";
  EXPECT_EQ(rig.host.count("setTaskbarFrame"), 3u);
  EXPECT_EQ(m.state().lastTrayIconKey, std::optional<QString>("0|KB/s|false|16"));
}

// The host ends the process when "aboutToQuit" is answered: the answer must wait for the save,
// also when it queues behind a periodic save that is still writing.
TEST(MeterHostCalls, AboutToQuitIsAnsweredOnlyOnceUsageIsOnDisk) {
  MeterRig rig;
  HeldWriter held;
  // Set before make(), which builds the store that uses it.
  rig.writer = held.writer();
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  rig.host.setInterfaces({{1, kEth, 1000, 0}});
  rig.tick();
  auto periodic = m.flush();  // stands for the 30th tick's save
  ASSERT_TRUE(runUntil([&] { return *held.started == 1; }));
  // The held write already carries 1000 bytes. The 2000 more counted now can reach the disk only
  // through a second save.
  rig.host.setInterfaces({{1, kEth, 3000, 0}});
  rig.tick();  // counted while the first write is held

  bool answered = false;
  rig.host.send("aboutToQuit", {}, [&](MethodResponse) { answered = true; });
  // Here the wait is expected to run out: 300 ms without an answer while the disk is held.
  EXPECT_FALSE(runUntil([&] { return answered; }, 300)) << "answered before the save";
  *held.open = true;
  ASSERT_TRUE(runUntil([&] { return answered; }));
  // 3000 and not 1000: the answer came after the save queued behind the held one, not after the
  // held one itself.
  EXPECT_EQ(fileText(rig.usagePath()), R"({"2026-03-07":[3000,0,0,0]})") << "on disk when the answer came";
  // The periodic save's task is finished before the rig it works on goes away.
  await(std::move(periodic));
}

// When the host stops waiting and ends the loop, the end of the process still saves.
TEST(MeterHostCalls, TheEndOfTheEventLoopSavesWhatAWriteInFlightMissed) {
  MeterRig rig;
  HeldWriter held;
  rig.writer = held.writer();
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  rig.host.setInterfaces({{1, kEth, 1000, 0}});
  rig.tick();
  auto periodic = m.flush();
  ASSERT_TRUE(runUntil([&] { return *held.started == 1; }));
  rig.host.setInterfaces({{1, kEth, 2500, 0}});
  rig.tick();
  // The signal below is delivered directly, so this thread stays inside the final save until the
  // held write is let go. Only another thread can release it; without one, neither side would ever
  // move on. The pointer is copied so that the flag stays valid for that thread.
  std::thread disk([open = held.open] {
    QThread::msleep(150);
    *open = true;
  });
  // What QCoreApplication::exec does on its way out.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  disk.join();
  // Includes the 1500 bytes counted after the first write had begun, though no event loop was left
  // to finish a queued save.
  EXPECT_EQ(fileText(rig.usagePath()), R"({"2026-03-07":[2500,0,0,0]})");
  await(std::move(periodic));
}

TEST(MeterHostCalls, AnExitRequestSavesUsageBeforeItAnswers) {
  MeterRig rig;
  HeldWriter held;
  rig.writer = held.writer();
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  // With the meter off, the request is answered with exit and not by hiding the window, which is
  // the case where unsaved bytes would be lost.
  DesktopMeter::Config off;
  off.enabled = false;  // closing exits
  DesktopMeter& m = rig.make(off);
  rig.host.setInterfaces({{1, kEth, 4096, 8}});
  rig.tick();
  auto exit = m.exitRequested();
  // The save has begun but cannot finish, so the request is still open at this point.
  ASSERT_TRUE(runUntil([&] { return *held.started == 1; })) << "the exit request saves";
  *held.open = true;
  EXPECT_TRUE(await(std::move(exit)));
  EXPECT_EQ(fileText(rig.usagePath()), R"({"2026-03-07":[4096,8,0,0]})");
}

TEST(MeterTick, CountsAreNeverNegative) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}, {2, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  // A reading the host cannot have taken fails as a whole: nothing booked, no sample.
  auto huge = FakeHost::interfaces({{1, kEth, 0, 0}, {2, kEth, 0, 0}}, 1);
  (*(*huge.get<EncodableMap>())[EncodableValue("rows")].get<EncodableList>())[0] = EncodableMap{
      {"luid", int64_t(1)}, {"type", int32_t(kEth)}, {"hardware", true}, {"up", true}, {"rx", 1e20}, {"tx", 0.0}};
  // 1e20 is above the largest int64_t, about 9.2e18. The second row is fine, yet the whole reading
  // is dropped, so the counts are not taken from half a reading.
  rig.host.answer("getInterfaces", huge);
  rig.tick();
  EXPECT_EQ(m.store().day("2026-03-07").total(), 0);
  EXPECT_GE(m.state().down, 0);
  EXPECT_EQ(rig.logCount("Counter read failed"), 1);

  // Two interfaces that each moved almost 2^63 bytes: the sums stop at the largest count.
  rig.host.setInterfaces({{1, kEth, INT64_MAX - 10, 0}, {2, kEth, INT64_MAX - 10, 0}});
  // Adding INT64_MAX - 10 twice would overflow a signed integer, which C++ leaves undefined, so
  // the sum has to be capped before it is booked and before the speed is worked out.
  rig.tick(2.0);
  EXPECT_EQ(m.store().day("2026-03-07").wifiRx, INT64_MAX);
  EXPECT_GT(m.state().down, 0);
  // Each interface moves 10 bytes more. The day already holds the largest value and must stay
  // there instead of wrapping to a negative number.
  rig.host.setInterfaces({{1, kEth, INT64_MAX, 0}, {2, kEth, INT64_MAX, 0}});
  rig.tick();
  EXPECT_EQ(m.store().day("2026-03-07").wifiRx, INT64_MAX) << "adding to the largest count keeps it";
}

TEST(MeterTray, AMobileInterfaceWithoutTrafficShowsTheMobileItem) {
  MeterRig rig;
  // The menu item depends on the interface being there and not on bytes counted, so it is present
  // in the menu sent at start.
  rig.host.setInterfaces({{1, kEth, 0, 0}, {2, kMobile, 0, 0}});
  rig.make();
  const auto& items = *findKey(rig.host.last("setTrayMenu")->args, "items")->get<EncodableList>();
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(str(findKey(items[2], "id")), "mobile");
  EXPECT_EQ(str(findKey(items[2], "label")), "Mobile: 0 B");
}

// taskbarShown follows the host's word only while the meter is on, wanted and supported.
TEST(MeterTaskbar, ShownOnlyWhileEnabledWantedAndSupported) {
  struct Case {
    const char* name;
    bool enabled, wanted, supported, shown;
  };
  // One case with all three conditions met, then three that each take away exactly one, so every
  // condition is shown to matter by itself.
  const Case cases[] = {{"all", true, true, true, true},
                        {"meter off", false, true, true, false},
                        {"not wanted", true, false, true, false},
                        {"not supported", true, true, false, false}};
  for (const Case& c : cases) {
    MeterRig rig;
    rig.host.answer("taskbarInfo", EncodableMap{{"supported", c.supported}, {"height", 40}, {"scale", 1.0}});
    DesktopMeter::Config config;
    config.enabled = c.enabled;
    config.taskbarMeter = c.wanted;
    DesktopMeter& m = rig.make(config);
    rig.host.send("taskbarShownChanged", EncodableMap{{"shown", true}});
    // The line is logged in all four cases, which makes it the sign that the call was handled.
    // Waiting for taskbarShown would not work where it is expected to stay false.
    ASSERT_TRUE(runUntil([&] { return rig.logCount("Speed shown on the taskbar") == 1; })) << c.name;
    spin();
    EXPECT_EQ(m.taskbarShown(), c.shown) << c.name;
  }
}

TEST(MeterTaskbar, TheAppIconIsFetchedAgainOnlyWhenTheScaleChanges) {
  MeterRig rig;
  serveAppIcon(rig.host);
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 40}, {"scale", 1.0}});
  DesktopMeter& m = rig.make();
  ASSERT_EQ(rig.host.count("appIcon"), 1u);
  ASSERT_TRUE(m.state().appIcon.has_value());
  // Only the height changes. The icon's size depends on the scale alone, so the one already held
  // still fits.
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 44}, {"scale", 1.0}});
  rig.host.send("taskbarChanged");
  ASSERT_TRUE(runUntil([&] { return m.state().taskbarHeight == 44; }));
  EXPECT_EQ(rig.host.count("appIcon"), 1u) << "same scale: the icon is kept";
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 44}, {"scale", 1.5}});
  rig.host.send("taskbarChanged");
  ASSERT_TRUE(runUntil([&] { return rig.host.count("appIcon") == 2; }));
  EXPECT_EQ(*findKey(rig.host.last("appIcon")->args, "size"), EncodableValue(30));
  // The host records the request before the meter has stored the reply, so the new icon needs a
  // wait of its own. Its side is 20 x 1.5 = 30.
  ASSERT_TRUE(runUntil([&] { return m.state().appIcon && m.state().appIcon->width() == 30; }));
}

TEST(MeterSwitch, SwitchingBackOnResendsEverythingThatWasSentBefore) {
  MeterRig rig;
  rig.host.answer("taskbarInfo", EncodableMap{{"supported", true}, {"height", 40}, {"scale", 1.0}});
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  for (const char* method : {"setTrayText", "setTrayIcon", "setTaskbarFrame", "setTrayMenu"})
    ASSERT_EQ(rig.host.count(method), 1u) << method;
  // Neither switch may draw more than needed: the totals of 2 below mean that stopping sent none
  // of these and starting sent one of each.
  await(m.handle("stopMeter"));
  await(m.handle("startMeter"));
  // Nothing changed while it was off, yet the host (which dropped the tray) gets it all again.
  for (const char* method : {"setTrayText", "setTrayIcon", "setTaskbarFrame", "setTrayMenu"})
    EXPECT_EQ(rig.host.count(method), 2u) << method;
}

// Waiting for the disk is not waiting for the host: the ticks after a saving tick still count.
TEST(MeterTick, ASlowPeriodicSaveDoesNotStopTheCounting) {
  MeterRig rig;
  HeldWriter held;
  rig.writer = held.writer();
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  // Stops one tick short of the periodic save, so the next tick, started by hand, is the one that
  // saves.
  for (int i = 1; i <= 29; ++i) rig.tick();
  rig.host.setInterfaces({{1, kEth, 100, 0}});
  rig.advance(1);
  auto saving = m.tick();  // the 30th tick: its save is held
  ASSERT_TRUE(runUntil([&] { return *held.started == 1; }));
  rig.host.setInterfaces({{1, kEth, 700, 0}});
  // Runs to its end while the 30th tick is still waiting for the disk, so the busy flag must have
  // been cleared before that save was awaited.
  rig.tick();
  EXPECT_EQ(m.state().ticks, 31);
  EXPECT_EQ(m.store().day("2026-03-07").wifiRx, 700) << "counted while the disk was busy";
  // 700 minus the 100 read by the 30th tick, over one second.
  EXPECT_DOUBLE_EQ(m.state().down, 600);
  *held.open = true;
  await(std::move(saving));
  // The store may still be writing after the tick is done; the folder must not be removed before
  // it is idle.
  ASSERT_TRUE(runUntil([&] { return !m.store().saving(); }));
}
