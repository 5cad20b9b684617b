// The share cards: the bar arithmetic, what each card says for its inputs, and the picture
// itself (its size, that it is the same every time and whatever the app's theme or text size,
// and key pixels against the card theme).
#include <gtest/gtest.h>

#include <limits>

#include <QBuffer>
#include <QGuiApplication>
#include <cmath>

#include "app.h"
#include "app_fonts.h"
#include "core/theme.h"
#include "features/share/share_cards.h"
#include "widgets/charts.h"
#include "widgets/text_fit.h"

using namespace vlm::app;

namespace {

// Only the download varies, so tests can compare the other texts with literals. The figures after
// it are upload, ping and jitter in that order: 18.4 is shown as Mbps, 12.6 as "13 ms" and 3.2 as
// "3.2 ms".
SpeedTestResult fixtureResult(double down = 94.27) {
  return SpeedTestResult(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), down, 18.4, 12.6, 3.2, "wifi", QString("LHR"),
                         std::nullopt, 150'000'000);
}

// Four neighbouring counts of one type: mobile comes before Wi-Fi, and received before sent.
// Swapping two still compiles and merely moves traffic to another figure.
UsageBucket day(QDate d, qint64 mobileRx, qint64 mobileTx, qint64 wifiRx, qint64 wifiTx) {
  UsageBucket b;
  b.start = d;
  b.mobileRx = mobileRx;
  b.mobileTx = mobileTx;
  b.wifiRx = wifiRx;
  b.wifiTx = wifiTx;
  return b;
}

// Consecutive days from 1 March, with mobile reception cycling through 0, 40 and 80 million while
// Wi-Fi grows by 9 million a day, so the bars differ in height and split. The fixed sent counts
// keep every bucket above zero.
UsageBuckets march(int days) {
  UsageBuckets out;
  for (int i = 0; i < days; ++i)
    out.push_back(
        day(QDate(2026, 3, 1).addDays(i), (i % 3) * 40'000'000, 5'000'000, 300'000'000 + i * 9'000'000, 20'000'000));
  return out;
}

// Encodes in memory so that two renderings can be compared byte for byte. A null image gives an
// empty array, and two empty arrays are equal, which is why the render test first checks that the
// bytes are not empty.
QByteArray png(const QImage& img) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// The pointer leads into the caller's list, so that list has to be kept in a variable for as long
// as the result is used; passing a temporary would leave it dangling.
const CardText* find(const QList<CardText>& texts, const QString& key) {
  for (const CardText& t : texts)
    if (t.key == key) return &t;
  return nullptr;
}

// A missing part becomes a marker text, so a table can expect absence with the same comparison it
// uses for real texts, as the date cases of the usage card do.
QString textOf(const QList<CardText>& texts, const QString& key) {
  const CardText* t = find(texts, key);
  return t ? t->text : QStringLiteral("<absent>");
}

// The result is the largest of the four channel differences, not their sum: (10, 20, 30) against
// (12, 17, 30) with equal alpha gives 3. A limit therefore applies to each channel separately.
int channelDiff(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

// Fonts are loaded once for the suite. The text scale is global, so it is reset after each test,
// even one that stopped early; the theme is put back by the one test that changes it.
class ShareCardsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadBundledFonts(); }
  void TearDown() override { TextFit::setGlobalPlatformScale(1.0); }
};

// The fraction is multiplied by 30 and rounded, halves going up: 1.5 gives 2 and 29.5 gives 30. A
// positive value that would round to 0, such as 0.49, is lifted to 1. NaN and negative fractions
// light nothing, and anything above 1 stops at 30.
TEST_F(ShareCardsTest, LevelBarsLightByTheRoundedFractionAndAtLeastOneForAnySpeed) {
  struct Case {
    double fraction;
    int lit;
  } cases[] = {{0, 0},    {-0.5, 0},     {NAN, 0},        {0.0001, 1},     {1.0 / 60, 1}, {0.49 / 30, 1},
               {0.5, 15}, {1.5 / 30, 2}, {29.4 / 30, 29}, {29.5 / 30, 30}, {1, 30},       {3, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(litLevelBars(c.fraction), c.lit);
  }
  // From here the fraction comes from the gauge's own mapping of a speed, the chain that the
  // result card's bar count is also compared with.
  EXPECT_EQ(litLevelBars(gaugeFraction(0)), 0) << "a download of 0 lights nothing";
  EXPECT_EQ(litLevelBars(gaugeFraction(0.01)), 1) << "any positive speed lights one";
  EXPECT_EQ(litLevelBars(gaugeFraction(5000)), 30);
}

// The content is 360 - 44 = 316 wide. Thirty bars have 29 gaps of 4, or 116, which leaves 200 to
// share, about 6.67 a bar. With a height of 46 the first bar is 12.88 high and the last one 46.
TEST_F(ShareCardsTest, LevelBarsFillTheContentWidthAndRiseFrom28To100Percent) {
  const double W = card::kWidth - 44, H = 46;
  ASSERT_EQ(W, 316);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const QRectF r = levelBarRect(i, W, H);
    EXPECT_DOUBLE_EQ(r.width(), 200.0 / 30);
    EXPECT_DOUBLE_EQ(r.bottom(), H) << "every bar stands on the bottom edge";
    if (i > 0) {
      EXPECT_NEAR(r.left() - levelBarRect(i - 1, W, H).right(), 4, 1e-9);
    }
  }
  EXPECT_NEAR(levelBarRect(29, W, H).right(), W, 1e-9);
  EXPECT_NEAR(levelBarRect(0, W, H).height(), 0.28 * H, 1e-9);
  EXPECT_NEAR(levelBarRect(29, W, H).height(), H, 1e-9);

  // Bars with an index below the lit count are coloured, so with 29 lit the last coloured index is
  // 28 and bar 29 is unlit. With none lit even bar 0 takes the unlit colour.
  const QColor first(0xFF, 0x6D, 0x00), last(0x20, 0x40, 0xE0), unlit(255, 255, 255, 26);
  EXPECT_EQ(levelBarColor(0, 30, first, last, unlit), first);
  EXPECT_EQ(levelBarColor(29, 30, first, last, unlit), last) << "a full gauge ends in the last colour";
  EXPECT_EQ(levelBarColor(29, 29, first, last, unlit), unlit);
  EXPECT_EQ(levelBarColor(0, 0, first, last, unlit), unlit);
}

TEST_F(ShareCardsTest, UsageBarsOfTheLargestCountsKeepTheirProportions) {
  // Two parts at the largest count add up past 64 bits; the bars must still be drawn full
  // height, split in halves, beside a bar of half that size.
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  // The first bucket is the tallest and sets the scale at 62; the second holds half as much and
  // gets 31. Adding the two counts as qint64 would overflow, so the sum needs a wider range.
  const auto shapes = usageBarShapes({UsagePair{kMax, kMax}, UsagePair{kMax, 0}}, 316, 62);
  ASSERT_EQ(shapes.size(), 2);
  EXPECT_FALSE(shapes[0].empty);
  EXPECT_NEAR(shapes[0].rect.height(), 62, 1e-9);
  EXPECT_NEAR(shapes[0].lowerHeight, 31, 1e-9);
  EXPECT_FALSE(shapes[1].empty);
  EXPECT_NEAR(shapes[1].rect.height(), 31, 1e-9);
}

// The bucket count on either side of each limit is tested. At 20 buckets the gap of 6 leaves bars
// 10.1 wide; at 21 the gap of 3 leaves about 12.2, so the bars get wider again as the gap narrows.
TEST_F(ShareCardsTest, UsageBarGapsNarrowAt21And41Buckets) {
  struct Case {
    int n;
    double gap;
  } cases[] = {{1, 6}, {20, 6}, {21, 3}, {40, 3}, {41, 1.5}, {400, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const QList<UsagePair> pairs(c.n, UsagePair{100, 0});
    const auto shapes = usageBarShapes(pairs, 316, 62);
    // Stops the test before the indexing below if the number of bars is wrong.
    ASSERT_EQ(shapes.size(), c.n);
    EXPECT_EQ(usageBarGap(c.n), c.gap);
    // The width left after the gaps is shared out evenly, but a bar stays at least 1 wide. For 400
    // buckets the gaps alone take 598.5, so the share would be negative and the floor applies.
    const double w = std::max(1.0, (316 - (c.n - 1) * c.gap) / c.n);
    EXPECT_NEAR(shapes[0].rect.width(), w, 1e-9);
    // The rounding is half the width, up to 4: bars 10.1 wide get 4, while those of 40 buckets,
    // 4.975 wide, get about 2.49.
    EXPECT_NEAR(shapes[0].radius, std::min(w / 2, 4.0), 1e-9);
    if (c.n > 1) {
      EXPECT_NEAR(shapes[1].rect.left() - shapes[0].rect.right(), c.gap, 1e-9);
    }
    // Bars held at the floor width do not fit: 400 bars of 1 with gaps of 1.5 reach 998.5, far
    // past 316. The right edge is therefore checked only when the bars are wider than 1.
    if (w > 1) {
      EXPECT_NEAR(shapes.back().rect.right(), 316, 1e-9) << "the bars fill the width";
    }
  }
  EXPECT_TRUE(usageBarShapes({}, 316, 62).isEmpty()) << "no buckets, no bars";
  EXPECT_EQ(usageBarShapes(QList<UsagePair>(400, UsagePair{1, 0}), 316, 62)[0].rect.width(), 1) << "at least 1 wide";
}

TEST_F(ShareCardsTest, UsageBarsScaleToTheLargestWithAFourHighFloor) {
  const QList<UsagePair> pairs{{0, 0}, {1, 0}, {300, 100}, {100, 100}, {0, 0}};
  const auto s = usageBarShapes(pairs, 316, 62);
  ASSERT_EQ(s.size(), 5);
  EXPECT_TRUE(s[0].empty) << "a bucket without traffic is a stub";
  EXPECT_DOUBLE_EQ(s[0].rect.height(), 4);
  EXPECT_DOUBLE_EQ(s[0].rect.bottom(), 62);
  EXPECT_FALSE(s[1].empty) << "very little traffic is still a bar";
  EXPECT_DOUBLE_EQ(s[1].rect.height(), 4);
  EXPECT_DOUBLE_EQ(s[2].rect.height(), 62) << "the largest fills the height";
  EXPECT_DOUBLE_EQ(s[2].lowerHeight, 62 * 0.75);
  EXPECT_DOUBLE_EQ(s[3].rect.height(), 31);
  EXPECT_DOUBLE_EQ(s[3].lowerHeight, 15.5);

  // The largest bucket is 0 here, so there is nothing to scale by; the heights must not come from
  // a division by that zero.
  const auto allZero = usageBarShapes({{0, 0}, {0, 0}}, 316, 62);
  EXPECT_TRUE(allZero[0].empty && allZero[1].empty) << "nothing counted anywhere: all stubs";
}

// The units are steps of 1024. KB has no decimals, so 1536 bytes, or 1.5 KB, becomes "2", while MB
// and GB show one. A negative count is shown as 0.
TEST_F(ShareCardsTest, BytesPartsSplitsAtTheLastBlankAndTheAverageCountsEveryBucket) {
  struct Case {
    double bytes;
    SpeedParts parts;
  } cases[] = {{0, {"0", "B"}},          {1023, {"1023", "B"}},           {1536, {"2", "KB"}},
               {1572864, {"1.5", "MB"}}, {10737418240.0, {"10.0", "GB"}}, {-5, {"0", "B"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(bytesParts(c.bytes), c.parts);
  }
  UsageBuckets week;
  // A single day carries 700 bytes. Dividing by all seven days gives 100; counting just the days
  // with traffic would give 700.
  for (int i = 0; i < 7; ++i) week.push_back(day(QDate(2026, 3, 1 + i), 0, 0, i == 3 ? 700 : 0, 0));
  EXPECT_DOUBLE_EQ(averagePerBucket(week, NetFilter::All), 100);
  EXPECT_DOUBLE_EQ(averagePerBucket(week, NetFilter::Mobile), 0);
  // An empty list has to give 0 and not the NaN of 0 / 0.
  EXPECT_DOUBLE_EQ(averagePerBucket({}, NetFilter::All), 0);
}

TEST_F(ShareCardsTest, ResultCardSaysTheResult) {
  // The last argument chooses the 24-hour clock, and the unit applies to download and upload
  // alike. The texts below are found by key, so their order in the list does not matter.
  const auto texts = ResultCard(fixtureResult(), TestUnit::Mbps, true).texts();
  EXPECT_EQ(textOf(texts, "header-0"), "3 Mar 2026");
  EXPECT_EQ(textOf(texts, "header-1"), "09:05");
  EXPECT_EQ(textOf(texts, "label"), "DOWNLOAD");
  EXPECT_EQ(textOf(texts, "result-card-download"), "94.3 Mbps");
  EXPECT_EQ(textOf(texts, "level-bars"), QString::number(litLevelBars(gaugeFraction(94.27))));
  EXPECT_EQ(textOf(texts, "stat-0-label"), "Upload");
  EXPECT_EQ(textOf(texts, "stat-0-value"), "18.4 Mbps");
  EXPECT_EQ(textOf(texts, "stat-1-label"), "Ping");
  EXPECT_EQ(textOf(texts, "stat-1-value"), "13 ms");
  EXPECT_EQ(textOf(texts, "stat-2-label"), "Jitter");
  EXPECT_EQ(textOf(texts, "stat-2-value"), "3.2 ms");
  EXPECT_EQ(textOf(texts, "footer"), "Test yours at " + card::siteHost());

  // MB/s counts in units of 1048576 bytes: 94.27 million bits are 11.78 million bytes, which makes
  // 11.24 and is shown as 11.2. Dividing by 8 alone would give 11.8.
  const auto bytesAnd12h = ResultCard(fixtureResult(), TestUnit::Mbs, false).texts();
  EXPECT_EQ(textOf(bytesAnd12h, "header-1"), "9:05 AM");
  EXPECT_EQ(textOf(bytesAnd12h, "result-card-download"), "11.2 MB/s");

  // With a download of 0 the bars stay in the list with a count of "0" instead of going missing,
  // and the figure gets two decimals.
  const auto zero = ResultCard(fixtureResult(0), TestUnit::Mbps, true).texts();
  EXPECT_EQ(textOf(zero, "level-bars"), "0");
  EXPECT_EQ(textOf(zero, "result-card-download"), "0.00 Mbps");
}

TEST_F(ShareCardsTest, ResultCardFiguresHaveEvenDigitWidths) {
  // Narrow and wide digits take the same room, so two results line up on the card.
  const auto ones = ResultCard(fixtureResult(11.11), TestUnit::Mbps, true).texts();
  const auto eights = ResultCard(fixtureResult(88.88), TestUnit::Mbps, true).texts();
  // Both figures must have the same number of characters for the widths to be comparable. These
  // checks also prove that the key exists: if it were missing from both cards, the two -1 results
  // below would count as equal.
  ASSERT_EQ(textOf(ones, "result-card-download"), "11.1 Mbps");
  ASSERT_EQ(textOf(eights, "result-card-download"), "88.9 Mbps");
  const auto width = [](const QList<CardText>& texts) {
    for (const CardText& t : texts)
      if (t.key == QLatin1String("result-card-download")) return t.rect.width();
    return -1.0;
  };
  EXPECT_NEAR(width(ones), width(eights), 0.01);
}

TEST_F(ShareCardsTest, ResultCardPartsStayInsideTheContentBox) {
  // A huge figure shrinks instead of running off the card.
  const auto texts = ResultCard(fixtureResult(98765.4), TestUnit::Mbps, true).texts();
  // The content box in card units: 22 in from the left, 20 from the top, and reaching to 338 and
  // 432.
  const QRectF content(22, 20, 316, 412);
  for (const CardText& t : texts) {
    SCOPED_TRACE(t.key.toStdString());
    // Half a unit of slack on each side allows for fractional text metrics without hiding a real
    // overrun.
    EXPECT_TRUE(content.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t.rect))
        << t.rect.x() << "," << t.rect.y() << " " << t.rect.width() << "x" << t.rect.height();
  }
  EXPECT_EQ(textOf(texts, "result-card-download"), "98765 Mbps");
}

TEST_F(ShareCardsTest, UsageCardHeaderStatsAndDatesFollowFilterSplitAndBuckets) {
  // The split flag decides whether the filter shows in the header. With it off, Mobile still reads
  // "All networks". With it on, the All filter compares the two networks in the stats, while a
  // single network goes back to download and upload. The expected Wi-Fi labels contain a
  // non-breaking hyphen, so a plain one would not match.
  struct Case {
    const char* name;
    UsageBuckets buckets;
    NetFilter filter;
    bool split;
    bool byMonth;
    QString network, stat0, stat1, dateFirst, dateLast;
  } cases[] = {
      {"not split: every filter is all networks", march(3), NetFilter::Mobile, false, false, "All networks", "Download",
       "Upload", "1 Mar", "3 Mar"},
      {"split, all: stacked", march(3), NetFilter::All, true, false, "All networks", "Mobile", "Wi\u2011Fi & Ethernet",
       "1 Mar", "3 Mar"},
      {"split, mobile", march(3), NetFilter::Mobile, true, false, "Mobile", "Download", "Upload", "1 Mar", "3 Mar"},
      {"split, wifi", march(3), NetFilter::Wifi, true, false, "Wi\u2011Fi & Ethernet", "Download", "Upload", "1 Mar",
       "3 Mar"},
      {"one bucket: only the left date", march(1), NetFilter::All, false, false, "All networks", "Download", "Upload",
       "1 Mar", "<absent>"},
      {"months",
       {day({2026, 1, 1}, 1, 1, 1, 1), day({2026, 2, 1}, 2, 2, 2, 2)},
       NetFilter::All,
       false,
       true,
       "All networks",
       "Download",
       "Upload",
       "Jan",
       "Feb"},
      {"no buckets: no dates",
       {},
       NetFilter::All,
       true,
       false,
       "All networks",
       "Mobile",
       "Wi\u2011Fi & Ethernet",
       "<absent>",
       "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto texts = UsageCard("March 2026", c.buckets, c.filter, c.split, c.byMonth).texts();
    EXPECT_EQ(textOf(texts, "header-0"), "Data usage");
    EXPECT_EQ(textOf(texts, "header-1"), c.network);
    // The label can also be asked for without a card, and must agree with the header drawn on it.
    EXPECT_EQ(UsageCard::networkLabel(c.filter, c.split), c.network);
    EXPECT_EQ(textOf(texts, "label"), "DATA USED");
    EXPECT_EQ(textOf(texts, "stat-0-label"), c.stat0);
    EXPECT_EQ(textOf(texts, "stat-1-label"), c.stat1);
    EXPECT_EQ(textOf(texts, "date-first"), c.dateFirst);
    EXPECT_EQ(textOf(texts, "date-last"), c.dateLast);
    // The text of this part is the number of buckets. Without buckets the part itself is missing,
    // rather than saying 0.
    EXPECT_EQ(textOf(texts, "usage-bars"), c.buckets.isEmpty() ? "<absent>" : QString::number(c.buckets.size()));
    EXPECT_EQ(textOf(texts, "footer"), QString("Track yours with Velmora \u00B7 ") + card::siteHost());
  }
}

TEST_F(ShareCardsTest, UsageCardFiguresCountTheFilter) {
  // The first day has 2 KB of mobile and 6 KB of Wi-Fi traffic, the second none. The total of 8 KB
  // over two buckets averages 4 KB; downloads are 1 + 4 = 5 KB and uploads 1 + 2 = 3 KB.
  const UsageBuckets two{day({2026, 3, 1}, 1024, 1024, 4096, 2048), day({2026, 3, 2}, 0, 0, 0, 0)};
  struct Case {
    NetFilter filter;
    bool split;
    bool byMonth;
    QString total, average, stat0, stat1;
    // Only All with the split on fills both halves of a pair, mobile first: 2048 and 6144. The
    // other cases put the whole sum in the first half and leave the second at 0.
    QList<UsagePair> bars;
  } cases[] = {
      {NetFilter::All, false, false, "8 KB", "4 KB a day on average", "5 KB", "3 KB", {{8192, 0}, {0, 0}}},
      {NetFilter::Mobile, false, true, "2 KB", "1 KB a month on average", "1 KB", "1 KB", {{2048, 0}, {0, 0}}},
      {NetFilter::Wifi, true, false, "6 KB", "3 KB a day on average", "4 KB", "2 KB", {{6144, 0}, {0, 0}}},
      {NetFilter::All, true, false, "8 KB", "4 KB a day on average", "2 KB", "6 KB", {{2048, 6144}, {0, 0}}},
  };
  for (const Case& c : cases) {
    // Filter times ten plus the split flag gives each row its own number in a failure message.
    SCOPED_TRACE(int(c.filter) * 10 + c.split);
    const UsageCard card("March 2026", two, c.filter, c.split, c.byMonth);
    const auto texts = card.texts();
    EXPECT_EQ(textOf(texts, "usage-card-total"), c.total);
    EXPECT_EQ(textOf(texts, "usage-card-average"), c.average);
    EXPECT_EQ(textOf(texts, "usage-card-title"), "March 2026");
    EXPECT_EQ(textOf(texts, "stat-0-value"), c.stat0);
    EXPECT_EQ(textOf(texts, "stat-1-value"), c.stat1);
    EXPECT_EQ(card.barPairs(), c.bars);
  }
}

TEST_F(ShareCardsTest, BothCardsRenderTo1080x1350TheSameEveryTime) {
  const ResultCard result(fixtureResult(), TestUnit::Mbps, true);
  const UsageCard usage("March 2026", march(31), NetFilter::All, true, false);
  // The casts give both pointers the base type; a braced list of two different pointer types would
  // not compile in this loop.
  for (const ShareCard* c : {static_cast<const ShareCard*>(&result), static_cast<const ShareCard*>(&usage)}) {
    const QImage a = c->render();
    EXPECT_EQ(a.size(), QSize(1080, 1350));
    const QByteArray first = png(a);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(png(c->render()), first) << "rendered twice, byte for byte";
  }
}

TEST_F(ShareCardsTest, TheAppsThemeAccentAndTextSizeDoNotReachTheCards) {
  const ResultCard result(fixtureResult(), TestUnit::Mbps, true);
  const UsageCard usage("March 2026", march(12), NetFilter::All, false, false);
  // The theme is shared by the whole process. Changes to it are animated, so each is finished at
  // once before drawing; otherwise the pictures would be compared while the theme is still moving.
  AppTheme& theme = AppTheme::instance();
  theme.setThemeMode(ThemeMode::Dark);
  theme.finishAnimation();
  const QByteArray r0 = png(result.render()), u0 = png(usage.render());

  // Mode, accent and text size are changed together, so one comparison for each card covers the
  // three.
  theme.setThemeMode(ThemeMode::Light);
  theme.setSeed(QColor(0x1E, 0x88, 0xE5));
  theme.finishAnimation();
  TextFit::setGlobalPlatformScale(1.5);
  EXPECT_EQ(png(result.render()), r0);
  EXPECT_EQ(png(usage.render()), u0);
  // Puts the shared theme back for later tests. The checks above are EXPECTs, so these lines run
  // even when one of them fails.
  theme.setSeed(QColor::fromRgba(AppTheme::kDefaultSeed));
  theme.setThemeMode(ThemeMode::System);
  theme.finishAnimation();
}

TEST_F(ShareCardsTest, ResultCardKeyPixelsComeFromTheCardTheme) {
  const double down = 40;  // lights some bars, not all
  // Kept as one object, because the part rectangles read below must belong to the very card that
  // was drawn.
  const ResultCard c(fixtureResult(down), TestUnit::Mbps, true);
  const QImage img = c.render().convertToFormat(QImage::Format_ARGB32);
  const Brand& brand = card::theme().brand;
  // Positions are in card units and the picture has three pixels to a unit: (359.5, 0.5) reads
  // pixel (1078, 1).
  const auto at = [&](QPointF logical) { return img.pixel(int(logical.x() * 3), int(logical.y() * 3)); };

  // The top-right corner lies outside both glows.
  EXPECT_EQ(at({359.5, 0.5}), card::kBackground);

  const auto texts = c.texts();
  const CardText* footer = find(texts, "footer");
  ASSERT_NE(footer, nullptr);
  const QRectF f = footer->rect;
  // The samples are taken half the footer's height in from its ends, so the expected colour is not
  // the pure end colour. On a footer 300 wide and 40 high, for example, the blend would be 20 /
  // 300, or about 0.07.
  const double inset = f.height() / 2;  // past the rounded ends
  const auto expectNear = [&](QRgb got, QColor want, const char* what) {
    EXPECT_LE(channelDiff(got, want.rgba()), 3) << what << ": got #" << std::hex << got << " want #" << want.rgba();
  };
  expectNear(at({f.left() + inset, f.center().y()}), lerpColor(brand.fill, brand.fillEnd, inset / f.width()),
             "footer start");
  expectNear(at({f.right() - inset, f.center().y()}), lerpColor(brand.fill, brand.fillEnd, 1 - inset / f.width()),
             "footer end");

  const CardText* bars = find(texts, "level-bars");
  ASSERT_NE(bars, nullptr);
  const int lit = bars->text.toInt();
  // More than one lit bar is needed to see the colours change, and fewer than 30 so that bar 29
  // can serve as the unlit sample.
  ASSERT_GT(lit, 1);
  ASSERT_LT(lit, 30);
  const QRectF b = bars->rect;
  // levelBarRect counts from the corner of the bars' own box, so the result is moved to the box's
  // place on the card.
  const auto barCentre = [&](int i) { return levelBarRect(i, b.width(), b.height()).translated(b.topLeft()).center(); };
  expectNear(at(barCentre(0)), brand.download, "first lit bar");
  // The colour runs over all 30 places, not over the lit bars. With 20 lit, for instance, the last
  // one is at 19 / 29 of the way and has not reached the end colour.
  expectNear(at(barCentre(lit - 1)), lerpColor(brand.download, brand.accent2, (lit - 1) / 29.0), "last lit bar");
  // An unlit bar is white at 10 % over whatever lies behind it: the gap beside it shows that.
  const QPointF unlit = barCentre(29);
  // Half a bar plus 2 units left of the centre is the middle of the 4 wide gap. Both samples lie 2
  // above the bottom, so they have nearly the same background.
  const QRgb behind = at({unlit.x() - levelBarRect(0, b.width(), b.height()).width() / 2 - 2, b.bottom() - 2});
  // Ten percent of white adds 25.5 to nine tenths of the background, and the extra 0.5 rounds to
  // the nearest whole number: a channel of 20 becomes 18 + 25.5 + 0.5 = 44.
  const QColor want(int(qRed(behind) * 0.9 + 25.5 + 0.5), int(qGreen(behind) * 0.9 + 25.5 + 0.5),
                    int(qBlue(behind) * 0.9 + 25.5 + 0.5));
  const QRgb gotUnlit = at({unlit.x(), b.bottom() - 2});
  EXPECT_LE(channelDiff(gotUnlit, want.rgba()), 4) << "unlit bar";
}

}  // namespace
