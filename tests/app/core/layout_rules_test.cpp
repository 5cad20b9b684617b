/*
 * Pins the layout thresholds with tables that hold sizes at a limit and just below it. The free
 * functions are checked first, then the object for QML is given a few of the same sizes and must
 * agree with them.
 */
#include "core/layout_rules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vlm::app;

namespace {

enum class Nav { Sidebar, Rail, BottomBar };

// The wide layout needs both 900 of width and 540 of height, so 900 x 539 and 1200 x 500 fall back
// to the rail. Below 600 of width neither applies, and the narrow padding is used.
TEST(LayoutRules, Breakpoints) {
  struct Case {
    double w, h;
    bool wide, rail, roomy;
    QMarginsF padding;
  } cases[] = {
      {900, 540, true, false, true, {32, 20, 32, 32}},   {900, 539, false, true, true, {24, 16, 24, 24}},
      {1200, 500, false, true, true, {24, 16, 24, 24}},  {899, 800, false, true, true, {24, 16, 24, 24}},
      {600, 800, false, true, true, {24, 16, 24, 24}},   {599, 800, false, false, false, {20, 12, 20, 24}},
      {950, 530, false, true, true, {24, 16, 24, 24}},   {1920, 1080, true, false, true, {32, 20, 32, 32}},
      {320, 640, false, false, false, {20, 12, 20, 24}}, {0, 0, false, false, false, {20, 12, 20, 24}},
  };
  for (const auto& c : cases) {
    const QSizeF size(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(isWideLayout(size), c.wide);
    EXPECT_EQ(usesNavRail(size), c.rail);
    EXPECT_EQ(isRoomyLayout(size), c.roomy);
    EXPECT_EQ(pagePadding(size), c.padding);
    // Exactly one kind of navigation at every size.
    const Nav nav = isWideLayout(size) ? Nav::Sidebar : usesNavRail(size) ? Nav::Rail : Nav::BottomBar;
    EXPECT_EQ(nav == Nav::BottomBar, !c.wide && !c.rail);
  }
}

// The needed width grows with the scale: 560 x 1.5 = 840, so 839 fails. The scale counts as at
// least 1 and at most 3, which is why 0.5 still needs 560 and 4.0 needs just 1680. NaN counts as
// 1.
TEST(LayoutRules, TwoColumns) {
  struct Case {
    double width, scale;
    bool fits;
  } cases[] = {
      {560, 1.0, true},   {559.9, 1.0, false},
      {839, 1.5, false},  {840, 1.5, true},
      {1679, 4.0, false}, {1680, 4.0, true},
      {560, 0.5, true},   {559, 0.8, false},
      {1680, 3.0, true},  {560, std::numeric_limits<double>::quiet_NaN(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(fitsTwoColumns(c.width, c.scale), c.fits) << c.width << " @ " << c.scale;
}

// The column takes 32% of the available width, held between 340 and 400: 1100 gives 352, while
// 1900 stops at 400. Zero and negative widths give the minimum.
TEST(LayoutRules, UsageLeftColumn) {
  struct Case {
    double available, width;
  } cases[] = {
      {560, 340}, {1062.5, 340}, {1100, 352}, {1250, 400}, {1900, 400}, {0, 340}, {-10, 340},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(usageLeftColumnWidth(c.available), c.width) << c.available;
}

TEST(LayoutRules, QmlFacadeGivesTheSameAnswers) {
  LayoutRules rules;
  EXPECT_TRUE(rules.isWideLayout(900, 540));
  EXPECT_TRUE(rules.usesNavRail(1200, 500));
  EXPECT_FALSE(rules.isRoomyLayout(599, 800));
  // QML gets the margins as a map with one entry per side.
  const QVariantMap p = rules.pagePadding(950, 530);
  EXPECT_EQ(p.value("left").toDouble(), 24);
  EXPECT_EQ(p.value("top").toDouble(), 16);
  EXPECT_EQ(p.value("right").toDouble(), 24);
  EXPECT_EQ(p.value("bottom").toDouble(), 24);
  EXPECT_FALSE(rules.fitsTwoColumns(839, 1.5));
  EXPECT_DOUBLE_EQ(rules.usageLeftColumnWidth(1100), 352);
}

}  // namespace
