// Pure rules of the Windows host: pixel conversions, the meter's placement, the Run value's
// text and text conversion.
#include <gtest/gtest.h>

#include "common/pixels.h"
#include "meter_pixels.h"
#include "system_services.h"
#include "taskbar_meter.h"
#include "text_convert.h"

using namespace vlm;
using namespace vlm::win32;

// Checks pure functions of the Windows host on fixed inputs, with no window or message loop. The
// pixel tests compare whole buffers or single pixels, the placement tests vary one base taskbar
// layout, and the last tests compare command and converted strings. The tests share no mutable
// state, so they can run in any order.
TEST(MeterPixels, PremultipliesIntoBgraRoundingDown) {
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128, 200, 100, 50, 0, 10, 20, 30, 77};
  const Bytes out = RgbaToPremultipliedBgra(rgba, sizeof(rgba), 2, 2);
  // Red and blue swap places and each colour becomes c * a / 255, so half-transparent blue gives
  // 255 * 128 / 255 = 128. Alpha 0 clears the colours too.
  const Bytes expected = {0, 0, 255, 255, 128, 0, 0, 128, 0, 0, 0, 0, 30 * 77 / 255, 20 * 77 / 255, 10 * 77 / 255, 77};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(expected[12], 9);  // 2310 / 255 = 9.06: rounded down, not to nearest
}

TEST(MeterPixels, RefusesBadSizesAndIgnoresExtraBytes) {
  // One byte short of the 2 * 2 * 4 = 16 that the size needs.
  const Bytes fifteen(15, 1);
  EXPECT_TRUE(RgbaToPremultipliedBgra(fifteen.data(), fifteen.size(), 2, 2).empty());
  EXPECT_TRUE(RgbaToPremultipliedBgra(fifteen.data(), fifteen.size(), 0, 2).empty());
  // The product of -1 and -1 is one pixel, which fifteen bytes would cover, so each side's sign
  // has to count.
  EXPECT_TRUE(RgbaToPremultipliedBgra(fifteen.data(), fifteen.size(), -1, -1).empty());
  const Bytes twenty(20, 255);
  EXPECT_EQ(RgbaToPremultipliedBgra(twenty.data(), twenty.size(), 2, 2).size(), 16u);
  // 2^20 * 2^20 * 4 is 2^42, which wraps to 0 in 32 bits and would then seem to fit in 16 bytes.
  EXPECT_FALSE(vlm::host::HasRgbaPixels(size_t{16}, 1 << 20, 1 << 20));
}

TEST(MeterPixels, HoverFillsTransparentPixelsAndKeepsOpaqueOnes) {
  // 12 x 12 at 96 DPI: inset = radius = 4.
  Bytes pixels(12 * 12 * 4, 0);
  // Points into the buffer, so pixels must not be resized while it is in use.
  auto at = [&](int x, int y) { return pixels.data() + (y * 12 + x) * 4; };
  std::fill(at(6, 6), at(6, 6) + 4, 255);  // one opaque white pixel in the middle
  PaintHoverHighlight(pixels, 12, 12, 4, 4, 31, 31);
  // Dark taskbar: a transparent pixel inside the band becomes 31, 31, 31, alpha 31.
  EXPECT_EQ(Bytes(at(6, 5), at(6, 5) + 4), (Bytes{31, 31, 31, 31}));
  EXPECT_EQ(Bytes(at(6, 6), at(6, 6) + 4), (Bytes{255, 255, 255, 255}));
  // Rows above the inset stay untouched, and so does the band's rounded corner.
  EXPECT_EQ(Bytes(at(6, 3), at(6, 3) + 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Bytes(at(6, 8), at(6, 8) + 4), (Bytes{0, 0, 0, 0}));  // height - inset is exclusive
  EXPECT_EQ(at(0, 4)[3], 0);                                      // corner: dx = 4, dy = 4 -> outside the radius
  EXPECT_EQ(at(4, 4)[3], 31);                                     // dx = 0, dy = 4 -> on the edge, inside
  // Light taskbar: black at alpha 20.
  Bytes light(12 * 12 * 4, 0);
  PaintHoverHighlight(light, 12, 12, 4, 4, 0, 20);
  EXPECT_EQ(Bytes(light.begin() + (5 * 12 + 6) * 4, light.begin() + (5 * 12 + 6) * 4 + 4), (Bytes{0, 0, 0, 20}));
}

namespace {
// The base case: a 48-pixel-high bar along the bottom. With a margin of 4 at 96 DPI, the meter's
// left edge is 1700 - 200 - 4 = 1496.
MeterLayoutInput Taskbar1920() {
  MeterLayoutInput in;
  in.taskbar = RECT{0, 1032, 1920, 1080};
  in.notifyArea = RECT{1700, 1032, 1920, 1080};
  in.width = 200;
  in.height = 48;
  in.dpi = 96;
  return in;
}
}  // namespace

TEST(MeterPlacement, SitsLeftOfTheNotificationAreaOrHides) {
  struct Case {
    const char* name;
    std::optional<RECT> taskList;
    int widgetsLeft;
    int dpi;
    // No value means the meter must hide.
    std::optional<LONG> x;
  };
  // A task list ending at 1500 passes 1496 and hides the meter, while one ending at 1492 leaves
  // exactly the margin. A usable Widgets edge replaces the notification area's: 1600 - 200 - 4 =
  // 1396.
  const Case cases[] = {
      {"against the notification area", std::nullopt, -1, 96, 1496},
      {"task list leaves no room", RECT{100, 1032, 1500, 1080}, -1, 96, std::nullopt},
      {"task list leaves just enough", RECT{100, 1032, 1492, 1080}, -1, 96, 1496},
      {"empty task list rectangle is ignored", RECT{1500, 1032, 1500, 1080}, -1, 96, 1496},
      {"left of the Widgets button", RECT{100, 1032, 1200, 1080}, 1600, 96, 1396},
      {"Widgets edge left of the task list is ignored", RECT{100, 1032, 1200, 1080}, 1100, 96, 1496},
      {"Widgets edge past the notification area is ignored", std::nullopt, 1800, 96, 1496},
      {"144 DPI margin is 6", std::nullopt, -1, 144, 1494},
      {"unknown DPI counts as 96", std::nullopt, -1, 0, 1496},
  };
  for (const Case& c : cases) {
    MeterLayoutInput in = Taskbar1920();
    in.taskList = c.taskList;
    in.widgetsLeft = c.widgetsLeft;
    in.dpi = c.dpi;
    const std::optional<POINT> at = ComputeMeterPosition(in);
    // Stops on a mismatch, so c.x holds a value wherever it is dereferenced below.
    ASSERT_EQ(at.has_value(), c.x.has_value()) << c.name;
    if (at) {
      EXPECT_EQ(at->x, *c.x) << c.name;
      EXPECT_EQ(at->y, 1032) << c.name;
    }
  }
}

TEST(MeterPlacement, CentresVerticallyAndHidesOnAVerticalTaskbar) {
  MeterLayoutInput in = Taskbar1920();
  in.height = 31;
  // 17 / 2 rounds down to 8, giving y = 1040.
  EXPECT_EQ(ComputeMeterPosition(in)->y, 1032 + (48 - 31) / 2);
  MeterLayoutInput vertical = Taskbar1920();
  vertical.taskbar = RECT{0, 0, 48, 1080};
  vertical.notifyArea = RECT{0, 900, 48, 1080};
  EXPECT_FALSE(ComputeMeterPosition(vertical));
}

TEST(LaunchAtLogin, CommandIsTheQuotedPathAndTheHiddenSwitch) {
  EXPECT_EQ(LaunchAtLoginCommand(L"C:\\Program Files\\Velmora\\Velmora.exe"),
            L"\"C:\\Program Files\\Velmora\\Velmora.exe\" --hidden");
}

TEST(TextConvert, RoundTripsAndRejectsBrokenUtf16) {
  EXPECT_EQ(Utf8FromWide(L"Velmora \u00e9\U0001F600"), "Velmora \xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(WideFromUtf8("Velmora \xC3\xA9\xF0\x9F\x98\x80"), L"Velmora \u00e9\U0001F600");
  EXPECT_EQ(Utf8FromWide(static_cast<const wchar_t*>(nullptr)), "");
  // A high surrogate followed by a plain letter has no partner. The whole string then converts to
  // empty, not just the broken unit.
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  EXPECT_EQ(Utf8FromWide(lone), "");
  EXPECT_EQ(CommandLineArgToUtf8(lone), "");
  // The literal is split because a hex escape would otherwise take the b as another digit. In this
  // direction a bad byte becomes U+FFFD and the rest survives.
  EXPECT_EQ(WideFromUtf8("a\xFF"
                         "b"),
            L"a\uFFFDb");
  EXPECT_EQ(WideFromUtf8(""), L"");
}

TEST(TextConvert, SplitsTheCommandLineByWindowsRules) {
  // The program name is dropped, quotes group words, and a backslash before a quote yields a
  // literal quote.
  EXPECT_EQ(ReadCommandLineArguments(L"Velmora.exe --hidden \"two words\" x\\\"y"),
            (std::vector<std::string>{"--hidden", "two words", "x\"y"}));
  EXPECT_EQ(ReadCommandLineArguments(L"Velmora.exe"), std::vector<std::string>{});
}
