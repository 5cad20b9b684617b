// The usage table's model on a clock it is handed: which rows say "Today" and "Yesterday" on
// awkward days and across midnight, and the columns, headers and sums each filter and split give.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QTimeZone>

#include "core/format.h"
#include "features/usage/usage_table_model.h"

using namespace vlm::app;

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// A day, or with `monthly` a month, with a byte of traffic: shown under every filter but mobile.
UsageBucket used(QDate start, bool monthly = false) { return {.start = start, .monthly = monthly, .wifiRx = 1}; }

QStringList rowLabels(const UsageTableModel& m) {
  QStringList out;
  for (const QVariant& r : m.rows()) out << r.toMap().value(QStringLiteral("label")).toString();
  return out;
}

TEST(UsageTableModelTest, TodayAndYesterdayAreTheCalendarDaysOfTheGivenClock) {
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  struct Case {
    const char* name;
    QDateTime now;
    UsageBuckets buckets;  // oldest first, as the page hands them
    QStringList labels;    // newest first
  } cases[] = {
      {"today's row at noon",
       QDateTime(D(2026, 3, 17), QTime(12, 0)),
       {used(D(2026, 3, 14)), used(D(2026, 3, 16)), used(D(2026, 3, 17))},
       {"Today", "Yesterday", "Sat 14 Mar"}},
      {"first of the month",
       QDateTime(D(2026, 3, 1), QTime(0, 0)),
       {used(D(2026, 2, 27)), used(D(2026, 2, 28)), used(D(2026, 3, 1))},
       {"Today", "Yesterday", "Fri 27 Feb"}},
      {"after a leap day",
       QDateTime(D(2024, 3, 1), QTime(8, 30)),
       {used(D(2024, 2, 28)), used(D(2024, 2, 29)), used(D(2024, 3, 1))},
       {"Today", "Yesterday", "Wed 28 Feb"}},
      {"new year's day",
       QDateTime(D(2026, 1, 1), QTime(0, 0, 1)),
       {used(D(2025, 12, 30)), used(D(2025, 12, 31)), used(D(2026, 1, 1))},
       {"Today", "Yesterday", "Tue 30 Dec"}},
      // The spring night lasts 23 hours: the day after it is still one day on.
      {"day after the spring change",
       QDateTime(D(2026, 3, 30), QTime(0, 30), berlin),
       {used(D(2026, 3, 29)), used(D(2026, 3, 30))},
       {"Today", "Yesterday"}},
      {"a week in the past has no today",
       QDateTime(D(2026, 3, 17), QTime(12, 0)),
       {used(D(2026, 3, 9)), used(D(2026, 3, 10))},
       {"Tue 10 Mar", "Mon 9 Mar"}},
      {"months keep their names on the first of a month",
       QDateTime(D(2026, 3, 1), QTime(0, 0)),
       {used(D(2026, 2, 1), true), used(D(2026, 3, 1), true)},
       {"Mar 2026", "Feb 2026"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsageTableModel model([&] { return c.now; });
    model.setBuckets(c.buckets);
    EXPECT_EQ(rowLabels(model), c.labels);
    EXPECT_EQ(model.labelTexts(), c.labels + QStringList{"Total"}) << "the texts the table is fitted to";
  }
}

TEST(UsageTableModelTest, CrossingMidnightMovesTheLabelsAtTheNextRead) {
  QDateTime now(D(2026, 3, 31), QTime(23, 59, 59, 999));
  UsageTableModel model([&] { return now; });
  model.setBuckets(UsageBuckets{used(D(2026, 3, 30)), used(D(2026, 3, 31)), used(D(2026, 4, 1))});
  // A row for the next day (a clock set back, a file from another machine) is a plain date.
  EXPECT_EQ(rowLabels(model), (QStringList{"Wed 1 Apr", "Today", "Yesterday"}));

  now = QDateTime(D(2026, 4, 1), QTime(0, 0));
  EXPECT_EQ(rowLabels(model), (QStringList{"Today", "Yesterday", "Mon 30 Mar"}));
  EXPECT_EQ(model.labelTexts(), (QStringList{"Today", "Yesterday", "Mon 30 Mar", "Total"}));
}

TEST(UsageTableModelTest, FilterAndSplitChooseTheColumnsHeadersAndSums) {
  // Two days: wifi 100 down 10 up and mobile 7 down 3 up, then wifi only.
  const UsageBuckets buckets{{.start = D(2026, 3, 16), .mobileRx = 7, .mobileTx = 3, .wifiRx = 100, .wifiTx = 10},
                             {.start = D(2026, 3, 17), .wifiRx = 1000}};
  struct Case {
    const char* name;
    NetFilter filter;
    bool split;
    const char* first;
    const char* second;
    qint64 firstSum, secondSum, totalSum;
    int shown;  // days with usage under the filter
  } cases[] = {
      {"all, down and up", NetFilter::all, false, "Down", "Up", 1107, 13, 1120, 2},
      {"all, split by network", NetFilter::all, true, "Mobile", "Wi\u2011Fi & Ethernet", 10, 1110, 1120, 2},
      {"mobile only", NetFilter::mobile, true, "Down", "Up", 7, 3, 10, 1},
      {"wifi only", NetFilter::wifi, false, "Down", "Up", 1100, 10, 1110, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsageTableModel model([] { return QDateTime(D(2026, 3, 17), QTime(12, 0)); });
    model.setBuckets(buckets);
    model.setFilter(int(c.filter));
    model.setSplit(c.split);
    EXPECT_EQ(model.firstHeader(), QString::fromUtf8(c.first));
    EXPECT_EQ(model.secondHeader(), QString::fromUtf8(c.second));
    EXPECT_EQ(model.firstSum(), formatBytes(double(c.firstSum)));
    EXPECT_EQ(model.secondSum(), formatBytes(double(c.secondSum)));
    EXPECT_EQ(model.totalSum(), formatBytes(double(c.totalSum)));
    EXPECT_EQ(model.rows().size(), c.shown);
    EXPECT_EQ(model.countText(), UsageTableModel::count(c.shown, "day"));
    // Each shown row's total is its day's under the filter.
    for (const QVariant& r : model.rows()) {
      const QVariantMap m = r.toMap();
      const UsageBucket* b = nullptr;
      for (const UsageBucket& x : buckets)
        if (x.start == m.value("day").toDate()) b = &x;
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(m.value("total").toString(), formatBytes(double(b->total(c.filter))));
      EXPECT_EQ(m.value("totalBytes").toDouble(), double(b->total(c.filter)));
    }
  }
}

}  // namespace
