// The shared 28 ms gate, the tickers that wait on it, the animation scopes that mute them,
// and the rolling number built on top, driven by a hand-cranked clock, frame source and timer.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <memory>
#include <vector>

#include "core/animation_scope.h"
#include "core/app_lifecycle.h"
#include "core/frame_pacing.h"
#include "core/rolling_value.h"

using namespace vlm::app;

namespace {

// Stands in for the real clock, frame source and timer. Requests are only counted, and nothing is
// drawn or released until a test calls frame() or fireGate(), which makes each step exact and
// repeatable.
class ManualBackend : public PacingBackend {
 public:
  void requestFrame() override { ++frameRequests; }
  qint64 nowMs() const override { return now; }
  void startGate(int ms) override {
    gateMs = ms;
    // Kept together with gateMs so that a test can work out when the gate falls due; time does not
    // fire it here.
    gateStartedAt = now;
    ++gateStarts;
    gateRunning = true;
  }
  void cancelGate() override {
    ++gateCancels;
    gateRunning = false;
  }
  // Draws one frame at the current time.
  void frame() { FrameScheduler::handleFrame(now); }
  // The flag is cleared before the release, as with a one-shot timer that has run out, so a gate
  // started during the release would still count as running.
  void fireGate() {
    ASSERT_TRUE(gateRunning);
    gateRunning = false;
    FramePacing::releaseGate();
  }

  qint64 now = 1000;
  int frameRequests = 0;
  int gateStarts = 0;
  int gateCancels = 0;
  int gateMs = 0;
  qint64 gateStartedAt = 0;
  bool gateRunning = false;
};

class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameScheduler::setBackend(&backend);
    FramePacing::setEnabled(true);
  }
  // The order matters. Destroying a waiting ticker can cancel the gate through the backend, so the
  // tickers go while it is still installed, and it is uninstalled before this fixture's member
  // dies. Pacing goes back to off, the state the FramePacingSwitch test expects.
  void TearDown() override {
    tickers.clear();
    FrameScheduler::setBackend(nullptr);
    FramePacing::setEnabled(false);
  }
  // The fixture owns the ticker; the returned pointer is good until `tickers` is cleared. Without
  // a log the ticks are simply dropped.
  PacedTicker* make(std::vector<qint64>* log = nullptr) {
    tickers.push_back(std::make_unique<PacedTicker>([log](qint64 e) {
      if (log) log->push_back(e);
    }));
    return tickers.back().get();
  }
  ManualBackend backend;
  std::vector<std::unique_ptr<PacedTicker>> tickers;
};

TEST_F(FramePacingTest, FirstFrameIsNeverGatedAndLaterFramesWaitForTheGate) {
  std::vector<qint64> ticks;
  PacedTicker* t = make(&ticks);
  t->start();
  EXPECT_EQ(backend.frameRequests, 1) << "the first frame is requested at once";
  EXPECT_FALSE(FramePacing::gatePending());

  backend.frame();
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0], 0);
  EXPECT_TRUE(t->waiting());
  EXPECT_TRUE(FramePacing::gatePending());
  EXPECT_EQ(backend.gateMs, 28);
  EXPECT_EQ(backend.frameRequests, 1) << "no frame while waiting for the gate";

  backend.now += 28;
  backend.fireGate();
  EXPECT_FALSE(t->waiting());
  EXPECT_EQ(backend.frameRequests, 2);
  // The frame comes 5 ms after the release, so the elapsed time must be 28 + 5 = 33, counted from
  // the first frame and not from the gate.
  backend.now += 5;
  backend.frame();
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[1], 33) << "each frame reports the real elapsed time";
}

TEST_F(FramePacingTest, TickersThatFinishInOneFrameShareOneGateAndAreReleasedInOrder) {
  std::vector<int> order;
  tickers.push_back(std::make_unique<PacedTicker>([&](qint64) { order.push_back(1); }));
  tickers.push_back(std::make_unique<PacedTicker>([&](qint64) { order.push_back(2); }));
  tickers[0]->start();
  tickers[1]->start();
  backend.frame();
  EXPECT_EQ(FramePacing::waitingCount(), 2);
  EXPECT_EQ(backend.gateStarts, 1) << "one timer for every waiter";
  // Drops the entries of the ungated first frame, leaving only the order after the release.
  order.clear();
  backend.fireGate();
  backend.frame();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(FramePacingTest, ATickerStartedWhileOthersWaitGetsItsFirstFrameAtOnce) {
  PacedTicker* a = make();
  a->start();
  backend.frame();
  ASSERT_TRUE(a->waiting());
  const int before = backend.frameRequests;
  PacedTicker* b = make();
  b->start();
  // The request comes from start() itself, although a gate is pending for the other ticker.
  EXPECT_EQ(backend.frameRequests, before + 1);
  EXPECT_TRUE(b->scheduled());
  backend.frame();
  EXPECT_TRUE(b->waiting()) << "after its first frame it joins the gate";
  EXPECT_EQ(FramePacing::waitingCount(), 2);
  EXPECT_EQ(backend.gateStarts, 1) << "the pending gate is shared, not restarted";
}

TEST_F(FramePacingTest, StoppingTheOnlyWaiterCancelsTheTimer) {
  PacedTicker* t = make();
  t->start();
  backend.frame();
  ASSERT_TRUE(FramePacing::gatePending());
  t->stop();
  EXPECT_FALSE(FramePacing::gatePending());
  EXPECT_FALSE(backend.gateRunning);
  EXPECT_EQ(backend.gateCancels, 1);
  EXPECT_EQ(FramePacing::waitingCount(), 0);
}

TEST_F(FramePacingTest, StoppingOneOfSeveralWaitersKeepsTheTimerForTheOthers) {
  PacedTicker* a = make();
  PacedTicker* b = make();
  a->start();
  b->start();
  backend.frame();
  a->stop();
  EXPECT_TRUE(FramePacing::gatePending());
  EXPECT_TRUE(backend.gateRunning);
  EXPECT_EQ(FramePacing::waitingCount(), 1);
  const int before = backend.frameRequests;
  backend.fireGate();
  EXPECT_EQ(backend.frameRequests, before + 1) << "only the running ticker asks for a frame";
}

TEST_F(FramePacingTest, DisposingAWaitingTickerForgetsIt) {
  PacedTicker* t = make();
  t->start();
  backend.frame();
  // Destroys the ticker without a stop() first, so its destructor has to take it out of the
  // waiting list and end the gate.
  tickers.clear();
  EXPECT_EQ(FramePacing::waitingCount(), 0);
  EXPECT_FALSE(FramePacing::gatePending());
}

TEST_F(FramePacingTest, AMutedTickerLeavesTheGateAtOnceAndUnmutedTicksWithoutWaiting) {
  PacedTicker* t = make();
  t->start();
  backend.frame();
  ASSERT_TRUE(t->waiting());
  // Muting is not stopping: the ticker stays started, which is why unmuting alone gets it going
  // again below.
  t->setMuted(true);
  EXPECT_FALSE(t->waiting());
  EXPECT_FALSE(FramePacing::gatePending());
  const int before = backend.frameRequests;
  t->setMuted(false);
  EXPECT_EQ(backend.frameRequests, before + 1) << "the frame after unmuting is not gated";
  EXPECT_TRUE(t->scheduled());
}

TEST_F(FramePacingTest, AReleasedTickerThatStoppedMeanwhileRequestsNothing) {
  PacedTicker* a = make();
  PacedTicker* b = make();
  a->start();
  b->start();
  backend.frame();
  b->stop();
  const int before = backend.frameRequests;
  backend.fireGate();
  EXPECT_EQ(backend.frameRequests, before + 1);
  EXPECT_TRUE(a->scheduled());
  EXPECT_FALSE(b->scheduled());
}

TEST_F(FramePacingTest, WithPacingOffTickersBehaveLikeOrdinaryOnes) {
  // Overrides what SetUp switched on.
  FramePacing::setEnabled(false);
  PacedTicker* t = make();
  t->start();
  backend.frame();
  EXPECT_FALSE(t->waiting());
  EXPECT_FALSE(FramePacing::gatePending());
  EXPECT_TRUE(t->scheduled()) << "the next frame is requested straight away";
  // One request from start() and one straight after the first frame, with no gate between them.
  EXPECT_EQ(backend.frameRequests, 2);
}

TEST(FramePacingSwitch, TheAppTestsMainSwitchesPacingOff) {
  // No fixture here: what the test binary's main chose (the cases that switch it on switch it
  // back off).
  EXPECT_FALSE(FramePacing::enabled());
}

TEST_F(FramePacingTest, PacedFramesAreCappedAtAbout35PerSecond) {
  // A 60 Hz display: a frame every 16.67 ms whenever one is requested.
  int frames = 0;
  PacedTicker* t = make();
  t->start();
  double clock = 0;
  for (int i = 0; i < 600; ++i) {  // 10 s of vsyncs
    clock += 1000.0 / 60;
    backend.now = static_cast<qint64>(clock);
    // The gate is looked at on vsyncs only. A frame drawn at 16 ms has its gate due at 44, so the
    // vsync at 33 passes and the one at 50 fires it and draws at once. That is every second vsync,
    // about 300 frames in the 10 s.
    if (backend.gateRunning && backend.now >= backend.gateStartedAt + backend.gateMs) backend.fireGate();
    if (t->scheduled()) {
      backend.frame();
      ++frames;
    }
  }
  // 10,000 ms / 28 ms is about 357 frames, the most the gate could let through; the lower bound
  // catches a gate that holds frames back for too long.
  EXPECT_LE(frames, 360);
  EXPECT_GE(frames, 250);
}

// ---- Animation scopes ----------------------------------------------------------------------

TEST_F(FramePacingTest, AScopeThatIsOffMutesPacedAnimationsBelowIt) {
  AnimationScope outer;
  AnimationScope inner;
  inner.setParentItem(&outer);
  RollingValue value;
  value.setParentItem(&inner);
  value.setValue(1);
  // The first value is shown without a roll, so it takes a second, different one to get the
  // animation running.
  value.setValue(10);
  ASSERT_TRUE(value.rolling());
  EXPECT_FALSE(value.animation().ticker()->muted());

  outer.setActive(false);
  EXPECT_FALSE(inner.tickersEnabled()) << "an outer scope switches every scope below it";
  EXPECT_TRUE(value.animation().ticker()->muted());
  EXPECT_FALSE(value.animation().ticker()->scheduled());

  outer.setActive(true);
  EXPECT_FALSE(value.animation().ticker()->muted());
  EXPECT_TRUE(value.animation().ticker()->scheduled());
}

TEST_F(FramePacingTest, AScopeBeingDestroyedIsNeverFoundByTheItemsBelowIt) {
  // A scope made by QML carries its own type information, which still names a scope while its
  // base destructor tells the items below of their lost window; they must find nothing then.
  qmlRegisterType<AnimationScope>("FramePacingTest", 1, 0, "TestScope");
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(
      "import QtQuick\nimport FramePacingTest\n"
      "TestScope { property int extra: 1; Item { Item { objectName: \"leaf\" } } }",
      QUrl());
  QQuickWindow window;
  auto* scope = qobject_cast<AnimationScope*>(component.create());
  ASSERT_TRUE(scope) << component.errorString().toStdString();
  // This sets the visual parent only; the test still owns the scope and deletes it itself. Being
  // in a window is what makes the deletion send windowChanged to the items below.
  scope->setParentItem(window.contentItem());
  auto* leaf = scope->findChild<QQuickItem*>(QStringLiteral("leaf"));
  ASSERT_TRUE(leaf);
  ASSERT_EQ(AnimationScope::nearest(leaf), scope);
  ASSERT_TRUE(AnimationScope::isLive(scope));

  int asked = 0, foundTheDyingScope = 0;
  // Kept as a bare address because it is compared while the scope is being destroyed and must not
  // be used as an object then.
  const void* dying = scope;
  QObject::connect(leaf, &QQuickItem::windowChanged, [&] {
    ++asked;
    if (AnimationScope::nearest(leaf) == dying) ++foundTheDyingScope;
  });
  delete scope;
  EXPECT_GT(asked, 0) << "the items below never heard of the change";
  EXPECT_EQ(foundTheDyingScope, 0);
}

TEST_F(FramePacingTest, AmbientMotionFollowsTheAppLifecycleAndReducedMotion) {
  auto& life = AppLifecycle::instance();
  {
    AmbientMotion early;
    // The lifecycle object is shared by the whole process, so the state before any report can be
    // checked only if no earlier test has reported one.
    if (!life.known()) {
      EXPECT_TRUE(early.tickersEnabled()) << "before any lifecycle report, motion is on";
    }
  }
  life.report(Qt::ApplicationActive);
  AmbientMotion motion;
  EXPECT_TRUE(motion.tickersEnabled());
  life.report(Qt::ApplicationInactive);
  EXPECT_FALSE(motion.tickersEnabled());
  life.report(Qt::ApplicationActive);
  EXPECT_TRUE(motion.tickersEnabled());
  life.setReducedMotion(true);
  EXPECT_FALSE(motion.tickersEnabled());
  // Put back for the tests that follow, as the setting lives in the shared object.
  life.setReducedMotion(false);
  EXPECT_TRUE(motion.tickersEnabled());
}

// ---- RollingValue ---------------------------------------------------------------------------

class RollingValueTest : public FramePacingTest {
 protected:
  // Advances the clock and draws frames (firing the gate) until `ms` have passed.
  void run(qint64 ms) {
    // Moves in steps of 28 ms with the last one cut to end exactly on time: 450 ms is 16 steps of
    // 28 and one of 2. The gate is fired by hand on each step, however short, so every step draws
    // a frame.
    const qint64 end = backend.now + ms;
    while (backend.now < end) {
      backend.now = std::min(end, backend.now + 28);
      if (backend.gateRunning) backend.fireGate();
      backend.frame();
    }
  }
};

TEST_F(RollingValueTest, FirstValueShowsAtOnceAndANewOneRolls) {
  RollingValue v;
  v.setDuration(900);
  v.setValue(100);
  EXPECT_DOUBLE_EQ(v.shown(), 100);
  EXPECT_FALSE(v.rolling());
  v.setValue(200);
  EXPECT_TRUE(v.rolling());
  backend.frame();  // first frame: elapsed 0
  EXPECT_DOUBLE_EQ(v.shown(), 100);
  run(450);
  EXPECT_GT(v.shown(), 150) << "ease-out: past halfway at half the time";
  EXPECT_LT(v.shown(), 200);
  // 450 + 500 is 950 ms, past the 900 ms duration, so the roll must have landed on its target and
  // stopped.
  run(500);
  EXPECT_DOUBLE_EQ(v.shown(), 200);
  EXPECT_FALSE(v.rolling());
}

TEST_F(RollingValueTest, SameValueDoesNotRestartARoll) {
  RollingValue v;
  v.setValue(0);
  v.setValue(100);
  backend.frame();
  run(300);
  const double mid = v.shown();
  v.setValue(100);
  backend.frame();
  EXPECT_GE(v.shown(), mid) << "the roll goes on";
}

TEST_F(RollingValueTest, ANewValueMidRollStartsFromTheNumberOnScreen) {
  RollingValue v;
  v.setValue(0);
  v.setValue(100);
  backend.frame();
  run(300);
  const double onScreen = v.shown();
  ASSERT_GT(onScreen, 0);
  ASSERT_LT(onScreen, 100);
  // Set before the new value, so that the roll to 50 takes 500 ms. The frame drawn below is its
  // elapsed 0, and run(500) then ends exactly on its last moment.
  v.setDuration(500);
  v.setValue(50);
  EXPECT_DOUBLE_EQ(v.shown(), onScreen) << "no jump";
  backend.frame();
  run(500);
  EXPECT_DOUBLE_EQ(v.shown(), 50);
}

TEST_F(RollingValueTest, NaNNeverMatchesSoEachRebuildRestarts) {
  RollingValue v;
  v.setValue(0);
  // NaN compares unequal to everything, itself included, so the check that ignores a repeated
  // value never holds for it. The earlier 0 is needed because a first value would not roll.
  v.setValue(std::nan(""));
  backend.frame();
  run(100);
  EXPECT_TRUE(v.rolling());
  v.setValue(std::nan(""));
  // This is the animation's own progress, not the number shown: after 100 ms it had moved on, and
  // setting NaN again puts it back to 0.
  EXPECT_DOUBLE_EQ(v.animation().value(), 0) << "restarted from 0";
}

}  // namespace
