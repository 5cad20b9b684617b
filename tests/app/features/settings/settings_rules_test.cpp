// The settings page's arithmetic: which accent preset is selected, how the ten swatches wrap,
// and the custom accent picker's sliders, hex code and preview colours.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "core/brand.h"
#include "features/settings/accent_picker.h"
#include "features/settings/settings_rules.h"

using namespace vlm::app;

namespace {

TEST(AccentPresetsTest, OnlyAnExactColourSelectsAPreset) {
  EXPECT_EQ(presetIndexOf(0xFFFF6D00u), 0) << "the default accent is Orange";
  // The result is a zero-based position in the preset list, and -1 stands for a colour that is in
  // none of the places.
  EXPECT_EQ(presetIndexOf(0xFFFFB300u), 8);
  EXPECT_EQ(presetIndexOf(0xFFFF6D01u), -1) << "one step away from Orange is a custom accent";
  EXPECT_EQ(presetIndexOf(0x80FF6D00u), -1) << "the alpha byte counts too";
}

// One card width with the gap and block width expected for it.
struct Wrap {
  double width;
  double gap;
  double block;
};

TEST(SwatchLayoutTest, GapAndBlockWidthForTenSwatches) {
  const double inf = std::numeric_limits<double>::infinity();
  // A swatch is 48 wide, so ten with nine gaps of 12 need 480 + 108 = 588. Five need 240 + 48 =
  // 288 and four need 192 + 36 = 228, each with 0.02 added. At 400 six would fit, but five and
  // five is expected. At 587 the gap is (587 - 480) / 9 less 0.01, so the row fits with 0.09 to
  // spare.
  const Wrap cases[] = {
      {inf, 12, inf},
      {588, 12, 588},                // exactly one row
      {700, 12, 700},                // room to spare: the block takes the width
      {400, 12, 288.02},             // two rows of five
      {250, 12, 228.02},             // rows of four, four and two
      {587, 107.0 / 9 - 0.01, 587},  // a pixel short of one row at 12: one row, gaps narrowed
  };
  for (const Wrap& c : cases) {
    // The gap comes first because the block width is worked out from it.
    const double gap = swatchSpacing(10, c.width);
    EXPECT_NEAR(gap, c.gap, 1e-9) << "width " << c.width;
    const double block = swatchBlockWidth(10, c.width, gap);
    // The difference of two infinities is NaN, so an unbounded block is checked with isinf and not
    // with a tolerance.
    if (std::isinf(c.block)) {
      EXPECT_TRUE(std::isinf(block));
    } else {
      EXPECT_NEAR(block, c.block, 1e-9) << "width " << c.width;
    }
  }
  // A width that is not a number falls back to the full gap.
  EXPECT_DOUBLE_EQ(swatchSpacing(10, std::nan("")), 12);
}

// In any narrow card the gap stays within 6..12 and the rows that the block makes are full
// except the last: the block holds d swatches per row and no row needs more room than it has.
TEST(SwatchLayoutTest, NarrowCardsKeepGapsInRangeAndRowsFull) {
  // Runs from the width of a single swatch up to just under the 588 of a full row. Steps of 7.5
  // are exact in binary, so the widths don't drift.
  for (double w = 48; w < 588; w += 7.5) {
    const double gap = swatchSpacing(10, w);
    EXPECT_GE(gap, 6) << w;
    EXPECT_LE(gap, 12) << w;
    const double block = swatchBlockWidth(10, w, gap);
    // n swatches take n * 48 + (n - 1) * gap, so adding one more gap makes the sum divisible by 48
    // + gap. For 288.02 and 12 that is 300.02 / 60, which floors to 5; the spare 0.02 keeps
    // rounding from making it 4.
    const int perRow = std::max(1, int(std::floor((block + gap) / (48 + gap))));
    // Division rounded up: four per row gives 13 / 4 = 3 rows.
    const int rows = (10 + perRow - 1) / perRow;
    // The block may pass the card by the 0.01 that keeps a full row from wrapping.
    EXPECT_LE(block, std::max(w + 0.01, 48.02) + 1e-9) << "the block fits the card at " << w;
    // The block must use the fewest swatches per row that still give this number of rows. Six per
    // row makes two rows, but 11 / 2 = 5, so six and four would fail where five and five passes.
    EXPECT_EQ((10 + rows - 1) / rows, perRow) << "rows come out even at " << w;
  }
}

TEST(AccentPickerTest, StartsFromTheStartingColourAndReadsItsHex) {
  AccentPickerModel m;
  m.setStartColor(QColor(0xFF, 0x6D, 0x00));
  EXPECT_EQ(m.hex(), "#FF6D00");
  EXPECT_EQ(m.color(), QColor(0xFF, 0x6D, 0x00)) << "untouched, the colour is exactly the start";
  // Qt's own conversion is the reference. Its hue is a fraction of a turn: 109 / 255 of 60 degrees
  // is about 25.6, or 0.071.
  const QColor hsv = QColor(0xFF, 0x6D, 0x00).toHsv();
  EXPECT_NEAR(m.hueT(), hsv.hsvHueF(), 1e-3);
  EXPECT_NEAR(m.saturationT(), 1.0, 1e-3);
  EXPECT_NEAR(m.brightnessT(), 1.0, 1e-3);
  // A later start colour must not overwrite the one being edited.
  m.setStartColor(QColor(Qt::blue));
  EXPECT_EQ(m.hex(), "#FF6D00") << "the start is taken once";
}

TEST(AccentPickerTest, SlidersStayWithinTheirLimitsAndChangeOnlyTheirOwnPart) {
  AccentPickerModel m;
  m.setStartColor(QColor(0x20, 0x40, 0x80));
  QSignalSpy picked(&m, &AccentPickerModel::colorPicked);
  const double s0 = m.hsv().saturation, v0 = m.hsv().value;
  // A position far past the track counts as its right end. A hue of 360 would be red again, the
  // same as the left end, hence the limit of 359.9.
  m.setSlider(AccentPickerModel::Hue, m.valueAt(10000, 300));
  EXPECT_DOUBLE_EQ(m.hsv().hue, 359.9) << "the right end stays short of a full turn";
  EXPECT_DOUBLE_EQ(m.hsv().saturation, s0);
  EXPECT_DOUBLE_EQ(m.hsv().value, v0);
  // Left of the track counts as 0, which the model then raises to the lowest saturation it
  // accepts, 0.15. Brightness has its own floor of 0.35.
  m.setSlider(AccentPickerModel::Saturation, m.valueAt(-40, 300));
  EXPECT_DOUBLE_EQ(m.hsv().saturation, 0.15);
  m.setSlider(AccentPickerModel::Brightness, 0);
  EXPECT_DOUBLE_EQ(m.hsv().value, 0.35);
  EXPECT_EQ(picked.count(), 3) << "every change is reported";
  EXPECT_EQ(picked.last().at(0).value<QColor>().alpha(), 255) << "reported opaque";
}

TEST(AccentPickerTest, PointerPositionMapsOntoTheTrackBetweenTheThumbHalves) {
  const struct {
    // Half a thumb is 13, so a track of 226 leaves 200 of travel: (113 - 13) / 200 = 0.5. A width
    // of 20 is less than the whole thumb and leaves no travel, so the answer must be 0 and not a
    // division by a negative length.
    double x, w, t;
  } cases[] = {{13, 226, 0}, {113, 226, 0.5}, {213, 226, 1}, {0, 226, 0}, {400, 226, 1}, {5, 20, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(sliderValueAt(c.x, c.w), c.t) << c.x << " in " << c.w;
}

TEST(AccentPickerTest, ScreenReaderStepsClampAndAnnounceWholePercent) {
  AccentPickerModel m;
  // Saturation starts close to the top, so that one step up would pass 1 and has to be clamped.
  m.setStartColor(QColor::fromHsvF(0.5f, 0.98f, 0.5f));
  m.step(AccentPickerModel::Saturation, +1);
  EXPECT_DOUBLE_EQ(m.saturationT(), 1.0);
  EXPECT_EQ(m.spokenValue(m.saturationT()), "100%");
  EXPECT_EQ(m.spokenValue(0.374), "37%");
  // One step is 0.05, taking 0.5 to 0.45.
  m.step(AccentPickerModel::Brightness, -1);
  EXPECT_NEAR(m.brightnessT(), 0.45, 0.01);
}

TEST(AccentPickerTest, HexTextContrastsWithThePreview) {
  EXPECT_EQ(hexTextColor(QColor(0xFF, 0xF5, 0x9D)), QColor::fromRgbF(0, 0, 0, 0.85f)) << "pale yellow";
  EXPECT_EQ(hexTextColor(QColor(0x0D, 0x1B, 0x6E)), QColor(Qt::white)) << "dark blue";
}

TEST(AccentPickerTest, SampleButtonUsesTheAppsFillForTheColour) {
  AccentPickerModel m;
  m.setStartColor(QColor(0xFF, 0xB3, 0x00));
  // The expected colours come from fillFor itself, so the sample stays tied to the app's rule and
  // not to fixed values.
  EXPECT_EQ(m.buttonFill(), fillFor(QColor(0xFF, 0xB3, 0x00)).first);
  EXPECT_EQ(m.buttonText(), fillFor(QColor(0xFF, 0xB3, 0x00)).second);
}

TEST(AccentPickerTest, TypedHexCodes) {
  // The hash is optional, letter case and outer spaces don't matter, and exactly six hex digits
  // must remain. The rgb of a bad code is not used.
  const struct {
    const char* text;
    bool valid;
    QRgb rgb;
  } cases[] = {{"#3d5afe", true, 0xFF3D5AFEu},
               {"00BFA5", true, 0xFF00BFA5u},
               {"  #2EBD59 ", true, 0xFF2EBD59u},
               {"#FFF", false, 0},
               {"#GG0000", false, 0},
               {"#FF6D001", false, 0},
               {"", false, 0},
               {"##FF6D00", false, 0}};
  for (const auto& c : cases) {
    AccentPickerModel m;
    // A new model for each row, so a rejected code is compared with a known colour and not with
    // the previous row's.
    m.setStartColor(QColor(0xFF, 0x6D, 0x00));
    EXPECT_EQ(m.setHex(QString::fromLatin1(c.text)), c.valid) << c.text;
    EXPECT_EQ(m.color().rgba(), c.valid ? c.rgb : 0xFFFF6D00u) << c.text << ": a bad code leaves the colour";
  }
}

TEST(AccentPickerTest, TracksFollowTheColour) {
  AccentPickerModel m;
  m.setStartColor(QColor::fromHsvF(0.0f, 0.5f, 0.8f));
  // Stops the test here if the size is wrong, since the lines below index into the list. Seven
  // stops are 60 degrees apart, so index 2 is 120 degrees, green, and both ends are red.
  ASSERT_EQ(m.hueTrack().size(), 7);
  const auto rgb = [](const QVariant& v) { return v.value<QColor>().rgba(); };
  EXPECT_EQ(rgb(m.hueTrack().first()), 0xFFFF0000u);
  EXPECT_EQ(rgb(m.hueTrack().last()), 0xFFFF0000u);
  EXPECT_EQ(rgb(m.hueTrack()[2]), 0xFF00FF00u);
  const auto sat = m.saturationTrack();
  EXPECT_EQ(sat.first().value<QColor>().hsvSaturationF(), 0.0) << "left end grey";
  // Uses the model's own value, not 0.8, because QColor stores its parts rounded.
  EXPECT_EQ(rgb(sat.last()), (Hsv{0, 1, m.hsv().value}.color().rgba()));
  const auto val = m.brightnessTrack();
  // The dark end is drawn at 0.25, below the 0.35 that the slider can reach.
  EXPECT_EQ(rgb(val.first()), (Hsv{0, m.hsv().saturation, 0.25}.color().rgba()));
}

}  // namespace
