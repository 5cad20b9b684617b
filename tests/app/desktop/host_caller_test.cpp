// The meter's host caller on its own: the one rule for host failures, the interface table
// read apart from it, and the log's time stamps.
#include <gtest/gtest.h>

#include "desktop/host_caller.h"
#include "fake_host.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::await;
using vlm::testing::FakeHost;
using vlm::testing::qtPoster;

namespace {

// The pair is declared first because the host and the caller are both built from its two ends. The
// fixed clock makes log stamps predictable: 7 March 2026, 09:05:01 is written as "03-07 09:05:01".
struct CallerRig {
  MessengerPair pair{qtPoster()};
  FakeHost host{pair.host()};
  HostCaller caller{pair.app(), [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 1)); }};
};

TEST(HostCaller, ErrorsAreLoggedAndYieldNullSilenceYieldsNullQuietly) {
  CallerRig rig;
  rig.host.answer("trayIconSize", 24);
  rig.host.fail("isLightTaskbar", "registry locked");
  rig.host.fail("windowShown", std::nullopt);
  rig.host.silence("taskbarInfo");
  rig.host.notImplemented("appIcon");
  EXPECT_EQ(await(rig.caller.call("trayIconSize")), EncodableValue(24));
  EXPECT_TRUE(await(rig.caller.call("isLightTaskbar")).isNull());
  EXPECT_TRUE(await(rig.caller.call("windowShown")).isNull());
  EXPECT_TRUE(await(rig.caller.call("taskbarInfo")).isNull());
  EXPECT_TRUE(await(rig.caller.call("appIcon")).isNull());
  // Four calls gave null but two lines are expected: silence and a method that is not implemented
  // leave no trace. An error without a message is logged with "null" in its place.
  const std::vector<QString> want = {QStringLiteral("03-07 09:05:01 isLightTaskbar failed: registry locked"),
                                     QStringLiteral("03-07 09:05:01 windowShown failed: null")};
  EXPECT_EQ(std::vector<QString>(rig.caller.log().lines().begin(), rig.caller.log().lines().end()), want);

  // callOrThrow hands the error to the caller instead, and logs nothing.
  const EncodableValue none;
  EXPECT_THROW(await(rig.caller.callOrThrow("isLightTaskbar", none)), std::runtime_error);
  // Silence is not an error even here, so it still yields null instead of throwing.
  EXPECT_TRUE(await(rig.caller.callOrThrow("taskbarInfo", none)).isNull());
  EXPECT_EQ(rig.caller.log().lines().size(), 2u);
}

TEST(HostCaller, EveryFailureOfTheInterfaceTableThrows) {
  CallerRig rig;
  rig.host.setInterfaces({{7, 6, 1000, 10}});
  const NetSnapshot snap = await(rig.caller.readInterfaces());
  // The numeric index 7 comes back as the text "7", and the link kind also decides the snapshot's
  // net.
  ASSERT_EQ(snap.counters.size(), 1u);
  EXPECT_EQ(snap.counters[0], (IfCounters{"7", LinkKind::ethernet, 1000, 10}));
  EXPECT_EQ(snap.net, "ethernet");

  rig.host.fail("getInterfaces", "access denied");
  EXPECT_THROW(await(rig.caller.readInterfaces()), std::runtime_error);
  rig.host.silence("getInterfaces");
  // A plain call would turn silence into null. Here it throws, and as a different type than the
  // host's own error, so the two can be told apart.
  EXPECT_THROW(await(rig.caller.readInterfaces()), std::logic_error);
  EXPECT_TRUE(rig.caller.log().lines().empty()) << "the tick logs these, not the caller";
}

TEST(HostCaller, ACallerThatIsGoneIsNeverResumed) {
  MessengerPair pair{qtPoster()};
  FakeHost host{pair.host()};
  host.hold("trayIconSize");
  // Declared outside the inner scope, since the coroutine holds a reference to it and the check
  // comes after the caller is gone.
  bool resumed = false;
  {
    auto caller = std::make_unique<HostCaller>(pair.app(), nullptr);
    // The caller and the flag are passed as parameters, not captured: a coroutine lambda's
    // captures live in the lambda object, not in the coroutine's frame.
    auto waiting = [](HostCaller& c, bool& flag) -> QCoro::Task<> {
      co_await c.call("trayIconSize");
      flag = true;
    };
    auto task = waiting(*caller, resumed);
    // The request must have reached the host first, or the caller would be destroyed with no reply
    // outstanding.
    ASSERT_TRUE(vlm::testing::runUntil([&] { return host.heldCount("trayIconSize") == 1; }));
    caller.reset();
  }
  host.release("trayIconSize", 24);
  // Lets posted work run, so that a wrongly resumed coroutine would have set the flag before it is
  // checked.
  vlm::testing::spin();
  EXPECT_FALSE(resumed);
}

}  // namespace
