// The usage model: periods and their ranges, titles, steps and day changes on awkward dates;
// bucketing of the meter's day rows; averages and filters.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QTimeZone>

#include "features/usage/usage_query.h"

using namespace vlm::app;

namespace {

// Checks the date arithmetic behind the usage page with fixed dates in place of the clock, except
// for the initial query. A UsageQuery combines an anchor day, a period, today and an optional
// custom range, and derives from them the range, the title and whether one can go forward; its
// steps and changes return new queries. bucketize() then spreads day rows over that range, one
// bucket for a day or a calendar month, empty ones included, and the averages divide by the number
// of buckets. The table covers the queries, and the later tests add rows, filters and rolling over
// midnight.
QDate D(int y, int m, int d) { return QDate(y, m, d); }

// Wi-Fi counters come first here, while the initialiser of UsageBucket takes the mobile ones
// first. The day text is passed on unchecked, so that tests can also build rows with a malformed
// day.
DailyUsage row(const char* day, qint64 wifiRx, qint64 wifiTx = 0, qint64 mobileRx = 0, qint64 mobileTx = 0) {
  DailyUsage u;
  u.day = QString::fromLatin1(day);
  u.wifiRx = wifiRx;
  u.wifiTx = wifiTx;
  u.mobileRx = mobileRx;
  u.mobileTx = mobileTx;
  return u;
}

// The fields up to custom are the input of one query and the rest are the expected results. The
// table fills them by position, so a new field or a changed order affects every row.
struct PeriodCase {
  // It becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  UsagePeriod period;
  QDate anchor;
  QDate today;
  // Empty means that no range was chosen, which is also tried with the Custom period: the query
  // then falls back to the seven days ending today, whatever its anchor is.
  std::optional<DateRange> custom;
  // Both ends belong to the range. A month or year that holds today ends today and not on its last
  // day: with today on 17 March 2026 the month is 1 to 17 March and the year is 1 January to 17
  // March.
  DateRange range;
  // The years are written out when the two ends lie in different years, as in "29 Dec 2025 – 4 Jan
  // 2026"; within one year a week or custom title has day and month alone.
  const char* title;
  // Counts days, or the calendar months that the range touches: 1 January to 17 March gives 3, and
  // so does 20 January to 24 March.
  int buckets;
  bool monthly;
  // False once the range reaches today, and false for the custom cases, which have no next period.
  bool canGoNext;
  // A week moves on by seven days but not past today: 26 February would give 5 March, so with
  // today on 1 March it becomes 1 March. A month or year goes to the first day of the next one,
  // and a custom query keeps its anchor.
  QDate nextAnchor;  // step(+1)
  // Going back, a week moves by seven days, while a month or year lands on the first day of the
  // one before: from 17 March 2026 to 1 February, or to 1 January 2025.
  QDate prevAnchor;  // step(-1)
};

class PeriodTable : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodTable, RangeTitleBucketsAndSteps) {
  const PeriodCase& c = GetParam();
  const UsageQuery q(c.anchor, c.period, c.today, c.custom);
  EXPECT_EQ(q.range(), c.range) << q.range().first.toString().toStdString() << " .. "
                                << q.range().last.toString().toStdString();
  EXPECT_EQ(q.title(), QString::fromUtf8(c.title));
  // With no rows at all there is still a bucket for each day or month, so a chart keeps its full
  // width.
  const UsageBuckets b = bucketize({}, q);
  EXPECT_EQ(b.size(), c.buckets);
  EXPECT_EQ(q.groupByMonth(), c.monthly);
  for (const UsageBucket& x : b) EXPECT_EQ(x.monthly, c.monthly);
  ASSERT_FALSE(b.isEmpty());
  // A month bucket starts on the 1st even if the range begins later: for 20 January the first
  // bucket starts on 1 January.
  EXPECT_EQ(b.front().start, c.monthly ? QDate(c.range.first.year(), c.range.first.month(), 1) : c.range.first);
  EXPECT_EQ(q.canGoNext(), c.canGoNext);
  // A step forward is also taken where canGoNext() is false; the anchor then stays within today,
  // and the period, today and the custom range are carried over unchanged.
  const UsageQuery next = q.step(+1);
  EXPECT_EQ(next.anchor(), c.nextAnchor) << next.anchor().toString().toStdString();
  EXPECT_EQ(next.period(), c.period);
  EXPECT_EQ(next.today(), c.today);
  EXPECT_EQ(next.custom(), c.custom);
  EXPECT_EQ(q.step(-1).anchor(), c.prevAnchor) << q.step(-1).anchor().toString().toStdString();
}

// 12 days of January, 28 of February and 23 of March make 63, the longest range here that still
// has day buckets. One day more, in k64, turns it into three month buckets.
const DateRange k63{D(2026, 1, 20), D(2026, 3, 23)};  // 63 days with both ends
const DateRange k64{D(2026, 1, 20), D(2026, 3, 24)};

// A week is the seven days that end on its anchor, not a calendar week: 1 March 2026 less six days
// is 23 February. The cases choose anchors where such sums go wrong easily, such as the turn of
// the year, a leap February, months of 30 and 31 days, 1 January as today, and weeks that contain
// a clock change.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodTable,
    ::testing::Values(PeriodCase{"WeekOfToday1March",
                                 UsagePeriod::Week,
                                 D(2026, 3, 1),
                                 D(2026, 3, 1),
                                 {},
                                 {D(2026, 2, 23), D(2026, 3, 1)},
                                 "23 Feb – 1 Mar",
                                 7,
                                 false,
                                 false,
                                 D(2026, 3, 1),
                                 D(2026, 2, 22)},
                      PeriodCase{"WeekAcrossTheYear",
                                 UsagePeriod::Week,
                                 D(2026, 1, 4),
                                 D(2026, 3, 1),
                                 {},
                                 {D(2025, 12, 29), D(2026, 1, 4)},
                                 "29 Dec 2025 – 4 Jan 2026",
                                 7,
                                 false,
                                 true,
                                 D(2026, 1, 11),
                                 D(2025, 12, 28)},
                      PeriodCase{"WeekEndingThreeDaysAgo",
                                 UsagePeriod::Week,
                                 D(2026, 2, 26),
                                 D(2026, 3, 1),
                                 {},
                                 {D(2026, 2, 20), D(2026, 2, 26)},
                                 "20 Feb – 26 Feb",
                                 7,
                                 false,
                                 true,
                                 D(2026, 3, 1),
                                 D(2026, 2, 19)},
                      PeriodCase{"WeekOverTheSpringChange",
                                 UsagePeriod::Week,
                                 D(2026, 3, 31),
                                 D(2026, 4, 2),
                                 {},
                                 {D(2026, 3, 25), D(2026, 3, 31)},
                                 "25 Mar – 31 Mar",
                                 7,
                                 false,
                                 true,
                                 D(2026, 4, 2),
                                 D(2026, 3, 24)},
                      PeriodCase{"WeekOverTheAutumnChange",
                                 UsagePeriod::Week,
                                 D(2026, 10, 27),
                                 D(2026, 12, 1),
                                 {},
                                 {D(2026, 10, 21), D(2026, 10, 27)},
                                 "21 Oct – 27 Oct",
                                 7,
                                 false,
                                 true,
                                 D(2026, 11, 3),
                                 D(2026, 10, 20)},
                      PeriodCase{"MonthOfTodayEndsToday",
                                 UsagePeriod::Month,
                                 D(2026, 3, 17),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2026, 3, 1), D(2026, 3, 17)},
                                 "March 2026",
                                 17,
                                 false,
                                 false,
                                 D(2026, 3, 17),
                                 D(2026, 2, 1)},
                      PeriodCase{"LeapFebruary",
                                 UsagePeriod::Month,
                                 D(2024, 2, 29),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2024, 2, 1), D(2024, 2, 29)},
                                 "February 2024",
                                 29,
                                 false,
                                 true,
                                 D(2024, 3, 1),
                                 D(2024, 1, 1)},
                      PeriodCase{"PlainFebruary",
                                 UsagePeriod::Month,
                                 D(2026, 2, 1),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2026, 2, 1), D(2026, 2, 28)},
                                 "February 2026",
                                 28,
                                 false,
                                 true,
                                 D(2026, 3, 1),
                                 D(2026, 1, 1)},
                      PeriodCase{"ThirtyDayMonth",
                                 UsagePeriod::Month,
                                 D(2025, 4, 30),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2025, 4, 1), D(2025, 4, 30)},
                                 "April 2025",
                                 30,
                                 false,
                                 true,
                                 D(2025, 5, 1),
                                 D(2025, 3, 1)},
                      PeriodCase{"DecemberStepsIntoJanuary",
                                 UsagePeriod::Month,
                                 D(2025, 12, 31),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2025, 12, 1), D(2025, 12, 31)},
                                 "December 2025",
                                 31,
                                 false,
                                 true,
                                 D(2026, 1, 1),
                                 D(2025, 11, 1)},
                      PeriodCase{"YearOfToday",
                                 UsagePeriod::Year,
                                 D(2026, 3, 17),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2026, 1, 1), D(2026, 3, 17)},
                                 "2026",
                                 3,
                                 true,
                                 false,
                                 D(2026, 3, 17),
                                 D(2025, 1, 1)},
                      PeriodCase{"EarlierYear",
                                 UsagePeriod::Year,
                                 D(2024, 2, 29),
                                 D(2026, 3, 17),
                                 {},
                                 {D(2024, 1, 1), D(2024, 12, 31)},
                                 "2024",
                                 12,
                                 true,
                                 true,
                                 D(2025, 1, 1),
                                 D(2023, 1, 1)},
                      PeriodCase{"YearOnNewYearsDay",
                                 UsagePeriod::Year,
                                 D(2026, 1, 1),
                                 D(2026, 1, 1),
                                 {},
                                 {D(2026, 1, 1), D(2026, 1, 1)},
                                 "2026",
                                 1,
                                 true,
                                 false,
                                 D(2026, 1, 1),
                                 D(2025, 1, 1)},
                      PeriodCase{"Custom63Days", UsagePeriod::Custom, D(2026, 3, 30), D(2026, 3, 30), k63, k63,
                                 "20 Jan – 23 Mar", 63, false, false, D(2026, 3, 30), D(2026, 3, 30)},
                      PeriodCase{"Custom64DaysHasMonths", UsagePeriod::Custom, D(2026, 3, 30), D(2026, 3, 30), k64, k64,
                                 "20 Jan – 24 Mar", 3, true, false, D(2026, 3, 30), D(2026, 3, 30)},
                      PeriodCase{"CustomAcrossYears",
                                 UsagePeriod::Custom,
                                 D(2026, 1, 5),
                                 D(2026, 1, 5),
                                 DateRange{D(2025, 12, 30), D(2026, 1, 2)},
                                 {D(2025, 12, 30), D(2026, 1, 2)},
                                 "30 Dec 2025 – 2 Jan 2026",
                                 4,
                                 false,
                                 false,
                                 D(2026, 1, 5),
                                 D(2026, 1, 5)},
                      PeriodCase{"CustomWithoutRangeIsTheLastWeek",
                                 UsagePeriod::Custom,
                                 D(2026, 1, 2),
                                 D(2026, 3, 1),
                                 {},
                                 {D(2026, 2, 23), D(2026, 3, 1)},
                                 "23 Feb – 1 Mar",
                                 7,
                                 false,
                                 false,
                                 D(2026, 1, 2),
                                 D(2026, 1, 2)}),
    [](const ::testing::TestParamInfo<PeriodCase>& i) { return std::string(i.param.name); });

TEST(UsageQueryTest, InitialIsTheWeekEndingToday) {
  // initial() takes no date, so this test compares with the system's own.
  const UsageQuery q = UsageQuery::initial();
  EXPECT_EQ(q.period(), UsagePeriod::Week);
  EXPECT_EQ(q.anchor(), QDate::currentDate());
  EXPECT_EQ(q.today(), QDate::currentDate());
  EXPECT_FALSE(q.custom().has_value());
}

TEST(UsageQueryTest, GoingBackHasNoLimitAndForwardStopsAtToday) {
  UsageQuery q(D(2026, 3, 17), UsagePeriod::Month, D(2026, 3, 17));
  // The first step goes from 17 March to 1 February 2026 and each later one to the 1st of the
  // month before. 400 months are 33 years and 4 months, which leads from March 2026 to November
  // 1992.
  for (int i = 0; i < 400; ++i) q = q.step(-1);
  EXPECT_EQ(q.anchor(), D(1992, 11, 1));
  EXPECT_TRUE(q.canGoNext());
  // The anchor is in mid-month to show that a step does not keep the day: 14 February leads to 1
  // March, not to 14 March.
  const UsageQuery prev(D(2026, 2, 14), UsagePeriod::Month, D(2026, 3, 17));
  EXPECT_TRUE(prev.canGoNext());
  const UsageQuery cur = prev.step(+1);
  EXPECT_EQ(cur.anchor(), D(2026, 3, 1)) << "the 1st of the current month";
  // The anchor, 1 March, is before today, yet the month already holds today, so the range and not
  // the anchor decides.
  EXPECT_FALSE(cur.canGoNext());
  EXPECT_EQ(cur.range().last, D(2026, 3, 17));
}

TEST(UsageQueryTest, WithPeriodAndWithCustomAnchorOnTodayAndCarryTheRange) {
  const DateRange r{D(2026, 1, 1), D(2026, 1, 9)};
  // The query starts far from today, so that an anchor left at 3 June 2025 would be noticed.
  const UsageQuery custom = UsageQuery(D(2025, 6, 3), UsagePeriod::Week, D(2026, 3, 17)).withCustom(r);
  EXPECT_EQ(custom.period(), UsagePeriod::Custom);
  EXPECT_EQ(custom.anchor(), D(2026, 3, 17));
  EXPECT_EQ(custom.range(), r);
  // The week does not use the custom range but keeps it, so a switch back to Custom finds the same
  // range again.
  const UsageQuery week = custom.withPeriod(UsagePeriod::Week);
  EXPECT_EQ(week.anchor(), D(2026, 3, 17));
  EXPECT_EQ(week.custom(), r) << "the custom range is carried over";
  EXPECT_EQ(week.withPeriod(UsagePeriod::Custom).range(), r);
}

TEST(UsageQueryTest, RollingToANewDayMovesOnlyPeriodsThatHeldToday) {
  const QTimeZone berlin("Europe/Berlin");
  // Without time zone data the zone would be invalid, and so would the times built from it below.
  ASSERT_TRUE(berlin.isValid());
  struct Case {
    const char* name;
    UsagePeriod period;
    QDate anchor, today;
    // The query takes the date as it reads in this value's own zone. 00:00:30 on 30 March in
    // Berlin is still 22:00:30 on 29 March in UTC, so a conversion on the way would give the wrong
    // day.
    QDateTime now;
    // Where the old range held the old today, the anchor becomes the new day. The stepped week of
    // 14 to 20 March did not hold 29 March, so its anchor stays while today still moves on.
    QDate anchorAfter;
    DateRange rangeAfter;
  } cases[] = {
      // The night of the spring change lasts 23 hours, the autumn one 25; both are one day.
      {"week after the spring change",
       UsagePeriod::Week,
       D(2026, 3, 29),
       D(2026, 3, 29),
       QDateTime(D(2026, 3, 30), QTime(0, 0, 30), berlin),
       D(2026, 3, 30),
       {D(2026, 3, 24), D(2026, 3, 30)}},
      {"week after the autumn change",
       UsagePeriod::Week,
       D(2026, 10, 25),
       D(2026, 10, 25),
       QDateTime(D(2026, 10, 26), QTime(0, 0, 1), berlin),
       D(2026, 10, 26),
       {D(2026, 10, 20), D(2026, 10, 26)}},
      {"stepped week stays",
       UsagePeriod::Week,
       D(2026, 3, 20),
       D(2026, 3, 29),
       QDateTime(D(2026, 3, 30), QTime(0, 1), berlin),
       D(2026, 3, 20),
       {D(2026, 3, 14), D(2026, 3, 20)}},
      {"month of today moves on to the 1st",
       UsagePeriod::Month,
       D(2026, 3, 31),
       D(2026, 3, 31),
       QDateTime(D(2026, 4, 1), QTime(0, 0)),
       D(2026, 4, 1),
       {D(2026, 4, 1), D(2026, 4, 1)}},
      {"year turns",
       UsagePeriod::Year,
       D(2025, 12, 31),
       D(2025, 12, 31),
       QDateTime(D(2026, 1, 1), QTime(0, 5)),
       D(2026, 1, 1),
       {D(2026, 1, 1), D(2026, 1, 1)}},
  };
  for (const Case& c : cases) {
    const UsageQuery q(c.anchor, c.period, c.today);
    // rolledTo() leaves q as it is and returns the moved query. Today follows the date of now in
    // every case, even where anchor and range stay.
    const UsageQuery r = q.rolledTo(c.now);
    EXPECT_EQ(r.today(), c.now.date()) << c.name;
    EXPECT_EQ(r.anchor(), c.anchorAfter) << c.name;
    EXPECT_EQ(r.range(), c.rangeAfter) << c.name;
    EXPECT_EQ(r.period(), c.period) << c.name;
  }
  // One second before midnight is still the same day, and the result must equal the old query in
  // full.
  const UsageQuery q(D(2026, 3, 29), UsagePeriod::Week, D(2026, 3, 29));
  EXPECT_EQ(q.rolledTo(QDateTime(D(2026, 3, 29), QTime(23, 59, 59), berlin)), q) << "same day, same query";
}

TEST(UsageBucketTest, LabelsAreEnglishWhateverTheLocale) {
  // A default-constructed QLocale is a copy of the current default. The default holds for the
  // whole process, so it is put back at the end; the checks are EXPECT and not ASSERT, so a failed
  // one does not skip that.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The monthly flag alone chooses the form of the label: weekday, day and month for a day bucket,
  // month and year for a month bucket.
  EXPECT_EQ((UsageBucket{D(2026, 3, 3), false}).label(), "Tue, 3 Mar");
  EXPECT_EQ((UsageBucket{D(2026, 3, 1), true}).label(), "Mar 2026");
  EXPECT_EQ(UsageQuery(D(2026, 5, 9), UsagePeriod::Month, D(2026, 6, 1)).title(), "May 2026");
  QLocale::setDefault(saved);
}

TEST(UsageBucketTest, ReceivedPlusSentIsTheTotalForEveryFilter) {
  // The four values are mobile received, mobile sent, Wi-Fi received and Wi-Fi sent. Each fills
  // its own decimal place, so a wrong sum shows which counter was missed or added: All gives 1 +
  // 300 received and 20 + 4000 sent, 4321 together.
  const UsageBucket b{D(2026, 3, 3), false, 1, 20, 300, 4000};
  struct {
    NetFilter f;
    qint64 rx, tx, total;
  } cases[] = {{NetFilter::All, 301, 4020, 4321}, {NetFilter::Mobile, 1, 20, 21}, {NetFilter::Wifi, 300, 4000, 4300}};
  for (const auto& c : cases) {
    EXPECT_EQ(b.received(c.f), c.rx);
    EXPECT_EQ(b.sent(c.f), c.tx);
    EXPECT_EQ(b.total(c.f), c.total);
  }
}

TEST(BucketizeTest, RowsOnTheEdgesCountAndRowsOutsideAreIgnored) {
  // This week runs from 3 to 9 March, so the rows of 2 and 10 March lie just outside it, one day
  // on either side.
  const UsageQuery week(D(2026, 3, 9), UsagePeriod::Week, D(2026, 3, 9));
  const UsageBuckets b = bucketize({row("2026-03-02", 999), row("2026-03-03", 1, 2, 3, 4), row("2026-03-09", 10),
                                    row("2026-03-09", 5), row("2026-03-10", 999)},
                                   week);
  ASSERT_EQ(b.size(), 7);
  // The row's 1, 2, 3, 4 appear as 3, 4, 1, 2 because the bucket lists its mobile counters first.
  EXPECT_EQ(b.front(), (UsageBucket{D(2026, 3, 3), false, 3, 4, 1, 2}));
  EXPECT_EQ(b.back().wifiRx, 15) << "two rows of one day add up";
  qint64 all = 0;
  for (const UsageBucket& x : b) all += x.total(NetFilter::All);
  // The row of 3 March gives 1 + 2 + 3 + 4 = 10 and the two of 9 March give 15. An outside row
  // that slipped in would add 999.
  EXPECT_EQ(all, 25);
}

TEST(BucketizeTest, MonthBucketsStartOnTheFirstAndSumTheirDays) {
  // 20 January to 24 March is 64 days, just enough for the query to group by month.
  const UsageQuery custom =
      UsageQuery(D(2026, 3, 30), UsagePeriod::Week, D(2026, 3, 30)).withCustom({D(2026, 1, 20), D(2026, 3, 24)});
  const UsageBuckets b = bucketize(
      {row("2026-01-20", 1), row("2026-01-31", 2), row("2026-02-28", 4, 0, 8), row("2026-03-24", 16)}, custom);
  // The rows fall into January, February and March. January adds 1 and 2, both ends of its part of
  // the range, and February has 4 over Wi-Fi and 8 over mobile, 12 in all.
  ASSERT_EQ(b.size(), 3);
  EXPECT_EQ(b[0].start, D(2026, 1, 1)) << "even though the range starts on the 20th";
  EXPECT_EQ(b[0].wifiRx, 3);
  EXPECT_EQ(b[1].total(NetFilter::All), 12);
  EXPECT_EQ(b[1].total(NetFilter::Mobile), 8);
  EXPECT_EQ(b[2].wifiRx, 16);
  EXPECT_EQ(b[2].label(), "Mar 2026");
}

TEST(BucketizeTest, ARowThatIsNotADayIsSkippedAndNamedWhileTheOthersCount) {
  const UsageQuery week(D(2026, 3, 9), UsagePeriod::Week, D(2026, 3, 9));
  // The texts differ in what is wrong: a day that February lacks, a month of one digit, no dashes,
  // nothing at all, a letter, characters outside ASCII, slashes, and something after a good date.
  for (const char* bad :
       {"2026-02-30", "2026-3-05", "20260305xx", "", "2026-03-0a", "２０２６-03-05", "2026/03/05", "2026-03-05T"}) {
    // A new list for each text, so that names from an earlier round cannot add to the comparison.
    QStringList notDays;
    // The bad row stands between two good ones, so the row after it shows that reading goes on.
    // Its 100 bytes would turn the sum of 3 into 103 if they were counted.
    const UsageBuckets b = bucketize({row("2026-03-05", 1), row(bad, 100), row("2026-03-06", 2)}, week, &notDays);
    // The expected name also goes through row(), so both sides have the same text conversion even
    // for bytes outside ASCII.
    EXPECT_EQ(notDays, QStringList{row(bad, 0).day}) << bad;
    qint64 all = 0;
    for (const UsageBucket& x : b) all += x.total(NetFilter::All);
    EXPECT_EQ(all, 3) << bad << ": the good days count, the bad one does not";
  }
  // 29 February is a day in the leap year 2024 and not in 2025, so the key is checked against the
  // calendar and not just for its form.
  EXPECT_EQ(parseDayKey(u"2024-02-29"), D(2024, 2, 29));
  EXPECT_FALSE(parseDayKey(u"2025-02-29").isValid());
}

TEST(AverageTest, EveryBucketCountsAndTheFilterChoosesTheBytes) {
  // No buckets give 0 and not a division by zero.
  EXPECT_EQ(averagePerBucket({}, NetFilter::All), 0.0);
  UsageBuckets seven =
      bucketize({row("2026-03-05", 600, 100)}, UsageQuery(D(2026, 3, 9), UsagePeriod::Week, D(2026, 3, 9)));
  // 600 + 100 bytes over seven buckets are 100 each: the six days without a row count in the
  // divisor.
  EXPECT_DOUBLE_EQ(averagePerBucket(seven, NetFilter::All), 100.0);
  EXPECT_DOUBLE_EQ(averagePerBucket(seven, NetFilter::Mobile), 0.0);
  // Bucket 0 is 3 March, another day than the row's, so the mobile average must read all buckets:
  // 3 bytes over 7. The Wi-Fi average stays at 100.
  seven[0].mobileTx = 3;
  EXPECT_DOUBLE_EQ(averagePerBucket(seven, NetFilter::Mobile), 3.0 / 7.0);
  EXPECT_DOUBLE_EQ(averagePerBucket(seven, NetFilter::Wifi), 100.0);
}

}  // namespace
