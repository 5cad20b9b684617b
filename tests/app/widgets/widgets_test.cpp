// Drawing and text rules of the shared elements: text-scale fitting, the gauge mapping, the
// area chart's paths and raster cache, the dialog's icon rule, stroke icons and the logo.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQmlParserStatus>
#include <cmath>

#include "widgets/app_icon.h"
#include "widgets/app_logo.h"
#include "widgets/charts.h"
#include "widgets/dialog_rules.h"
#include "widgets/text_fit.h"

using namespace vlm::app;

namespace {

// A measure in which every character is exactly 0.6 of the font size wide.
double fixedMeasure(const QString& text, double size) { return text.size() * size * 0.6; }

// Zero or negative room means there is no limit, so the starting scale comes back as given. In the
// first case "Live" at 12 * 1.3 = 15.6 px is 4 * 15.6 * 0.6 = 37.44 wide, well inside 200.
TEST(FitTextScalerTest, TextsThatFitKeepThePlatformScale) {
  EXPECT_DOUBLE_EQ(fitScale({"Live", "Test"}, 12, 200, 1.3, fixedMeasure), 1.3);
  EXPECT_DOUBLE_EQ(fitScale({"Anything at all"}, 12, 0, 1.0, fixedMeasure), 1.0) << "no room given: unchanged";
  EXPECT_DOUBLE_EQ(fitScale({"Anything"}, 12, -5, 2.0, fixedMeasure), 2.0);
  EXPECT_DOUBLE_EQ(fitScale({}, 12, 10, 1.0, fixedMeasure), 1.0) << "no texts: width 0";
}

TEST(FitTextScalerTest, ShrinksWithAThreePercentMarginSoTheWidestFits) {
  // "Settings" at 12 px is 8 * 7.2 = 57.6 wide; room for 50.
  const double s = fitScale({"Live", "Settings"}, 12, 50, 1.0, fixedMeasure);
  // The step multiplies the scale by room / width * 0.97, about 0.842 here. The new width is 50 *
  // 0.97 = 48.5, which fits, so no second step follows.
  EXPECT_NEAR(s, 50.0 / 57.6 * 0.97, 1e-9) << "one step with this linear measure";
  EXPECT_LT(widestAt({"Settings"}, 12, s, fixedMeasure), 50);
}

TEST(FitTextScalerTest, GivesUpAfterSixSteps) {
  // A measure that never shrinks below 100: six steps, then the last scale stays.
  int calls = 0;
  // The measure ignores the size it is given, so no scale can ever satisfy the room of 50 and only
  // the step limit ends the loop.
  auto stubborn = [&](const QString&, double) {
    ++calls;
    return 100.0;
  };
  const double s = fitScale({"x"}, 10, 50, 1.0, stubborn);
  EXPECT_EQ(calls, 7) << "the first measure and one after each of six steps";
  // Each step multiplies by 50 / 100 * 0.97 = 0.485, and six of them leave about 0.013. The result
  // still does not fit: a caller can get a scale that overflows its room.
  EXPECT_NEAR(s, std::pow(0.5 * 0.97, 6), 1e-12);
}

TEST(FitTextScalerTest, MinTextScalerPicksTheSmaller) {
  EXPECT_DOUBLE_EQ(minTextScaler(0.8, 0.9), 0.8);
  EXPECT_DOUBLE_EQ(minTextScaler(1.2, 0.9), 0.9);
  EXPECT_DOUBLE_EQ(minTextScaler(std::nan(""), 0.9), 0.9) << "undefined comparisons pick b";
}

TEST(WordWrapTextTest, WordsAreSplitAtRunsOfWhiteSpace) {
  // Leading and trailing white space must not yield empty words, and tabs and newlines separate
  // just as spaces do.
  EXPECT_EQ(wordsOf("  Data\tusage \n today "), (QStringList{"Data", "usage", "today"}));
  EXPECT_TRUE(wordsOf("").isEmpty());
  EXPECT_TRUE(wordsOf(" \t ").isEmpty());
}

TEST(WordWrapTextTest, OnlyTheWidestWordDecidesTheScale) {
  // Width 100 at 14 px: "Unbelievably" (12 chars = 100.8) does not fit, the sentence may wrap.
  const QStringList words = wordsOf("an Unbelievably long line of text");
  const double s = fitScale(words, 14, 100, 1.0, fixedMeasure);
  EXPECT_LT(s, 1.0);
  EXPECT_LE(widestAt(words, 14, s, fixedMeasure), 100);
  // The whole sentence is 21 characters, 176.4 wide at 14 px, yet the scale stays 1.0 because the
  // longest word is only 5 * 8.4 = 42 wide.
  EXPECT_DOUBLE_EQ(fitScale(wordsOf("short words only here"), 14, 100, 1.0, fixedMeasure), 1.0);
}

TEST(WordWrapTextTest, RealFontMeasureShrinksALongWord) {
  TextFit fit;
  QFont f("Manrope");
  f.setPixelSize(16);
  // Thirty-four letters in 80 px leave about 2.4 px for each, so a 16 px font has to shrink a lot.
  const double wide = fit.wordScale("Supercalifragilisticexpialidocious", f, 80);
  EXPECT_LT(wide, 0.8);
  // The half pixel of slack is there because the glyph widths of a real font need not follow the
  // size exactly, unlike those of fixedMeasure.
  EXPECT_LE(fontMeasure(f)("Supercalifragilisticexpialidocious", 16 * wide), 80.5);
  EXPECT_DOUBLE_EQ(fit.wordScale("a b c", f, 80), 1.0);
}

// The scale applies to the size the other changes leave, not to the base font: with pixelSize 10
// and scale 1.5 the result is 10 * 1.5 = 15, where scaling the base first would lose the factor.
// Results are rounded and held at one pixel or more, so 14 * 0.01 = 0.14 becomes 1.
TEST(TextStyleTest, AScaleMultipliesTheSizeAfterTheOtherChanges) {
  TextFit fit;
  QFont base("Manrope");
  base.setPixelSize(14);
  struct Case {
    QVariantMap changes;
    int pixelSize;
  } cases[] = {
      {{}, 14},
      {{{"scale", 1.5}}, 21},
      {{{"scale", 1.0}}, 14},
      {{{"scale", 0.5}}, 7},
      {{{"pixelSize", 10}, {"scale", 1.5}}, 15},
      {{{"scale", 1.1}}, 15},  // 15.4, to the nearest whole pixel
      {{{"scale", 0.01}}, 1},  // never below one pixel
      {{{"scale", 0}}, 14},    // no scale at all leaves the size
      {{{"scale", -2}}, 14},
  };
  for (const Case& c : cases) {
    // A row without a scale prints 0 here, the value an absent QVariant converts to.
    EXPECT_EQ(fit.styled(base, c.changes).pixelSize(), c.pixelSize) << c.changes.value("scale").toDouble();
  }
  EXPECT_EQ(fit.styled(base, {{"weight", 800}, {"scale", 2}}).weight(), QFont::ExtraBold) << "the other changes stay";
}

TEST(FitTextScalerTest, AGivenPlatformScaleIsTheStartInsteadOfTheSetting) {
  TextFit fit;
  QFont f("Manrope");
  f.setPixelSize(16);
  // The setting is static and shared by all TextFit objects, so it is pinned here; otherwise the
  // call without a scale would depend on which tests ran before.
  TextFit::setGlobalPlatformScale(1.0);
  EXPECT_DOUBLE_EQ(fit.fit({"a"}, f, 500, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(fit.wordScale("a b", f, 500, 2.0), 2.0);
  EXPECT_DOUBLE_EQ(fit.fit({"a"}, f, 500), 1.0) << "left out, the setting";
  // At the starting scale of 2.0 the word is measured at 32 px. The fit must shrink from there,
  // and the returned scale is still relative to the font's own 16 px.
  const double fitted = fit.fit({"Supercalifragilisticexpialidocious"}, f, 200, 2.0);
  EXPECT_LT(fitted, 2.0);
  EXPECT_LE(fontMeasure(f)("Supercalifragilisticexpialidocious", 16 * fitted), 200.5);
}

TEST(NetworkIconTest, KnownKindsAndTheGlobeForEverythingElse) {
  EXPECT_EQ(networkIcon("wifi"), "wifi");
  EXPECT_EQ(networkIcon("none"), "wifi-off");
  EXPECT_EQ(networkIcon("ethernet"), "ethernet-port");
  for (const char* other : {"other", "", "satellite"}) EXPECT_EQ(networkIcon(other), "globe") << other;
  // This loop checks that each name leads to an icon that exists, which also covers "mobile" and
  // "vpn", whose icon names are not spelled out above.
  for (const char* k : {"wifi", "mobile", "ethernet", "vpn", "none", "other"}) {
    EXPECT_TRUE(AppIcon::exists(networkIcon(k))) << "bundled: " << k;
  }
}

TEST(AppIconTest, StrokeWidthAndColourAreSubstituted) {
  // The colour and width are written into the SVG text itself, so no currentColor placeholder may
  // be left for the renderer to resolve.
  const QByteArray svg = AppIcon::svgFor("gauge", QColor("#ff6d00"), 2.4);
  ASSERT_FALSE(svg.isEmpty());
  EXPECT_TRUE(svg.contains("stroke-width=\"2.4\""));
  EXPECT_TRUE(svg.contains("stroke=\"#ff6d00\""));
  EXPECT_FALSE(svg.contains("currentColor"));
  // An unknown name gives empty bytes, which is how a caller can tell that there is nothing to
  // draw.
  EXPECT_TRUE(AppIcon::svgFor("no-such-icon", Qt::red, 2).isEmpty());
}

TEST(GaugeFractionTest, EightEqualSteps) {
  const std::pair<double, double> table[] = {{2.5, 0.0625}, {5, 0.125},   {10, 0.25},  {25, 0.375},  {50, 0.5},
                                             {75, 0.5625},  {100, 0.625}, {250, 0.75}, {500, 0.875}, {1000, 1},
                                             {0, 0},        {-3, 0},      {5000, 1}};
  for (auto [mbps, f] : table) EXPECT_DOUBLE_EQ(gaugeFraction(mbps), f) << mbps;
  EXPECT_DOUBLE_EQ(gaugeFraction(std::nan("")), 1);
}

// The second argument is a floor for the largest value, and the headroom of 15 percent is added
// after it is applied. All-zero series with a floor of 51200 therefore give 58880, and a single
// 200 anywhere gives 230. A NaN in the data is passed on rather than skipped.
TEST(AreaChartPathTest, ScaleTopIsTheLargestValueWithHeadroom) {
  EXPECT_DOUBLE_EQ(chart::computeMax({{0, 0, 0}}, 51200), 51200 * 1.15);
  EXPECT_DOUBLE_EQ(chart::computeMax({{1, 90, 3}, {200}}, 1), 200 * 1.15);
  EXPECT_TRUE(std::isnan(chart::computeMax({{1, std::nan(""), 3}}, 1)));
}

TEST(AreaChartPathTest, PointsKeepTwoFromTheEdgesAndClampOutOfRangeValues) {
  const auto pts = chart::seriesPoints({-5, 0, 50, 100, 400}, 300, 100, 100, false);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_DOUBLE_EQ(pts[0].y(), 98) << "below 0 lies on the baseline";
  EXPECT_DOUBLE_EQ(pts[1].y(), 98);
  // The drawable height is 100 - 4 = 96, so half of the top value lies at 98 - 0.5 * 96 = 50.
  EXPECT_DOUBLE_EQ(pts[2].y(), 50);
  EXPECT_DOUBLE_EQ(pts[3].y(), 2);
  EXPECT_DOUBLE_EQ(pts[4].y(), 2) << "above the top lies on the top line";
  EXPECT_DOUBLE_EQ(pts[4].x(), 300);
  // When sliding, one value is kept outside the box: five values span three steps of 300 / 3 = 100
  // instead of four steps of 75. The extra point gives the curve something to bring in from the
  // left edge.
  const auto sliding = chart::seriesPoints({1, 2, 3, 4, 5}, 300, 100, 10, true);
  EXPECT_DOUBLE_EQ(sliding.front().x(), -100) << "one step left of the box";
  EXPECT_DOUBLE_EQ(sliding.back().x(), 300);
}

TEST(AreaChartPathTest, TheCurveNeverSagsBelowTheLowerEndOfASegment) {
  // A spike between zeros: unclamped control points would dip under the baseline.
  const std::vector<double> values = {0, 0, 100, 0, 0, 80, 0};
  const double H = 100;
  const auto paths = chart::seriesPaths(values, 600, H, 100, false);
  ASSERT_TRUE(paths.has_value());
  const QPainterPath& line = paths->line;
  double maxY = 0;
  // Elements include the Bezier control points as well as the end points. A cubic stays within the
  // hull of its points, so bounding them bounds the curve. Since y grows downwards, "below the
  // baseline" means a larger y.
  for (int i = 0; i < line.elementCount(); ++i) maxY = std::max(maxY, line.elementAt(i).y);
  EXPECT_LE(maxY, H - 2) << "no control point lies below the baseline";
  // Samples the drawn curve itself as a second check; the tiny tolerance absorbs rounding in
  // pointAtPercent.
  for (int i = 0; i <= 1000; ++i) EXPECT_LE(line.pointAtPercent(i / 1000.0).y(), H - 2 + 1e-9);
}

TEST(AreaChartPathTest, FewerThanTwoValuesDrawNothing) {
  EXPECT_FALSE(chart::seriesPaths({}, 100, 100, 1, false).has_value());
  EXPECT_FALSE(chart::seriesPaths({5}, 100, 100, 1, false).has_value());
  const auto two = chart::seriesPaths({1, 2}, 100, 100, 3, false);
  ASSERT_TRUE(two.has_value());
  // The line stops 2 above the bottom, but the filled area has to close on the edge itself or a
  // gap would show under it.
  EXPECT_TRUE(two->area.boundingRect().bottom() >= 100 - 1e-9) << "the area reaches the bottom edge";
}

TEST(AreaChartRasterTest, RasterPathRulesAndTheSizeLimit) {
  const std::vector<std::vector<double>> live(2, std::vector<double>(30, 1.0));
  auto plan = chart::rasterPlan(live, 560, 200, 1.0);
  ASSERT_TRUE(plan.has_value());
  // Thirty values have one outside the box, leaving 28 steps: 560 / 28 = 20. The image is one step
  // wider than the box, hence 580.
  EXPECT_DOUBLE_EQ(plan->step, 20);
  EXPECT_DOUBLE_EQ(plan->pad, 20);
  EXPECT_EQ(plan->imageSize, QSize(580, 200));
  plan = chart::rasterPlan(live, 561, 200, 1.5);
  ASSERT_TRUE(plan.has_value());
  // Here the step is 561 / 28 = 20.036, or 30.05 device pixels at 1.5. Rounded up to 31 and
  // divided back, the pad is 20.67, a whole number of device pixels.
  EXPECT_DOUBLE_EQ(plan->pad, std::ceil(561.0 / 28 * 1.5) / 1.5) << "the step rounded up to device pixels";

  EXPECT_FALSE(chart::rasterPlan({{1, 2}}, 500, 200, 1).has_value()) << "two values are too few";
  EXPECT_FALSE(chart::rasterPlan(live, 0, 200, 1).has_value());
  EXPECT_FALSE(chart::rasterPlan({{1, 2, 3}, {1, 2, 3, 4}}, 500, 200, 1).has_value()) << "unequal lengths";
  // Exactly 8192 device pixels is still allowed; only more is refused.
  EXPECT_TRUE(chart::rasterPlan(live, 4000, 8192, 2.0 / 2).has_value());
  // The box alone would be 8000 device pixels and fit. The pad of 286 (4000 / 28 * 2, rounded up)
  // brings the image to 8286 and over the limit.
  EXPECT_FALSE(chart::rasterPlan(live, 4000, 200, 2.0).has_value()) << "wider than 8192 device pixels";
  EXPECT_FALSE(chart::rasterPlan(live, 500, 4100, 2.0).has_value()) << "taller than 8192 device pixels";
}

TEST(AreaChartRasterTest, TheImageIsRenderedOncePerUpdateAndReusedForTheSlide) {
  AreaChart chart;
  chart.setSize(QSizeF(280, 120));
  chart.setScrolling(true);
  chart.setMinMax(51200);
  chart.setColors({QColor(Qt::red), QColor(Qt::blue)});
  QVariantList s1, s2;
  for (int i = 0; i < 30; ++i) {
    s1 << 1000.0 * (i % 5);
    s2 << 500.0;
  }
  chart.setSeries({QVariant(s1), QVariant(s2)});
  // No QML engine creates this item, so the test has to signal completion itself, through the
  // interface the engine would use.
  static_cast<QQmlParserStatus&>(chart).componentComplete();
  QImage target(280, 120, QImage::Format_ARGB32_Premultiplied);
  auto paintOnce = [&] {
    QPainter p(&target);
    chart.paint(&p);
  };
  paintOnce();
  paintOnce();
  paintOnce();
  EXPECT_EQ(chart.rasterRenders(), 1) << "frames of one update reuse the image";
  // Equal contents still count as an update: the image is tied to the setSeries call, not to a
  // comparison of the values.
  chart.setSeries({QVariant(s1), QVariant(s2)});  // same top: the scale rests
  EXPECT_DOUBLE_EQ(chart.scaleStart(), chart.scaleTarget());
  paintOnce();
  EXPECT_EQ(chart.rasterRenders(), 2) << "a new update renders anew";
  QVariantList bigger = s1;
  // The new largest value moves the scale top from 51200 * 1.15 = 58880 to 400000 * 1.15 = 460000.
  // An image rendered at one scale would be wrong for the next frame, so the raster path steps
  // aside.
  bigger[29] = 400000.0;
  chart.setSeries({QVariant(bigger), QVariant(s2)});
  EXPECT_NE(chart.scaleStart(), chart.scaleTarget());
  paintOnce();
  EXPECT_EQ(chart.rasterRenders(), 2) << "while the scale moves the series are painted directly";
}

TEST(AreaChartPaintTest, NewDataUnderAnUnchangedScaleTopIsDrawn) {
  // Both updates stay below minMax, so the scale top (51200 x 1.15) does not move: only the
  // series differ. The live chart sits here whenever traffic is below 50 KB/s.
  const double W = 280, H = 120;
  // Both drawing paths are tried because each keeps its own picture of the data and could go stale
  // separately.
  for (const bool scrolling : {false, true}) {
    SCOPED_TRACE(scrolling ? "raster path" : "direct path");
    AreaChart chart;
    chart.setSize(QSizeF(W, H));
    chart.setScrolling(scrolling);
    chart.setMinMax(51200);
    chart.setColors({QColor(Qt::red)});
    auto flat = [](double v) {
      QVariantList s;
      for (int i = 0; i < 30; ++i) s << v;
      return QVariant(s);
    };
    // The first data sits on the baseline and is set before completion, so the later setSeries is
    // a real update of a chart that has already been painted.
    chart.setSeries({flat(0)});
    static_cast<QQmlParserStatus&>(chart).componentComplete();
    // The frame as the screen shows it: the item's own painting, and over it the slide's
    // picture where it moves.
    auto render = [&] {
      QImage img(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      chart.paint(&p);
      const SlideLayer& layer = chart.slideLayer();
      if (layer.isVisible()) p.drawImage(QRectF(layer.position(), layer.size()), layer.image());
      return img;
    };
    // The same mapping as seriesPoints: 118 - 40000 / 58880 * 116 is about 39.2, so row 39 is
    // probed, far from the old line at 118.
    const double highY = H - 2 - (40000 / (51200 * 1.15)) * (H - 4);
    const int x = int(W / 2), y = int(std::lround(highY));
    EXPECT_LT(qAlpha(render().pixel(x, y)), 40) << "nothing drawn up there yet";
    chart.setSeries({flat(40000)});
    ASSERT_DOUBLE_EQ(chart.scaleStart(), chart.scaleTarget()) << "the scale top rests";
    const QImage after = render();
    EXPECT_GT(qRed(after.pixel(x, y)), 150) << "the new line is drawn at its height";
    // The filled area under the new line may still tint this pixel, so its alpha is bounded rather
    // than expected to be 0.
    EXPECT_LT(qAlpha(after.pixel(x, int(H) - 3)), 120) << "the old line at the baseline is gone";
  }
}

TEST(AreaChartFlatTest, FlatMeansWithinOneDevicePixel) {
  // Box 120 high at top 1000: one value unit is 116 / 1000 of a pixel.
  const double H = 120, M = 1000;
  struct Case {
    const char* name;
    std::vector<std::vector<double>> series;
    double dpr;
    bool flat;
  } cases[] = {
      {"all zero", {{0, 0, 0, 0}, {0, 0, 0, 0}}, 1, true},
      {"0.93 px apart", {{0, 8, 0, 8}}, 1, true},
      {"1.04 px apart", {{0, 9, 0, 9}}, 1, false},
      {"0.93 px is 1.86 device px at 2x", {{0, 8, 0, 8}}, 2, false},
      {"one sloped series of two", {{5, 5, 5}, {0, 100, 0}}, 1, false},
      {"too short to draw counts as flat", {{0, 0, 0}, {500}}, 1, true},
  };
  for (const auto& c : cases) EXPECT_EQ(chart::flatLevels(c.series, H, M, c.dpr).has_value(), c.flat) << c.name;
  // Levels come back as y times 4 in whole numbers: the baseline at 118 gives 472 and the top line
  // at 2 gives 8. An empty series gets -1, so the result keeps one entry per series.
  const auto levels = chart::flatLevels({{0, 0, 0}, {1000, 1000, 1000}, {}}, H, M, 1);
  ASSERT_TRUE(levels);
  EXPECT_EQ(*levels, (std::vector<int>{4 * 118, 4 * 2, -1})) << "baseline, top line, nothing";
}

// A frame source that does nothing by itself: requests are ignored and the clock stands at 0, so
// animations advance only when the test calls handleFrame.
class CrankedFrames : public PacingBackend {
 public:
  void requestFrame() override {}
  qint64 nowMs() const override { return 0; }
  void startGate(int) override {}
  void cancelGate() override {}
};

TEST(AreaChartFlatTest, AFlatPictureDoesNotSlide) {
  // Quiet traffic: every sample near zero. The slide would move nothing on screen, so the
  // chart rests (no frames); a sample with a visible slope slides again, and a flat one
  // arriving mid-slide ends it at once.
  CrankedFrames frames;
  FrameScheduler::setBackend(&frames);
  FramePacing::setEnabled(false);
  {
    // The chart lives in an inner block so that it is destroyed while the backend is still
    // installed; the backend is a local object and is removed only afterwards.
    AreaChart chart;
    chart.setSize(QSizeF(280, 130));
    chart.setScrolling(true);
    chart.setMinMax(51200);
    chart.setColors({QColor(Qt::red), QColor(Qt::blue)});
    auto series = [](double last) {
      QVariantList s;
      for (int i = 0; i < 29; ++i) s << 0.0;
      s << last;
      return QVariant(s);
    };
    chart.setSeries({series(0), series(0)});
    static_cast<QQmlParserStatus&>(chart).componentComplete();
    chart.setSeries({series(100), series(0)});  // 0.25 px: flat
    EXPECT_FALSE(chart.slideAnimation().isAnimating());
    EXPECT_EQ(chart.slide(), 1.0);
    // 20000 of 58880 over 126 px of drawable height is a bump of about 43 px, far beyond one
    // device pixel.
    chart.setSeries({series(20000), series(0)});  // a visible bump: slides
    EXPECT_TRUE(chart.slideAnimation().isAnimating());
    // The first frame sets the start time of the slide. The second comes 300 ms later and finds it
    // at 0.3.
    FrameScheduler::handleFrame(1000);
    FrameScheduler::handleFrame(1300);
    EXPECT_NEAR(chart.slide(), 0.3, 1e-9);
    chart.setSeries({series(0), series(0)});
    EXPECT_FALSE(chart.slideAnimation().isAnimating()) << "flat again: the slide ends at once";
    EXPECT_EQ(chart.slide(), 1.0);
  }
  FramePacing::setEnabled(false);
  // The scheduler's backend is static, so a pointer to the local object must not remain after the
  // test.
  FrameScheduler::setBackend(nullptr);
}

TEST(SpeedRingTest, LitTicksFollowTheGauge) {
  EXPECT_EQ(SpeedRingPainter::litTicks(0), 0);
  EXPECT_EQ(SpeedRingPainter::litTicks(0.5), 30);
  EXPECT_EQ(SpeedRingPainter::litTicks(1.7), 60);
  EXPECT_EQ(SpeedRingPainter::litTicks(-1), 0);
}

// The height is divided by the text scale and compared with 300, or with 420 when the dialog has
// content; the limit itself still shows the icon. At scale 1.5, 450 / 1.5 = 300 passes and 449 /
// 1.5 = 299.3 does not.
TEST(DialogRulesTest, IconCircleNeedsRoomDividedByTheTextScale) {
  struct Case {
    double h, scale;
    bool content, shown;
  } cases[] = {{300, 1, false, true},   {299, 1, false, false},   {420, 1, true, true},   {419, 1, true, false},
               {450, 1.5, false, true}, {449, 1.5, false, false}, {630, 1.5, true, true}, {629, 1.5, true, false}};
  for (const auto& c : cases) EXPECT_EQ(dialogShowsIcon(c.h, c.scale, c.content), c.shown) << c.h << " " << c.scale;
}

TEST(AppLogoTest, PaintsTheOrangeSquareWithRoundedCorners) {
  const QImage img = AppLogo::render(64, 1.0).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(img.size(), QSize(64, 64));
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "the corner is clipped away";
  // This pixel is near the top edge but in the middle of it, clear of the rounded corners and
  // above the arc, so it shows plain background.
  const QColor mid = img.pixelColor(32, 6);
  EXPECT_GT(mid.red(), 200);
  EXPECT_LT(mid.blue(), 120) << "orange background";
  EXPECT_GT(img.pixelColor(32, 32 - 18).lightness(), 200) << "the white gauge arc at the top";
}

}  // namespace
