/*
 * Checks the colour theme that QML reads by property name: which theme a mode and the system's
 * brightness select, how a change is blended over 450 ms, and the fonts, sizes and component
 * colours that go with it. Each test makes its own AppTheme, so nothing leaks through the
 * process-wide instance. A setter that changes the outcome starts a blend from the colours shown
 * at that moment; setAnimationTime() then moves it to a chosen millisecond and finishAnimation()
 * to its end, so no test waits for a clock.
 */
#include "core/theme.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include "qt_printers.h"

using namespace vlm::app;

namespace {

// Matched by position with `expected` in the first test: a field added or moved here must be added
// or moved there too.
const char* const kBrandFields[] = {"accent",    "accent2",    "download",     "upload",    "ping",    "glass",
                                    "hairline",  "fill",       "fillEnd",      "onFill",    "bigFill", "bigFillEnd",
                                    "onBigFill", "accentText", "downloadText", "uploadText"};

// Gives an invalid colour when the property does not exist, so a misspelt name fails a comparison
// with a real colour.
QColor prop(const QObject& o, const char* name) { return o.property(name).value<QColor>(); }

TEST(Theme, ExposesEveryBrandFieldUnderItsName) {
  AppTheme theme(nullptr);
  const Brand& b = theme.brand();
  const QColor expected[] = {b.accent,    b.accent2,    b.download,     b.upload,    b.ping,    b.glass,
                             b.hairline,  b.fill,       b.fillEnd,      b.onFill,    b.bigFill, b.bigFillEnd,
                             b.onBigFill, b.accentText, b.downloadText, b.uploadText};
  for (size_t k = 0; k < std::size(kBrandFields); ++k) {
    const int index = theme.metaObject()->indexOfProperty(kBrandFields[k]);
    // indexOfProperty() returns -1 for an unknown name, so this has to stop the test before the
    // index is used. The notify signal matters because QML bindings would not update without one.
    ASSERT_GE(index, 0) << kBrandFields[k];
    EXPECT_TRUE(theme.metaObject()->property(index).hasNotifySignal()) << kBrandFields[k];
    EXPECT_EQ(prop(theme, kBrandFields[k]), expected[k]) << kBrandFields[k];
  }
  EXPECT_EQ(theme.colors(), buildTheme(0xFFFF6D00u, false)) << "light theme of the default accent at first";
  EXPECT_FALSE(theme.property("dark").toBool());
}

TEST(Theme, ModeAndSystemBrightnessPickTheTheme) {
  AppTheme theme(nullptr);
  struct Case {
    ThemeMode mode;
    bool systemDark;
    bool dark;
  } cases[] = {{ThemeMode::System, false, false}, {ThemeMode::System, true, true}, {ThemeMode::Light, true, false},
               {ThemeMode::Dark, false, true},    {ThemeMode::Dark, true, true},   {ThemeMode::Light, false, false}};
  // One theme goes through all the cases, so each starts from the colours of the one before;
  // without finishAnimation() a change such as dark to light would be compared in mid-blend. Only
  // ThemeMode::System follows systemDark.
  for (const auto& c : cases) {
    theme.setThemeMode(c.mode);
    theme.setSystemDark(c.systemDark);
    theme.finishAnimation();
    EXPECT_EQ(theme.dark(), c.dark) << int(c.mode) << c.systemDark;
    EXPECT_EQ(theme.colors(), c.dark ? theme.darkTheme() : theme.light());
  }
}

TEST(Theme, ChangeAnimatesOver450MsWithEaseOutCubic) {
  AppTheme theme(nullptr);
  // Taken before the mode changes, as the start of the blend that the checks below recompute.
  const ThemeColors from = theme.colors();
  QSignalSpy changed(&theme, &AppTheme::changed);
  theme.setThemeMode(ThemeMode::Dark);
  EXPECT_TRUE(theme.animating());
  const ThemeColors to = theme.darkTheme();

  theme.setAnimationTime(90);  // 20 % of the time
  // OutCubic is 1 - (1 - p)^3: at 90 of 450 ms p is 0.2, which gives 1 - 0.512 = 0.488. That is
  // just under one half, so onFill, which switches instead of blending, still has its old value.
  const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.2);
  EXPECT_NEAR(eased, 0.488, 0.001);
  EXPECT_EQ(theme.brand(), from.brand.lerp(to.brand, eased));
  EXPECT_EQ(theme.brand().onFill, from.brand.onFill) << "before the midpoint";

  // Half the time is already 0.875 of the way: 1 - 0.5^3.
  theme.setAnimationTime(225);
  EXPECT_EQ(theme.colors().pageSurface,
            lerpColor(from.pageSurface, to.pageSurface, QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5)));
  theme.setAnimationTime(450);
  EXPECT_FALSE(theme.animating());
  EXPECT_EQ(theme.colors(), to);
  EXPECT_GE(changed.count(), 3);
}

TEST(Theme, RetargetStartsFromTheColoursOnScreen) {
  AppTheme theme(nullptr);
  theme.setThemeMode(ThemeMode::Dark);
  theme.setAnimationTime(100);
  const ThemeColors midway = theme.colors();
  theme.setSeed(QColor(0x29, 0x62, 0xFF));
  EXPECT_TRUE(theme.animating());
  // Time counts from the new change, so 0 must show the half-blended accent and not that of either
  // finished theme. At 450 the new seed is in place and the theme is still dark.
  theme.setAnimationTime(0);
  EXPECT_EQ(theme.colors().brand.accent, midway.brand.accent) << "no jump";
  theme.setAnimationTime(450);
  EXPECT_EQ(theme.colors(), buildTheme(0xFF2962FFu, true));
}

TEST(Theme, SettingTheSameValueDoesNotAnimate) {
  AppTheme theme(nullptr);
  // These are the values a new theme already has, so no setter has anything to blend.
  theme.setSeed(QColor(0xFF, 0x6D, 0x00));
  theme.setThemeMode(ThemeMode::System);
  theme.setSystemDark(false);
  EXPECT_FALSE(theme.animating());
}

TEST(Theme, TextStylesAndComponentSettings) {
  AppTheme theme(nullptr);
  struct Case {
    const char* name;
    const char* family;
    int px;
    int weight;
  } cases[] = {{"displayLarge", "Outfit", 57, 400},      {"displaySmall", "Outfit", 36, 400},
               {"headlineLarge", "Outfit", 32, 700},     {"headlineSmall", "Outfit", 24, 700},
               {"titleLarge", "Outfit", 22, 600},        {"titleMedium", "Manrope", 16, 500},
               {"bodyMedium", "Manrope", 14, 400},       {"labelMedium", "Manrope", 12, 500},
               {"navLabelSelected", "Manrope", 12, 700}, {"filledButtonFont", "Manrope", 14, 700}};
  for (const auto& c : cases) {
    const QFont f = theme.property(c.name).value<QFont>();
    EXPECT_EQ(f.family(), c.family) << c.name;
    EXPECT_EQ(f.pixelSize(), c.px) << c.name;
    EXPECT_EQ(f.weight(), c.weight) << c.name;
  }
  EXPECT_EQ(theme.property("navBarHeight").toInt(), 72);
  EXPECT_EQ(theme.property("dialogRadius").toInt(), 28);
  EXPECT_EQ(theme.property("filledButtonRadius").toInt(), 16);
  EXPECT_EQ(theme.lineHeight("bodyMedium"), 20);
  EXPECT_EQ(prop(theme, "navBarBackground"), QColor(Qt::white));
  // Alpha is the opacity times 255, rounded: 0.16 gives 40.8, so 41, and the dark theme's 0.22
  // gives 56.1, so 56.
  EXPECT_EQ(prop(theme, "navIndicator").alpha(), 41);  // 0.16
  EXPECT_EQ(prop(theme, "filledButtonBackground"), theme.brand().fill);
  theme.setThemeMode(ThemeMode::Dark);
  // Needed before the dark values are read, since the properties would otherwise still be at the
  // start of the blend.
  theme.finishAnimation();
  EXPECT_EQ(prop(theme, "navBarBackground"), QColor::fromRgba(0xFF0D0D11));
  EXPECT_EQ(prop(theme, "navIndicator").alpha(), 56);  // 0.22
  EXPECT_EQ(prop(theme, "dialogBackground"), QColor::fromRgba(0xFF141418));
  EXPECT_EQ(prop(theme, "sheetBackground"), QColor::fromRgba(0xFF07070A));
}

}  // namespace
