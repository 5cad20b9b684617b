// One frame's callbacks, when an earlier callback of the same frame changes a later ticker:
// a ticker muted, stopped, restarted or destroyed by then is not ticked in that frame. The
// same file is built with AddressSanitizer (frame_scheduler_asan.cmake), where ticking a
// destroyed ticker is a reported heap use-after-free.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/frame_pacing.h"

using namespace vlm::app;

namespace {

class HandCrankedFrames : public PacingBackend {
 public:
  void requestFrame() override { ++frameRequests; }
  qint64 nowMs() const override { return now; }
  void startGate(int) override {}
  void cancelGate() override {}
  qint64 now = 0;
  int frameRequests = 0;
};

struct Case {
  std::string name;
  // What the first ticker's callback does to the second one.
  std::function<void(std::unique_ptr<FrameTicker>& victim)> act;
  int victimTicksThisFrame;
  int victimTicksNextFrame;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrameSchedulerTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { FrameScheduler::setBackend(&backend); }
  void TearDown() override {
    first.reset();
    victim.reset();
    last.reset();
    FrameScheduler::setBackend(nullptr);
  }
  HandCrankedFrames backend;
  std::unique_ptr<FrameTicker> first, victim, last;
};

TEST_P(FrameSchedulerTest, ALaterTickerChangedByAnEarlierCallbackFollowsTheChangeInTheSameFrame) {
  const Case& c = GetParam();
  int victimTicks = 0, lastTicks = 0;
  bool acted = false;
  first = std::make_unique<FrameTicker>([&](qint64) {
    if (acted) return;
    acted = true;
    c.act(victim);
  });
  victim = std::make_unique<FrameTicker>([&](qint64) { ++victimTicks; });
  last = std::make_unique<FrameTicker>([&](qint64) { ++lastTicks; });
  first->start();
  victim->start();
  last->start();

  FrameScheduler::handleFrame(backend.now);
  EXPECT_EQ(victimTicks, c.victimTicksThisFrame);
  EXPECT_EQ(lastTicks, 1) << "the tickers after it still tick";

  backend.now += 16;
  FrameScheduler::handleFrame(backend.now);
  EXPECT_EQ(victimTicks, c.victimTicksThisFrame + c.victimTicksNextFrame);
  EXPECT_EQ(lastTicks, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameSchedulerTest,
    ::testing::Values(Case{"Muted", [](auto& v) { v->setMuted(true); }, 0, 0},
                      Case{"MutedAndUnmuted", [](auto& v) { v->setMuted(true), v->setMuted(false); }, 0, 1},
                      Case{"Stopped", [](auto& v) { v->stop(); }, 0, 0},
                      Case{"StoppedAndRestarted", [](auto& v) { v->stop(), v->start(); }, 0, 1},
                      Case{"Destroyed", [](auto& v) { v.reset(); }, 0, 0}, Case{"LeftAlone", [](auto&) {}, 1, 1}),
    [](const auto& info) { return info.param.name; });

TEST(FrameSchedulerNesting, AFrameHandledInsideACallbackLeavesTheOuterFrameWhole) {
  HandCrankedFrames backend;
  FrameScheduler::setBackend(&backend);
  int outerTicks = 0, laterTicks = 0;
  bool nested = false;
  FrameTicker later([&](qint64) { ++laterTicks; });
  FrameTicker outer([&](qint64) {
    ++outerTicks;
    if (!nested) {
      nested = true;
      FrameScheduler::handleFrame(5);  // an event loop pumped from a callback
    }
  });
  outer.start();
  later.start();
  FrameScheduler::handleFrame(0);
  EXPECT_EQ(outerTicks, 1);
  EXPECT_EQ(laterTicks, 1) << "the rest of the outer frame still ran, once";
  EXPECT_TRUE(FrameScheduler::hasPending());
  outer.stop();
  later.stop();
  FrameScheduler::setBackend(nullptr);
}

}  // namespace
