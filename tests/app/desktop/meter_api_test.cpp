// The meter API and the host's calls into the app on their own: a state, a host caller on a
// scripted host, a usage store in a temporary folder and hooks that record what the API
// asked of its owner.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "desktop/host_caller.h"
#include "desktop/meter_api.h"
#include "desktop/tray_renderer.h"
#include "fake_host.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::await;
using vlm::testing::FakeHost;
using vlm::testing::qtPoster;

namespace {

// Member order is part of the rig: members are built top to bottom, and each takes references to
// ones above it. The host and caller need the pair, the tray needs the state, caller and store,
// and the API comes last because it needs them all plus the hooks that write into the recording
// fields.
struct ApiRig {
  QTemporaryDir dir;
  MessengerPair pair{qtPoster()};
  FakeHost host{pair.host()};
  HostCaller caller{pair.app(), [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1)); }};
  MeterState state;
  DesktopUsageStore store{dir.filePath(QStringLiteral("usage.json"))};
  // The day is looked up when the tray asks, not when the rig is built, so usage a test adds later
  // is seen. The key matches the one todayKey returns below.
  TrayRenderer tray{state, caller, [this] { return store.day(QStringLiteral("2026-03-07")); }};
  // What the API asked of its owner, in order, with the host calls made until then.
  std::vector<std::string> asked;
  // Runs parallel to `asked`: entry i is the number of host calls already recorded when asked[i]
  // ran. Hooks and host calls are kept in separate lists, and this number is what lets a test
  // order one against the other.
  std::vector<size_t> hostCallsWhenAsked;
  // Empty until the hook fires, so a test can tell a hook that was not called from one called with
  // false.
  std::optional<bool> windowShown, taskbarShown;
  MeterApi api{state, caller, store, tray, dir.filePath(QStringLiteral("share")), hooks()};

  // The returned lambda is itself a coroutine. Its captures live in the closure stored in the
  // hook, not in the coroutine frame, so the hook must outlive any task it starts.
  MeterApi::Step step(const char* name) {
    return [this, name]() -> QCoro::Task<> {
      asked.push_back(name);
      hostCallsWhenAsked.push_back(host.calls.size());
      co_return;
    };
  }
  MeterApi::Hooks hooks() {
    MeterApi::Hooks h;
    h.applyEnabled = step("applyEnabled");
    h.applyTaskbar = step("applyTaskbar");
    h.readTaskbar = step("readTaskbar");
    h.flush = step("flush");
    h.todayKey = [] { return QStringLiteral("2026-03-07"); };
    h.setWindowShown = [this](bool v) { windowShown = v; };
    h.setTaskbarShown = [this](bool v) { taskbarShown = v; };
    return h;
  }
  // An exception from the API comes back out of await, which the EXPECT_THROW checks on bad
  // arguments rely on.
  EncodableValue handle(const std::string& method, EncodableValue args = {}) { return await(api.handle(method, args)); }
  // Matches by substring, so callers need not spell out the time stamp in front of each line.
  int logCount(const QString& text) const {
    int n = 0;
    for (const QString& l : caller.log().lines()) n += l.contains(text);
    return n;
  }
};

TEST(MeterApi, TheMeterSwitchSetsTheFlagThenAsksTheOwner) {
  ApiRig rig;
  // The state starts with the meter on, so stopping first makes both calls change the flag.
  EXPECT_EQ(rig.handle("stopMeter"), EncodableValue(true));
  EXPECT_FALSE(rig.state.enabled);
  EXPECT_EQ(rig.handle("startMeter"), EncodableValue(true));
  EXPECT_TRUE(rig.state.enabled);
  // The hook takes no argument and is the same for both switches. The owner can learn the
  // direction only from state.enabled, so the flag has to be set before the hook runs.
  EXPECT_EQ(rig.asked, (std::vector<std::string>{"applyEnabled", "applyEnabled"}));
  EXPECT_TRUE(rig.handle("noSuchMethod").isNull());
}

TEST(MeterApi, SetConfigTakesWellTypedKeysAndRedrawsTheTray) {
  ApiRig rig;
  // Three keys with usable types and one without, in the same map: the bad one must not stop the
  // others from being taken. The accent needs 33 bits, and cutting it to 32 drops the leading 1.
  EncodableValue cfg = EncodableMap{
      {"unitBits", true}, {"iconMode", "upload"}, {"accent", int64_t(0x1FF00FF00)}, {"taskbarMeter", "yes"}};
  EXPECT_EQ(rig.handle("setConfig", cfg), EncodableValue(true));
  EXPECT_TRUE(rig.state.unitBits);
  EXPECT_EQ(rig.state.iconMode, "upload");
  EXPECT_EQ(rig.state.accent, 0xFF00FF00u) << "the low 32 bits";
  EXPECT_TRUE(rig.state.taskbarMeter) << "a text is not a switch";
  EXPECT_TRUE(rig.asked.empty()) << "the taskbar meter did not change";
  ASSERT_EQ(rig.host.count("setTrayText"), 1u);
  EXPECT_EQ(*findKey(rig.host.last("setTrayText")->args, "label"), EncodableValue("\u2191 0 Kbps"));

  EncodableValue off = EncodableMap{{"taskbarMeter", false}};
  // The label is the same as before, upload in bits at zero speed, so a plain comparison with the
  // last text sent would have skipped it.
  rig.handle("setConfig", off);
  EXPECT_FALSE(rig.state.taskbarMeter);
  EXPECT_EQ(rig.asked, (std::vector<std::string>{"applyTaskbar"}));
  EXPECT_EQ(rig.host.count("setTrayText"), 2u) << "the caches were dropped: sent again";

  // Set on the state directly rather than through stopMeter, so only the drawing check inside
  // setConfig is exercised.
  rig.state.enabled = false;
  rig.handle("setConfig", off);
  EXPECT_EQ(rig.host.count("setTrayText"), 2u) << "meter off: nothing drawn";
}

TEST(MeterApi, UsageIsReadFromTheStoreAndClearingSavesAndDropsTheMenu) {
  ApiRig rig;
  rig.store.add(QStringLiteral("2026-03-06"), 1, 2, 3, 4);
  // This is the day todayKey names, and 10 + 20 + 30 + 40 gives the total of 100 expected from
  // getToday.
  rig.store.add(QStringLiteral("2026-03-07"), 10, 20, 30, 40);
  const EncodableValue today = rig.handle("getToday");
  EXPECT_EQ(DailyUsage::fromMap(today).total(), 100);
  // Both ends of a range are included, so equal ends select exactly one day.
  EncodableValue range = EncodableMap{{"from", "2026-03-06"}, {"to", "2026-03-06"}};
  const EncodableValue days = rig.handle("getUsage", range);
  ASSERT_EQ(days.get<EncodableList>()->size(), 1u);
  EXPECT_EQ(DailyUsage::fromMap(days.get<EncodableList>()->front()).day, "2026-03-06");
  // A value of the wrong type is an error for the caller, not treated like a missing argument.
  EncodableValue badRange = EncodableMap{{"from", int64_t(5)}};
  EXPECT_THROW(rig.handle("getUsage", badRange), std::invalid_argument);

  // Seeded with an empty list, which still counts as a value, so the reset to no value at the end
  // is visible.
  rig.state.lastMenu = EncodableList{};
  EXPECT_EQ(rig.handle("clearUsage"), EncodableValue(true));
  EXPECT_EQ(rig.store.dayCount(), 0u);
  EXPECT_EQ(rig.asked, (std::vector<std::string>{"flush"}));
  EXPECT_FALSE(rig.state.lastMenu.has_value());
}

TEST(MeterApi, QuitFromTheTrayMenuLogsSavesAndOnlyThenTellsTheHost) {
  ApiRig rig;
  await(rig.api.onHostCall(MethodCall{"menu", EncodableMap{{"id", "quit"}}}));
  ASSERT_EQ(rig.host.count("quit"), 1u);
  EXPECT_TRUE(rig.state.quitting);
  EXPECT_EQ(rig.logCount("Quit from tray"), 1);
  ASSERT_EQ(rig.asked, (std::vector<std::string>{"flush"}));
  const auto& methods = rig.host.methods();
  // Position of the quit call in the host's list. If quit stood at index 2 and the save came after
  // it, at least 3 calls would have been recorded by then, and 3 <= 2 fails. The checks above make
  // sure that both entries exist.
  const size_t quitAt = size_t(std::find(methods.begin(), methods.end(), "quit") - methods.begin());
  EXPECT_LE(rig.hostCallsWhenAsked[0], quitAt) << "saved before the host was told";
}

TEST(MeterApi, HostCallsReachTheOwnerAndTheTray) {
  ApiRig rig;
  await(rig.api.onHostCall(MethodCall{"windowShownChanged", EncodableMap{{"shown", false}}}));
  EXPECT_EQ(rig.windowShown, std::optional<bool>(false));
  await(rig.api.onHostCall(MethodCall{"windowShownChanged", EncodableValue()}));
  EXPECT_EQ(rig.windowShown, std::optional<bool>(true)) << "no flag: shown";

  // Shown on the taskbar counts only while the meter is on, wanted and supported.
  await(rig.api.onHostCall(MethodCall{"taskbarShownChanged", EncodableMap{{"shown", true}}}));
  // The host said shown, but the hook gets the combined answer. The log line is written either
  // way.
  EXPECT_EQ(rig.taskbarShown, std::optional<bool>(false)) << "not supported";
  EXPECT_EQ(rig.logCount("Speed shown on the taskbar"), 1);
  rig.state.taskbarSupported = true;
  await(rig.api.onHostCall(MethodCall{"taskbarShownChanged", EncodableMap{{"shown", true}}}));
  EXPECT_EQ(rig.taskbarShown, std::optional<bool>(true));

  rig.host.answer("isLightTaskbar", true);
  rig.host.answer("trayIconSize", 24);
  // A made-up key from an earlier drawing; the theme change has to replace or drop it.
  rig.state.lastTrayIconKey = QStringLiteral("old");
  await(rig.api.onHostCall(MethodCall{"themeChanged", EncodableValue()}));
  EXPECT_TRUE(rig.state.lightTaskbar);
  EXPECT_EQ(rig.state.trayIconSize, 24);
  EXPECT_EQ(rig.asked, (std::vector<std::string>{"readTaskbar"}));
  EXPECT_NE(rig.state.lastTrayIconKey, std::optional<QString>("old")) << "redrawn for the new theme";
}

TEST(MeterApi, LaunchAtLoginReadsBackWhatHoldsAndLogsAFailure) {
  ApiRig rig;
  rig.host.fail("setLaunchAtLogin", "policy");
  // A refusal by the host does not throw: the caller gets the state that holds, and the reason
  // goes to the log.
  EXPECT_FALSE(await(rig.api.setLaunchAtLogin(true)));
  EXPECT_EQ(rig.logCount("setLaunchAtLogin failed: policy"), 1);
  EXPECT_FALSE(rig.state.loginEnabled);

  // The set call now answers null, so the true result below can only come from the
  // getLaunchAtLogin call that follows it.
  rig.host.answer("setLaunchAtLogin", EncodableValue());
  rig.host.answer("getLaunchAtLogin", true);
  EncodableValue on = EncodableMap{{"enabled", true}};
  EXPECT_EQ(rig.handle("setLaunchAtLogin", on), EncodableValue(true));
  EXPECT_TRUE(rig.state.loginEnabled);
  const auto& items = *findKey(rig.host.last("setTrayMenu")->args, "items")->get<EncodableList>();
  // Without a mobile item the menu runs today, wifi, separator, open, login, which puts login at
  // index 4.
  EXPECT_EQ(*findKey(items[3 + 1], "checked"), EncodableValue(true)) << "the menu's check mark follows";
}

TEST(MeterApi, ASharedImageIsTheOnlyFileInItsFolder) {
  ApiRig rig;
  // The slash is not allowed in a file name and must not turn into a subfolder.
  EncodableValue first = EncodableMap{{"png", ByteList{1, 2, 3}}, {"name", "a/b"}};
  EncodableValue second = EncodableMap{{"png", ByteList{4}}, {"name", "Week"}};
  rig.handle("shareImage", first);
  rig.handle("shareImage", second);
  const QDir share(rig.dir.filePath(QStringLiteral("share")));
  EXPECT_EQ(share.entryList(QDir::Files), QStringList{"Week.png"});
  EXPECT_EQ(*findKey(rig.host.last("shareImage")->args, "path"),
            EncodableValue(share.filePath("Week.png").toStdString()));
  EncodableValue noBytes = EncodableMap{{"png", "text"}};
  EXPECT_THROW(rig.handle("shareImage", noBytes), std::invalid_argument);
}

#ifndef _WIN32
// A save the system cuts short (a file-size limit here, as a full disk would) leaves the file it
// was to replace as it was, and nothing beside it.
TEST(MeterApi, ASaveCutShortLeavesTheFileItWouldReplaceWhole) {
  ApiRig rig;
  const QDir pictures(rig.dir.filePath(QStringLiteral("pictures")));
  ASSERT_TRUE(pictures.mkpath(QStringLiteral(".")));
  const QString target = pictures.filePath(QStringLiteral("Speed test.png"));
  {
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the picture saved last week");
  }
  // A file that cannot be opened reads as empty, which differs from both contents expected below.
  auto contents = [&] {
    QFile f(target);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  rig.host.answer("pickSavePath", target.toStdString());
  // 256 KiB against a limit of 64 KiB: the write is sure to fail part of the way through.
  const EncodableValue save = EncodableMap{{"png", ByteList(256 * 1024, 7)}, {"name", "Speed test"}};
  {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. An ordinary process cannot raise a hard limit again, and the
    // limit holds for the whole test process, so it has to be put back.
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(rig.handle("saveImage", save), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(contents(), QByteArray("the picture saved last week"));
  // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
  EXPECT_EQ(pictures.entryList(QDir::Files | QDir::Hidden), QStringList{"Speed test.png"});
  // Without the limit the same save replaces it whole.
  EXPECT_EQ(rig.handle("saveImage", save), EncodableValue(target.toStdString()));
  EXPECT_EQ(contents(), QByteArray(256 * 1024, 7));
  EXPECT_EQ(pictures.entryList(QDir::Files | QDir::Hidden), QStringList{"Speed test.png"});
}
#endif

}  // namespace
