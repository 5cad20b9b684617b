// The tray and taskbar renderer on its own: a state, a host caller on a scripted host and
// today's usage, no meter around them.
#include <gtest/gtest.h>

#include "desktop/host_caller.h"
#include "desktop/tray_renderer.h"
#include "fake_host.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::await;
using vlm::testing::FakeHost;
using vlm::testing::qtPoster;

namespace {

// Drives the tray renderer directly and checks which calls reach the host and with what arguments.
// A test fills in the state and today's usage by hand, awaits an update, then asks the scripted
// host how often a call arrived and what the last one carried. The renderer also writes into the
// same state, leaving the keys of what it last sent and whether the tray shows the app icon. Those
// marks carry over from one update to the next, so the order of updates inside a test is part of
// what is checked.
std::string str(const EncodableValue* v) { return v && v->is<std::string>() ? *v->get<std::string>() : "<none>"; }

// Members are built in the order they are declared, and that order matters: the host and the
// caller need the pair, and the renderer needs the state and the caller. The usage lambda captures
// this, so a test may change today at any moment and the next call reads the new figures. The
// caller's clock stands still at one fixed time.
struct TrayRig {
  MessengerPair pair{qtPoster()};
  FakeHost host{pair.host()};
  HostCaller caller{pair.app(), [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1)); }};
  MeterState state;
  DailyUsage today;
  TrayRenderer tray{state, caller, [this] { return today; }};

  int logCount(const QString& text) const {
    // Counts log lines, not occurrences: a line that holds the text twice still adds one.
    int n = 0;
    for (const QString& l : caller.log().lines()) n += l.contains(text);
    return n;
  }
};

struct TextCase {
  const char* mode;
  bool bits;
  double down, up;
  const char* label;
};

TEST(TrayRenderer, TrayTextFollowsTheIconModeAndUnit) {
  // Byte rates step by 1024, so 2 * 1024 * 1024 reads 2.0 MB/s and 512 reads 0.5 KB/s. Bit rates
  // step by 1000: 12'500'000 bytes are 100'000'000 bits, hence 100 Mbps. An unknown mode gives the
  // same two-part text as "total".
  const TextCase cases[] = {
      {"total", false, 2 * 1024 * 1024, 512, "\u2193 2.0 MB/s  \u2191 0.5 KB/s"},
      {"download", false, 2 * 1024 * 1024, 512, "\u2193 2.0 MB/s"},
      {"upload", false, 2 * 1024 * 1024, 512, "\u2191 0.5 KB/s"},
      {"total", true, 12'500'000, 0, "\u2193 100 Mbps  \u2191 0 Kbps"},
      {"something else", false, 0, 0, "\u2193 0 KB/s  \u2191 0 KB/s"},
  };
  for (const TextCase& c : cases) {
    TrayRig rig;
    rig.state.iconMode = QString::fromLatin1(c.mode);
    rig.state.unitBits = c.bits;
    rig.state.down = c.down;
    rig.state.up = c.up;
    EXPECT_EQ(rig.tray.trayText(), QString(c.label)) << c.mode << (c.bits ? " in bits" : "");
  }
}

TEST(TrayRenderer, SendsTextAndIconOnceUntilTheyChange) {
  TrayRig rig;
  rig.state.down = 3 * 1024 * 1024;
  await(rig.tray.updateTray());
  ASSERT_EQ(rig.host.count("setTrayText"), 1u);
  const auto* text = rig.host.last("setTrayText");
  // The tooltip puts three spaces between the two speeds, the label two, so the strings cannot
  // share one constant.
  EXPECT_EQ(str(findKey(text->args, "tooltip")), "Velmora\n\u2193 3.0 MB/s   \u2191 0 KB/s");
  EXPECT_EQ(str(findKey(text->args, "label")), "\u2193 3.0 MB/s  \u2191 0 KB/s");
  ASSERT_EQ(rig.host.count("setTrayIcon"), 1u);
  const auto* icon = rig.host.last("setTrayIcon");
  EXPECT_EQ(*findKey(icon->args, "size"), EncodableValue(16));
  // Four bytes for each pixel of a 16 by 16 icon, 1024 in all.
  EXPECT_EQ(findKey(icon->args, "rgba")->get<ByteList>()->size(), size_t(16 * 16 * 4));
  EXPECT_EQ(rig.state.lastTrayIconKey, std::optional<QString>("3.0|MB/s|false|16"));
  EXPECT_EQ(rig.host.count("setTaskbarFrame"), 0u) << "no taskbar meter without taskbar support";

  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTrayText"), 1u);
  EXPECT_EQ(rig.host.count("setTrayIcon"), 1u);

  rig.state.lightTaskbar = true;  // same text, another icon
  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTrayText"), 1u);
  EXPECT_EQ(rig.host.count("setTrayIcon"), 2u);
}

TEST(TrayRenderer, TheTaskbarMeterIsDrawnWhileWantedAndSupportedAndFailuresAreRetried) {
  TrayRig rig;
  rig.state.taskbarSupported = true;
  rig.state.taskbarHeight = 40;
  rig.host.fail("setTaskbarFrame", "no window");
  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTaskbarFrame"), 1u);
  // A key kept after a failure would make the next update take the frame for one already sent and
  // skip it.
  EXPECT_FALSE(rig.state.lastTaskbarKey.has_value()) << "a failed send keeps no key";
  EXPECT_FALSE(rig.state.taskbarRendering);
  EXPECT_EQ(rig.logCount("Taskbar meter failed: no window"), 1);

  rig.host.answer("setTaskbarFrame", EncodableValue());
  await(rig.tray.updateTray());
  ASSERT_EQ(rig.host.count("setTaskbarFrame"), 2u) << "sent again";
  const auto* frame = rig.host.last("setTaskbarFrame");
  EXPECT_EQ(*findKey(frame->args, "height"), EncodableValue(40));
  EXPECT_TRUE(rig.state.lastTaskbarKey.has_value());
  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTaskbarFrame"), 2u) << "unchanged: not sent";

  rig.state.taskbarMeter = false;
  // With the key gone, an unchanged picture can no longer explain a missing send, so the count
  // below depends on the switch alone.
  rig.state.lastTaskbarKey.reset();
  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTaskbarFrame"), 2u) << "switched off: not drawn";
}

TEST(TrayRenderer, WhileTheTaskbarShowsTheSpeedTheTrayShowsTheAppIcon) {
  TrayRig rig;
  // Two updates follow but only one app icon is expected, since the renderer remembers in the
  // state that the icon is already there.
  rig.state.taskbarShown = true;
  await(rig.tray.updateTray());
  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTrayAppIcon"), 1u);
  EXPECT_EQ(rig.host.count("setTrayIcon"), 0u);
  EXPECT_TRUE(rig.state.trayShowsAppIcon);

  rig.state.taskbarShown = false;
  await(rig.tray.updateTray());
  EXPECT_EQ(rig.host.count("setTrayIcon"), 1u) << "the speed comes back";
  EXPECT_FALSE(rig.state.trayShowsAppIcon);
}

// Turns a menu into a list that is easy to compare: an item without an id, such as a separator,
// becomes "-".
std::vector<std::string> ids(const EncodableList& items) {
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(findKey(it, "id") ? str(findKey(it, "id")) : "-");
  return out;
}

TEST(TrayRenderer, TheMenuShowsTodayAndIsSentOnlyWhenItChanges) {
  TrayRig rig;
  rig.today.wifiRx = 6 * 1024 * 1024;
  rig.today.wifiTx = 1024 * 1024;
  rig.state.loginEnabled = true;
  EncodableList items = rig.tray.menuItems();
  EXPECT_EQ(ids(items), (std::vector<std::string>{"today", "wifi", "-", "open", "login", "-", "quit"}));
  // Received and sent are added up, 6 MB and 1 MB here, and the second line repeats the sum with
  // its two parts.
  EXPECT_EQ(str(findKey(items[0], "label")), "Today: 7.0 MB");
  EXPECT_EQ(str(findKey(items[1], "label")), "Wi\u2011Fi & Ethernet: 7.0 MB   \u2193 6.0 MB  \u2191 1.0 MB");
  EXPECT_EQ(*findKey(items[4], "checked"), EncodableValue(true));

  // A mobile link in the last reading shows the mobile line even before its first byte.
  rig.state.prev.insert("9", IfCounters{"9", LinkKind::mobile, 0, 0});
  items = rig.tray.menuItems();
  EXPECT_EQ(ids(items), (std::vector<std::string>{"today", "wifi", "mobile", "-", "open", "login", "-", "quit"}));
  EXPECT_EQ(str(findKey(items[2], "label")), "Mobile: 0 B");

  await(rig.tray.updateMenu());
  await(rig.tray.updateMenu());
  EXPECT_EQ(rig.host.count("setTrayMenu"), 1u);
  // Usage is read again at each update, so 700 bytes change the label of the mobile line and with
  // it the menu, which is then sent a second time.
  rig.today.mobileRx = 700;
  await(rig.tray.updateMenu());
  ASSERT_EQ(rig.host.count("setTrayMenu"), 2u);
  const auto& sent = *findKey(rig.host.last("setTrayMenu")->args, "items")->get<EncodableList>();
  EXPECT_EQ(str(findKey(sent[2], "label")), "Mobile: 700 B");
}

}  // namespace
