/*
 * Checks how a theme is derived from one seed colour: contrast, readable text, fills, accents,
 * surfaces and the blend between two brands. The first tests take the helpers contrastRatio,
 * readableOn and fillFor alone; the later ones run buildTheme, whose results must keep the same
 * contrast limits. Many expected values come from stepping HSL lightness, and colours are rounded
 * to 8 bits for each channel, so comparisons of hue and lightness allow a small tolerance.
 */
#include "core/brand.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vlm::app;

namespace {

constexpr QRgb kOrange = 0xFFFF6D00u;

// Lightness here is the HSL value from 0 to 1, not the relative luminance that contrast is based
// on.
double lightness(const QColor& c) { return c.toHsl().lightnessF(); }

// The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21, and
// swapping the colours changes nothing. Equal colours give 1.
TEST(Brand, ContrastRatio) {
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(QColor(10, 20, 30), QColor(10, 20, 30)), 1.0, 1e-12);
  EXPECT_NEAR(contrastRatio(QColor(255, 255, 255, 0), Qt::black), 21.0, 1e-9) << "alpha is ignored";
  EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// Each step takes 0.02 off the lightness: 1 - 27 * 0.02 = 0.46, and 0.46 * 255 = 117.3 gives grey
// 117. One step earlier, 0.48 gives 122, which still fails.
TEST(Brand, ReadableOnWhiteStopsAfter27StepsAtLightness046) {
  const QColor c = readableOn(Qt::white, Qt::white);
  EXPECT_EQ(c, QColor(117, 117, 117)) << "lightness 0.46";
  EXPECT_GE(contrastRatio(c, Qt::white), 4.5);
  EXPECT_LT(contrastRatio(QColor(122, 122, 122), Qt::white), 4.5) << "the step before (0.48) did not pass";
}

// 0x20 has lightness 0.125; 17 steps of 0.02 bring it to 0.465, which is 0x77. A ratio of 30 lies
// above the possible 21, so the step limit ends the search, by then at white.
TEST(Brand, ReadableOnCases) {
  struct Case {
    const char* name;
    QColor fg, bg;
    double ratio;
    QColor expected;
  } cases[] = {
      {"already readable is kept, made opaque", QColor(0, 0, 0, 40), Qt::white, 4.5, QColor(0, 0, 0)},
      {"dark on black lightens in steps of 0.02", QColor(0x20, 0x20, 0x20), Qt::black, 4.5, QColor(0x77, 0x77, 0x77)},
      {"impossible ends after 50 steps", QColor(128, 128, 128), QColor(128, 128, 128), 30, QColor(255, 255, 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(readableOn(c.fg, c.bg, c.ratio), c.expected) << c.name;
  // Lightening direction: background luminance at or below 0.4.
  const QColor onDark = readableOn(QColor(0x10, 0x30, 0x80), QColor(0x20, 0x20, 0x20));
  EXPECT_GT(lightness(onDark), lightness(QColor(0x10, 0x30, 0x80)));
  EXPECT_GE(contrastRatio(onDark, QColor(0x20, 0x20, 0x20)), 4.5);
}

// Above luminance 0.45 the fill stays and the text adapts. The hue may be off by 3 degrees,
// because 8-bit rounding shifts it more in dark colours.
TEST(Brand, FillForLightColourKeepsItWithDarkTextOfItsHue) {
  const QColor yellow(0xFF, 0xD5, 0x4F);
  ASSERT_GT(relativeLuminance(yellow), 0.45);
  const auto [fill, text] = fillFor(yellow);
  EXPECT_EQ(fill, yellow);
  EXPECT_GE(contrastRatio(fill, text), 4.5);
  EXPECT_LT(lightness(text), 0.3);
  EXPECT_NEAR(text.toHsl().hslHueF() * 360, yellow.toHsl().hslHueF() * 360, 3.0);
}

// At or below luminance 0.45 the text is white and the fill is darkened until the ratio is met.
TEST(Brand, FillForDarkColourDarkensInStepsForWhiteText) {
  for (const QColor base : {QColor(0x1E, 0x88, 0xE5), QColor(0xE5, 0x39, 0x35), QColor(0x43, 0xA0, 0x47)}) {
    ASSERT_LE(relativeLuminance(base), 0.45);
    for (double ratio : {4.5, 3.0}) {
      const auto [fill, text] = fillFor(base, ratio);
      EXPECT_EQ(text, QColor(Qt::white));
      EXPECT_GE(contrastRatio(fill, Qt::white), ratio);
      const double steps = (lightness(base) - lightness(fill)) / 0.014;
      EXPECT_NEAR(steps, std::round(steps), 0.3) << "darkened by whole steps of 0.014";
      // One step less would not have been enough.
      if (std::round(steps) >= 1) {
        QColor lighter =
            QColor::fromHslF(fill.toHsl().hslHueF(), fill.toHsl().hslSaturationF(), lightness(fill) + 0.014);
        EXPECT_LT(contrastRatio(lighter, Qt::white), ratio + 0.05);
      }
    }
  }
}

// Greys show the limits directly. White comes down to 158 / 255 = 0.62 in dark mode and 133 / 255
// = 0.52 in light mode; black goes up to 115 / 255 = 0.45 in both. The orange has lightness 0.5,
// between the limits, and is unchanged.
TEST(Brand, AccentLightnessClamp) {
  struct Case {
    QRgb seed;
    bool dark;
    QColor accent;
  } cases[] = {
      {kOrange, true, QColor(0xFF, 0x6D, 0x00)}, {kOrange, false, QColor(0xFF, 0x6D, 0x00)},
      {0xFFFFFFFF, true, QColor(158, 158, 158)}, {0xFFFFFFFF, false, QColor(133, 133, 133)},
      {0xFF000000, true, QColor(115, 115, 115)}, {0xFF000000, false, QColor(115, 115, 115)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(buildTheme(c.seed, c.dark).brand.accent, c.accent) << std::hex << c.seed << c.dark;
}

// Runs seven seeds in both modes, with white, black and grey as extremes. Normal text needs a
// ratio of 4.5, text on big fills 3.0, and both ends of each gradient must meet it.
TEST(Brand, BuildThemeRules) {
  for (QRgb seed : {kOrange, 0xFFFFFFFFu, 0xFF000000u, 0xFF2962FFu, 0xFF00C853u, 0xFFD500F9u, 0xFF808080u}) {
    for (bool dark : {false, true}) {
      SCOPED_TRACE(QString("seed %1 %2").arg(seed, 8, 16).arg(dark ? "dark" : "light").toStdString());
      const ThemeColors t = buildTheme(seed, dark);
      const Brand& b = t.brand;
      EXPECT_EQ(b.download, b.accent);
      EXPECT_EQ(b.downloadText, b.accentText);
      EXPECT_GE(contrastRatio(b.accentText, t.cardSurface), 4.5);
      EXPECT_GE(contrastRatio(b.uploadText, t.cardSurface), 4.5);
      EXPECT_GE(contrastRatio(b.fill, b.onFill), 4.5);
      EXPECT_GE(contrastRatio(b.fillEnd, b.onFill), 4.5) << "text stays readable along the gradient";
      EXPECT_GE(contrastRatio(b.bigFill, b.onBigFill), 3.0);
      EXPECT_GE(contrastRatio(b.bigFillEnd, b.onBigFill), 3.0);
      EXPECT_NEAR(b.upload.toHsl().hslSaturationF(), 0.85, 0.02);
      EXPECT_NEAR(lightness(b.upload), dark ? 0.6 : 0.45, 0.01);
      EXPECT_EQ(b.ping, dark ? QColor(0xB8, 0xB9, 0xC9) : QColor(0x5E, 0x60, 0x75));
      EXPECT_EQ(b.glass, dark ? QColor(255, 255, 255, 11) : QColor(255, 255, 255, 191));
      EXPECT_EQ(b.hairline, dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 15));
      // Dark surfaces are fixed colours whatever the seed; light ones follow the scheme computed
      // from it.
      if (dark) {
        EXPECT_EQ(t.pageSurface, QColor(0, 0, 0));
        EXPECT_EQ(t.cardSurface, QColor(20, 20, 20));
        EXPECT_EQ(t.surface, QColor(0, 0, 0));
        EXPECT_EQ(t.surfaceContainerLowest, QColor(0, 0, 0));
        EXPECT_EQ(t.surfaceContainerLow, QColor::fromRgba(0xFF07070A));
        EXPECT_EQ(t.surfaceContainer, QColor::fromRgba(0xFF0D0D11));
        EXPECT_EQ(t.surfaceContainerHigh, QColor::fromRgba(0xFF141418));
        EXPECT_EQ(t.surfaceContainerHighest, QColor::fromRgba(0xFF1C1C21));
      } else {
        EXPECT_EQ(t.pageSurface, lerpColor(t.surface, QColor::fromRgba(0xFFF6F4F2), 0.6));
        EXPECT_EQ(t.cardSurface, t.pageSurface);
        EXPECT_EQ(t.surface, QColor::fromRgba(vlm::app::hct::fidelityScheme(seed, false).surface));
      }
    }
  }
}

TEST(Brand, Accent2AndUploadHues) {
  const Brand b = buildTheme(kOrange, true).brand;
  const double accentHue = b.accent.toHsl().hslHueF() * 360;
  EXPECT_NEAR(b.accent2.toHsl().hslHueF() * 360, accentHue + 18, 1.0);
  EXPECT_NEAR(lightness(b.accent2), 0.58, 0.01) << "seed lightness 0.5 + 0.08";
  // The upload hue lies 165 degrees on from the accent; fmod brings a sum past 360 back into the
  // circle.
  EXPECT_NEAR(b.upload.toHsl().hslHueF() * 360, std::fmod(accentHue + 165, 360), 1.0);
}

// Text colours switch at 0.5 instead of blending, since a mix of dark and white text would be hard
// to read on either fill.
TEST(Brand, LerpSwitchesTextOnFillsAtTheMidpoint) {
  const Brand a = buildTheme(0xFFFFEB3Bu, false).brand;  // light accent: dark text on fills
  const Brand b = buildTheme(0xFF0D47A1u, true).brand;   // dark accent: white text
  // If both brands used the same text colour, the switch could not be seen.
  ASSERT_NE(a.onFill, b.onFill);
  EXPECT_EQ(a.lerp(b, 0.0), a);
  EXPECT_EQ(a.lerp(b, 1.0), b);
  const Brand early = a.lerp(b, 0.49), late = a.lerp(b, 0.5);
  EXPECT_EQ(early.onFill, a.onFill);
  EXPECT_EQ(early.onBigFill, a.onBigFill);
  EXPECT_EQ(late.onFill, b.onFill);
  EXPECT_EQ(late.onBigFill, b.onBigFill);
  EXPECT_EQ(late.accent, lerpColor(a.accent, b.accent, 0.5));
  // The alpha is the rounded mean: light 191 and dark 11 give 101.
  EXPECT_EQ(late.glass.alpha(), (a.glass.alpha() + b.glass.alpha() + 1) / 2);
}

// The gradient ends at the far corner, not at the size: 10 + 100 = 110 and 20 + 50 = 70.
TEST(Brand, BigFillGradientRunsCornerToCorner) {
  const Brand b = buildTheme(kOrange, true).brand;
  const QLinearGradient g = b.bigFillGradient(QRectF(10, 20, 100, 50));
  EXPECT_EQ(g.start(), QPointF(10, 20));
  EXPECT_EQ(g.finalStop(), QPointF(110, 70));
  ASSERT_EQ(g.stops().size(), 2);
  EXPECT_EQ(g.stops()[0].second, b.bigFill);
  EXPECT_EQ(g.stops()[1].second, b.bigFillEnd);
}

}  // namespace
