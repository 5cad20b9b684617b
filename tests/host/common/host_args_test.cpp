#include <gtest/gtest.h>

#include "common/host_args.h"

using namespace vlm::host;

TEST(HiddenSwitch, OnlyTheExactWholeArgumentCounts) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  };
  const Case cases[] = {
      {{}, false},
      {{"--hidden"}, true},
      {{"--verbose", "--hidden"}, true},
      {{"--Hidden"}, false},
      {{"--HIDDEN"}, false},
      {{"-hidden"}, false},
      {{"--hidden "}, false},
      {{" --hidden"}, false},
      {{"--hidden=1"}, false},
      {{"x--hidden"}, false},
      {{""}, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(hasHiddenSwitch(c.args), c.hidden) << joined;
  }
}

TEST(WindowPlacement, CentresAndShrinksToTheWorkArea) {
  struct Case {
    Rect work;
    int w, h;
    Rect expected;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1040}, 1120, 760, {400, 140, 1120, 760}},
      {{0, 0, 1366, 728}, 1120, 760, {123, 0, 1120, 728}},             // too tall: shrinks
      {{0, 0, 1000, 600}, 1120, 760, {0, 0, 1000, 600}},               // shrinks both ways
      {{1920, 40, 1280, 984}, 1120, 760, {2000, 152, 1120, 760}},      // second monitor, offset top
      {{0, 0, 1121, 761}, 1120, 760, {0, 0, 1120, 760}},               // odd remainder truncates
      {{-1280, -100, 1280, 1023}, 1120, 760, {-1200, 31, 1120, 760}},  // negative origin
  };
  for (const auto& c : cases) {
    auto r = centreInWorkArea(c.work, c.w, c.h);
    EXPECT_EQ(r, c.expected) << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
}
