// The settings page's state on its own, given a fake meter: start at sign-in follows the
// host's answers (read when the meter is given and on each return to the foreground, a
// refused or failed change springs back), the tray and taskbar facts are mirrored, and a
// usage reset clears the meter before today's figures are read again.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <stdexcept>

#include "coro_test.h"
#include "fake_live_feed.h"
#include "features/live/live_controller.h"
#include "features/settings/settings_screen_state.h"

using namespace vlm::app;
using vlm::testing::FakeLiveFeed;
using vlm::testing::FakeRefreshClock;
using vlm::testing::run;
using vlm::testing::spinUntil;

namespace {

// The meter and host as the test says they are. A change of start at sign-in is answered
// with `answer`, or fails when it is empty.
class FakeSettingsMeter : public SettingsMeter {
 public:
  bool tray = true;
  bool taskbar = false;
  bool supported = false;
  bool launch = false;
  std::optional<bool> answer;
  QList<bool> changesAsked;
  std::function<void()> onClear;

  bool trayShown() const override { return tray; }
  bool taskbarShown() const override { return taskbar; }
  bool taskbarSupported() const override { return supported; }
  QCoro::Task<bool> launchAtLogin() override { co_return launch; }
  QCoro::Task<bool> setLaunchAtLogin(bool on) override {
    changesAsked.append(on);
    if (!answer) throw std::runtime_error("the host did not answer");
    launch = *answer;
    co_return *answer;
  }
  QCoro::Task<> clearUsage() override {
    if (onClear) onClear();
    co_return;
  }
};

TEST(SettingsStateTest, WithoutAMeterNothingIsShownOrAsked) {
  SettingsScreenState state;
  EXPECT_FALSE(state.trayShown());
  EXPECT_FALSE(state.taskbarShown());
  EXPECT_FALSE(state.taskbarSupported());
  run(state.setLaunchAtLogin(true));
  EXPECT_FALSE(state.launchAtLogin()) << "no host, no answer: the switch stays off";
}

TEST(SettingsStateTest, GivenAMeterItReadsStartAtSignInAndMirrorsTheTrayAndTaskbar) {
  FakeSettingsMeter meter;
  meter.launch = true;
  meter.tray = false;
  meter.taskbar = true;
  meter.supported = true;
  SettingsScreenState state;
  QSignalSpy meterSpy(&state, &SettingsScreenState::meterChanged);
  state.setMeter(&meter);
  ASSERT_TRUE(spinUntil([&] { return state.launchAtLogin(); }, 20000)) << "start at sign-in is read from the host";
  EXPECT_FALSE(state.trayShown());
  EXPECT_TRUE(state.taskbarShown());
  EXPECT_TRUE(state.taskbarSupported());

  meterSpy.clear();
  meter.tray = true;
  meter.taskbar = false;
  Q_EMIT meter.meterChanged();
  EXPECT_FALSE(meterSpy.isEmpty()) << "a change on the meter reaches the page's bindings";
  EXPECT_TRUE(state.trayShown());
  EXPECT_FALSE(state.taskbarShown());
}

TEST(SettingsStateTest, TheSwitchShowsTheHostsAnswerSoARefusalSpringsBack) {
  struct Case {
    const char* name;
    bool wanted;
    std::optional<bool> answer;
    bool shown;
  };
  const Case cases[] = {
      {"accepted on", true, true, true},
      {"refused on", true, false, false},
      {"no answer to on", true, std::nullopt, false},
      {"accepted off", false, false, false},
      {"refused off", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSettingsMeter meter;
    meter.launch = !c.wanted;
    SettingsScreenState state;
    state.setMeter(&meter);
    ASSERT_TRUE(spinUntil([&] { return state.launchAtLogin() == !c.wanted; }, 20000));
    meter.answer = c.answer;
    run(state.setLaunchAtLogin(c.wanted));
    EXPECT_EQ(meter.changesAsked, QList<bool>{c.wanted});
    EXPECT_EQ(state.launchAtLogin(), c.shown);
  }
}

TEST(SettingsStateTest, AReturnToTheForegroundReadsStartAtSignInAgain) {
  FakeSettingsMeter meter;
  SettingsScreenState state;
  QSignalSpy changed(&state, &SettingsScreenState::launchAtLoginChanged);
  state.setMeter(&meter);
  ASSERT_TRUE(spinUntil([&] { return !changed.isEmpty(); }, 20000));
  EXPECT_FALSE(state.launchAtLogin());

  meter.launch = true;  // changed in the system's own settings while the app was away
  Q_EMIT meter.resumed();
  EXPECT_TRUE(spinUntil([&] { return state.launchAtLogin(); }, 20000));
}

TEST(SettingsStateTest, AReplacedMeterIsNoLongerListenedTo) {
  FakeSettingsMeter first, second;
  SettingsScreenState state;
  QSignalSpy read(&state, &SettingsScreenState::launchAtLoginChanged);
  state.setMeter(&first);
  state.setMeter(&second);
  ASSERT_TRUE(spinUntil([&] { return read.count() >= 2; }, 20000)) << "each meter given is asked once";
  QSignalSpy meterSpy(&state, &SettingsScreenState::meterChanged);
  read.clear();
  Q_EMIT first.meterChanged();
  Q_EMIT first.resumed();
  EXPECT_TRUE(meterSpy.isEmpty());
  EXPECT_TRUE(read.isEmpty());
  Q_EMIT second.meterChanged();
  EXPECT_FALSE(meterSpy.isEmpty());
}

TEST(SettingsStateTest, ResettingUsageClearsTheMeterBeforeTodayIsReadAgain) {
  auto* feed = new FakeLiveFeed;
  feed->usage.wifiRx = 5'000'000;
  LiveController live{std::unique_ptr<LiveFeed>(feed), std::make_unique<FakeRefreshClock>()};
  run(live.refreshUsage());
  ASSERT_EQ(live.today().wifiRx, 5'000'000);

  FakeSettingsMeter meter;
  meter.onClear = [&] { feed->usage.wifiRx = 0; };  // what the meter holds once cleared
  SettingsScreenState state;
  state.setMeter(&meter);
  state.setLive(&live);
  run(state.resetUsage());
  EXPECT_EQ(live.today().wifiRx, 0) << "today's figures are read after the meter cleared them";
}

}  // namespace
