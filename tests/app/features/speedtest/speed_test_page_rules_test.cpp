// The speed test page's arithmetic: columns, ring size, quality ratings at their edges, the
// recent-results ping, the breathing curve; and the history rows' remembered one-line test.
#include <gtest/gtest.h>

#include <QQmlParserStatus>
#include <algorithm>

#include "features/history/history_page.h"
#include "features/speedtest/breathing.h"
#include "features/speedtest/speed_test_page.h"

using namespace vlm::app;

TEST(SpeedTestPageRules, RingSizeInTwoColumnsAndInOne) {
  // The page's area 1000 x 800, wide layout, padding 32 at each side.
  EXPECT_NEAR(speedRingSize(true, 1000 - 64, 800), (1000 - 64 - 32) * 5.0 / 11, 1e-9);
  EXPECT_NEAR(speedRingSize(true, 1000 - 64, 800), 410.909, 1e-3);
  // 360 x 640 in one column, padding 20 at each side.
  EXPECT_NEAR(speedRingSize(false, 320, 640), 307.2, 1e-9);
  struct Case {
    bool two;
    double width, height, ring;
  } cases[] = {
      {true, 2000, 2000, 460},  // capped
      {true, 1200, 200, 180},   // a short window keeps 180
      {false, 100, 900, 160},   // a narrow one keeps 160
      {false, 900, 900, 340},   // one column never grows past 340
      {false, 320, 200, 160},   // short: 0.48 x height below 160
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(speedRingSize(c.two, c.width, c.height), c.ring, 1e-9) << c.two << " " << c.width << "x" << c.height;
  }
}

TEST(SpeedTestPageRules, TwoColumnsWhenWideAtAnyTextSizeOrRoomyWithRoomForTheTextSize) {
  struct Case {
    bool wide, roomy;
    double width, scale;
    bool two;
  } cases[] = {
      {true, true, 300, 1.0, true},     {false, true, 560, 1.0, true},  {false, true, 559.5, 1.0, false},
      {false, false, 900, 1.0, false},  {false, true, 736, 1.5, false},  // 800 wide window, large text
      {false, true, 840, 1.5, true},    {true, true, 790, 1.5, true},   {true, true, 790, 0.8, true},
      {true, true, 790, 3.0, true},  // 1120 wide at the largest text: still the wide layout's two
      {false, false, 2000, 1.5, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speedTestTwoColumns(c.wide, c.roomy, c.width, c.scale), c.two)
        << c.wide << c.roomy << " " << c.width << " at " << c.scale;
  }
}

TEST(SpeedTestPageRules, RatingsAtTheirEdgesInMbps) {
  struct Case {
    double down, up, ping, jitter;
    const char *streaming, *gaming, *calls;
  } cases[] = {
      {25, 3, 29.9, 9.9, "4K", "Great", "Great"}, {24.9, 3, 29.9, 10, "HD", "Good", "Great"},
      {4.9, 3, 70, 1, "SD", "Laggy", "Great"},    {5, 3, 100, 1, "HD", "Laggy", "OK"},
      {5, 0.9, 10, 1, "HD", "Great", "Poor"},     {5, 1, 150, 1, "HD", "Laggy", "OK"},
  };
  for (const auto& c : cases) {
    const auto r = qualityRatings(c.down, c.up, c.ping, c.jitter);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].label, "Streaming");
    EXPECT_EQ(r[1].label, "Gaming");
    EXPECT_EQ(r[2].label, "Video calls");
    EXPECT_EQ(r[0].rating.toStdString(), c.streaming) << c.down;
    EXPECT_EQ(r[1].rating.toStdString(), c.gaming) << c.ping << "/" << c.jitter;
    EXPECT_EQ(r[2].rating.toStdString(), c.calls) << c.up << "/" << c.ping;
    EXPECT_EQ(r[0].worst, r[0].rating == "SD");
    EXPECT_EQ(r[1].worst, r[1].rating == "Laggy");
    EXPECT_EQ(r[2].worst, r[2].rating == "Poor");
  }
}

TEST(SpeedTestPageRules, RecentPingHasOneDecimalBelowTen) {
  EXPECT_EQ(recentPingText(9.96), "10.0");
  EXPECT_EQ(recentPingText(10.4), "10");
  EXPECT_EQ(recentPingText(4.44), "4.4");
  EXPECT_EQ(recentPingText(99.5), "100");
  EXPECT_EQ(recentPingText(1e300), "9223372036854775807");
}

TEST(SpeedTestPageRules, BreathingGoesOutAndBackEasingAtBothEnds) {
  EXPECT_NEAR(breathPosition(0), 0, 1e-12);
  EXPECT_NEAR(breathPosition(0.5), 1, 1e-12);
  EXPECT_NEAR(breathPosition(1), 0, 1e-12);
  // Slow at the turns, fast in the middle.
  EXPECT_LT(breathPosition(0.05), 0.05);
  EXPECT_GT(breathPosition(0.3) - breathPosition(0.2), 0.2);
}

class CrankedFrames : public PacingBackend {
 public:
  void requestFrame() override {}
  qint64 nowMs() const override { return 0; }
  void startGate(int) override {}
  void cancelGate() override {}
};

TEST(SpeedTestPageRules, BreathingPublishesQuarterPixelStepsOfItsTravel) {
  // One whole breath ticked every 10 ms: a swing of a few pixels needs a few dozen changes,
  // not one per tick; without a travel every tick is published.
  CrankedFrames frames;
  FrameScheduler::setBackend(&frames);
  FramePacing::setEnabled(false);
  struct Case {
    double travel;
    int atLeast, atMost;
  } cases[] = {{2.6, 15, int(2 * 2.6 / Breathing::kStepPx) + 2}, {0, 300, 361}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.travel);
    Breathing breath;
    breath.setTravel(c.travel);
    int changes = 0;
    double highest = 0;
    QObject::connect(&breath, &Breathing::valueChanged, [&] {
      ++changes;
      highest = std::max(highest, breath.value());
    });
    static_cast<QQmlParserStatus&>(breath).componentComplete();
    for (qint64 t = 0; t <= 2 * Breathing::kHalfPeriodMs; t += 10) FrameScheduler::handleFrame(1000 + t);
    EXPECT_GE(changes, c.atLeast);
    EXPECT_LE(changes, c.atMost);
    EXPECT_GT(highest * std::max(c.travel, 1.0), std::max(c.travel, 1.0) - Breathing::kStepPx) << "reaches the top";
    if (c.travel > 0) {
      EXPECT_LT(breath.value() * c.travel, Breathing::kStepPx) << "and comes back to rest";
    }
  }
  FramePacing::setEnabled(false);
  FrameScheduler::setBackend(nullptr);
}

TEST(HistoryTileRule, OneLineAtNormalTextAndAnAnswerRememberedForEveryRow) {
  TileLineRule rule;
  int measured = 0;
  // A text fits when the room holds 10 units per character at the asked scale.
  double scale = 1.5;
  auto fit = [&](const QString& text, const QFont&, double room) {
    ++measured;
    const double needed = text.size() * 10 * scale;
    return needed <= room ? scale : scale * room / needed;
  };
  QFont f;
  EXPECT_TRUE(rule.fitsOneLine(100, 1.0, 0, f, f, fit)) << "at a text scale of 1 every row is one line";
  EXPECT_EQ(measured, 0);
  EXPECT_FALSE(rule.fitsOneLine(300, 1.5, 0, f, f, fit)) << "\"88.8 Mbps\" needs 135 of 81";
  const int afterFirst = measured;
  EXPECT_FALSE(rule.fitsOneLine(300, 1.5, 0, f, f, fit));
  EXPECT_EQ(measured, afterFirst) << "the same width, scale and unit are not measured again";
  EXPECT_TRUE(rule.fitsOneLine(600, 1.5, 0, f, f, fit));
  EXPECT_GT(measured, afterFirst) << "a new width is measured";
  const int beforeUnit = measured;
  rule.fitsOneLine(600, 1.5, 1, f, f, fit);
  EXPECT_GT(measured, beforeUnit) << "a new unit is measured";
  EXPECT_EQ(rule.computed, 3);
}
