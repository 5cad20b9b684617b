/*
 * Pins the integer arithmetic that turns sizes given at 96 DPI into window geometry at other
 * densities. Two roundings must stay distinct: the initial rectangle truncates, while the minimum
 * tracking size rounds to nearest, as mulDivRound does. Centring then fits a requested size into a
 * monitor's work area.
 */
#include <gtest/gtest.h>

#include "common/dpi_geometry.h"

using namespace vlm::host;

TEST(DpiGeometry, WindowIsCreatedScaledFrom96Dpi) {
  struct Case {
    int dpi;
    Rect rect;
  };
  const Case cases[] = {
      {96, {10, 10, 1120, 760}},  {144, {15, 15, 1680, 1140}},
      {120, {12, 12, 1400, 950}}, {168, {17, 17, 1960, 1330}},  // 17.5 truncates to 17
      {72, {7, 7, 840, 570}},
  };
  for (const Case& c : cases) EXPECT_EQ(initialWindowRect(c.dpi), c.rect) << c.dpi;
}

TEST(DpiGeometry, MinimumTrackingSizeRoundsLikeMulDiv) {
  EXPECT_EQ(minimumTrackingSize(96), (Size{400, 640}));
  EXPECT_EQ(minimumTrackingSize(144), (Size{600, 960}));
  EXPECT_EQ(minimumTrackingSize(120), (Size{500, 800}));
  // 400 x 97 / 96 = 404.17 and 640 x 97 / 96 = 646.67: rounded, not truncated.
  EXPECT_EQ(minimumTrackingSize(97), (Size{404, 647}));
}

TEST(DpiGeometry, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(mulDivRound(4, 144, 96), 6);
  EXPECT_EQ(mulDivRound(3, 1, 2), 2);
  EXPECT_EQ(mulDivRound(-3, 1, 2), -2);
  // A zero divisor answers -1, which a caller cannot tell from a true quotient of -1.
  EXPECT_EQ(mulDivRound(5, 1, 0), -1);
  EXPECT_EQ(mulDivRound(1 << 30, 4, 2), -1);          // does not fit: -1, as MulDiv answers
  EXPECT_EQ(mulDivRound(1 << 30, 6, 4), 1610612736);  // the product may exceed 32 bits
}

TEST(DpiGeometry, WindowShrinksToAndCentresInTheWorkArea) {
  EXPECT_EQ(centreInWorkArea(Rect{0, 0, 1024, 700}, 1120, 760), (Rect{0, 0, 1024, 700}));
  EXPECT_EQ(centreInWorkArea(Rect{0, 0, 1920, 1040}, 1120, 760), (Rect{400, 140, 1120, 760}));
  // The area's own origin is added: 1920 + (1280 - 1120) / 2 = 2000, and (985 - 760) / 2 truncates
  // to 112.
  EXPECT_EQ(centreInWorkArea(Rect{1920, 0, 1280, 985}, 1120, 760), (Rect{2000, 112, 1120, 760}));
}
