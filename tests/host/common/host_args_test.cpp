/*
 * Checks how start-up arguments are interpreted and how the first window is placed, mostly through
 * tables of cases. The hidden switch is matched as one exact argument; readCommandLine applies the
 * same strictness and sorts a whole argument list into start, print or refuse. Failure messages
 * join the arguments in brackets, so that empty strings and stray spaces stay visible.
 */
#include <gtest/gtest.h>

#include <algorithm>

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
  // Each side is clamped to the work area first, then half the remainder is added to the origin.
  // For the negative origin, -1280 + (1280 - 1120) / 2 = -1200 and -100 + (1023 - 760) / 2 = 31.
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

TEST(CommandLine, HelpVersionAndUnknownArgumentsAreAnsweredBeforeStarting) {
  using Kind = CommandLineRequest::Kind;
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    bool hidden;
    int exitCode;
    std::string textHas;  // "" for a start
  };
  const std::string version = versionText();
  const Case cases[] = {
      {{}, Kind::Start, false, 0, ""},
      {{"--hidden"}, Kind::Start, true, 0, ""},
      {{"--hidden", "--hidden"}, Kind::Start, true, 0, ""},
      {{"--version"}, Kind::Print, false, 0, version + "\n"},
      {{"--help"}, Kind::Print, false, 0, "--hidden"},
      {{"-h"}, Kind::Print, false, 0, "Usage: velmora"},
      {{"/?"}, Kind::Print, false, 0, "Usage: velmora"},
      {{"--hidden", "--help"}, Kind::Print, false, 0, "--version"},
      {{"--version", "--help"}, Kind::Print, false, 0, "Usage: velmora"},
      {{"--Hidden"}, Kind::Refuse, false, 2, "unknown argument \"--Hidden\""},
      {{"--hidden=1"}, Kind::Refuse, false, 2, "\"--hidden=1\""},
      {{""}, Kind::Refuse, false, 2, "unknown argument \"\""},
      {{"--help", "--bogus"}, Kind::Refuse, false, 2, "\"--bogus\""},
      {{"--hidden", "x\n\x1b[2J"}, Kind::Refuse, false, 2, "\"x??[2J\""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += "[" + a + "]";
    const CommandLineRequest r = readCommandLine(c.args);
    EXPECT_EQ(r.kind, c.kind) << joined;
    EXPECT_EQ(r.exitCode, c.exitCode) << joined;
    // The hidden flag is compared for starts only; in the other rows its value is just a filler.
    if (c.kind == Kind::Start) {
      EXPECT_EQ(r.hidden, c.hidden) << joined;
      EXPECT_TRUE(r.text.empty()) << joined;
    } else {
      EXPECT_NE(r.text.find(c.textHas), std::string::npos) << joined << " gave " << r.text;
      EXPECT_EQ(r.text.back(), '\n') << joined;
    }
    if (c.kind == Kind::Refuse) {
      // A refusal holds one newline, its last character, so an argument containing line breaks
      // cannot spread the message over several lines.
      EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 1) << "one line: " << r.text;
    }
  }
  EXPECT_EQ(version, std::string("Velmora ") + VLM_TEST_VERSION + " (build " + VLM_TEST_BUILD + ")");
}
