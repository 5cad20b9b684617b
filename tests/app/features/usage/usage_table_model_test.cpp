// The usage table's model on a clock it is handed: which rows say "Today" and "Yesterday" on
// awkward days and across midnight, and the columns, headers and sums each filter and split give.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <functional>

#include "core/format.h"
#include "features/usage/usage_table_model.h"

using namespace vlm::app;

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// A day, or with `monthly` a month, with a byte of traffic: shown under every filter but mobile.
UsageBucket used(QDate start, bool monthly = false) { return {.start = start, .monthly = monthly, .wifiRx = 1}; }

// One role of every row, top to bottom, as a view reads it.
QVariantList column(const UsageTableModel& m, UsageTableModel::Role role) {
  // Reads only the rows the model shows, so days hidden by the filter or for being empty do not
  // appear.
  QVariantList out;
  for (int row = 0; row < m.rowCount(); ++row) out << m.data(m.index(row), role);
  return out;
}

QStringList rowLabels(const UsageTableModel& m) {
  QStringList out;
  for (const QVariant& v : column(m, UsageTableModel::LabelRole)) out << v.toString();
  return out;
}

TEST(UsageTableModelTest, TodayAndYesterdayAreTheCalendarDaysOfTheGivenClock) {
  // The spring case names its zone so that it does not depend on the machine's. From midnight on
  // 29 March to 00:30 on the 30th only 23.5 hours pass there, so a count of whole 24-hour spans
  // would not find yesterday.
  const QTimeZone berlin("Europe/Berlin");
  // Fails here, with a clear cause, when the system's time zone data lacks the zone.
  ASSERT_TRUE(berlin.isValid());
  // Buckets and labels run in opposite orders. Some cases leave days out on purpose: with the 15th
  // missing, the 16th is still "Yesterday" and the 14th a plain date, so the label follows the
  // date and not the row's position.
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
    // The model keeps the clock function, which refers to the case; both live for the same turn of
    // the loop.
    UsageTableModel model([&] { return c.now; });
    model.setBuckets(c.buckets);
    EXPECT_EQ(rowLabels(model), c.labels);
    // The footer's word is part of the list, so the label column is wide enough for it too.
    EXPECT_EQ(model.labelTexts(), c.labels + QStringList{"Total"}) << "the texts the table is fitted to";
  }
}

TEST(UsageTableModelTest, CrossingMidnightMovesTheLabelsAtTheNextRead) {
  // The last millisecond of 31 March. The clock lambda below holds this variable by reference, so
  // assigning to it later moves the model's time.
  QDateTime now(D(2026, 3, 31), QTime(23, 59, 59, 999));
  UsageTableModel model([&] { return now; });
  model.setBuckets(UsageBuckets{used(D(2026, 3, 30)), used(D(2026, 3, 31)), used(D(2026, 4, 1))});
  // A row for the next day (a clock set back, a file from another machine) is a plain date.
  EXPECT_EQ(rowLabels(model), (QStringList{"Wed 1 Apr", "Today", "Yesterday"}));

  // The buckets are not set again: the same three rows have to read differently because only the
  // clock moved, which rules out labels stored when the buckets came in.
  now = QDateTime(D(2026, 4, 1), QTime(0, 0));
  EXPECT_EQ(rowLabels(model), (QStringList{"Today", "Yesterday", "Mon 30 Mar"}));
  EXPECT_EQ(model.labelTexts(), (QStringList{"Today", "Yesterday", "Mon 30 Mar", "Total"}));
}

TEST(UsageTableModelTest, FilterAndSplitChooseTheColumnsHeadersAndSums) {
  // Two days: wifi 100 down 10 up and mobile 7 down 3 up, then wifi only.
  const UsageBuckets buckets{{.start = D(2026, 3, 16), .mobileRx = 7, .mobileTx = 3, .wifiRx = 100, .wifiTx = 10},
                             {.start = D(2026, 3, 17), .wifiRx = 1000}};
  // The sums follow from the two days above. Down is 100 + 7 + 1000 = 1107 and up 10 + 3 = 13; by
  // network, mobile is 7 + 3 = 10 and Wi-Fi 110 + 1000 = 1110. Either way the total is 1120.
  struct Case {
    const char* name;
    NetFilter filter;
    bool split;
    const char* first;
    const char* second;
    qint64 firstSum, secondSum, totalSum;
    // One under the mobile filter: the second day has no mobile bytes, and empty days are hidden
    // unless asked for.
    int shown;  // days with usage under the filter
  } cases[] = {
      {"all, down and up", NetFilter::All, false, "Down", "Up", 1107, 13, 1120, 2},
      {"all, split by network", NetFilter::All, true, "Mobile", "Wi\u2011Fi & Ethernet", 10, 1110, 1120, 2},
      {"mobile only", NetFilter::Mobile, true, "Down", "Up", 7, 3, 10, 1},
      {"wifi only", NetFilter::Wifi, false, "Down", "Up", 1100, 10, 1110, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsageTableModel model([] { return QDateTime(D(2026, 3, 17), QTime(12, 0)); });
    model.setBuckets(buckets);
    model.setFilter(c.filter);
    model.setSplit(c.split);
    EXPECT_EQ(model.firstHeader(), QString::fromUtf8(c.first));
    EXPECT_EQ(model.secondHeader(), QString::fromUtf8(c.second));
    EXPECT_EQ(model.firstSum(), formatBytes(double(c.firstSum)));
    EXPECT_EQ(model.secondSum(), formatBytes(double(c.secondSum)));
    EXPECT_EQ(model.totalSum(), formatBytes(double(c.totalSum)));
    EXPECT_EQ(model.rowCount(), c.shown);
    EXPECT_EQ(model.countText(), UsageTableModel::count(c.shown, "day"));
    // Each shown row's total is its day's under the filter.
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex at = model.index(row);
      const UsageBucket* b = nullptr;
      // Looks the bucket up by its date, since the rows run newest first and may skip days, so a
      // row number is no index into the buckets.
      for (const UsageBucket& x : buckets)
        if (x.start == model.data(at, UsageTableModel::DayRole).toDate()) b = &x;
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(model.data(at, UsageTableModel::TotalRole).toString(), formatBytes(double(b->total(c.filter))));
      // The same total as a plain number, next to the formatted text of TotalRole.
      EXPECT_EQ(model.data(at, UsageTableModel::TotalBytesRole).toDouble(), double(b->total(c.filter)));
    }
  }
}

TEST(UsageTableModelTest, SortingAndHidingRemakeTheRowsTheViewReads) {
  // Three days: 10 B, nothing, 1000 B.
  const UsageBuckets buckets{
      {.start = D(2026, 3, 15), .wifiRx = 10}, {.start = D(2026, 3, 16)}, {.start = D(2026, 3, 17), .wifiRx = 1000}};
  UsageTableModel model([] { return QDateTime(D(2026, 3, 17), QTime(12, 0)); });
  model.setBuckets(buckets);
  ASSERT_EQ(model.roleNames().value(UsageTableModel::LabelRole), "label");
  // Connected after setBuckets, so the counters start with the first step.
  int resets = 0, sortings = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&model, &UsageTableModel::sortingChanged, [&] { ++sortings; });

  // The steps run in order on one model and build on each other. Once the second has turned the
  // total column to ascending, showing the empty day puts it first: 0, 10, 1000 bytes. Going back
  // to the date starts descending again.
  struct Step {
    const char* name;
    std::function<void()> act;
    QStringList labels;
    bool descending;
  } steps[] = {
      {"the total column sorts from the top down",
       [&] { model.sort(UsageTableModel::Total); },
       {"Today", "Sun 15 Mar"},
       true},
      {"the same column again flips", [&] { model.sort(UsageTableModel::Total); }, {"Sun 15 Mar", "Today"}, false},
      {"empty days shown", [&] { model.setHideEmpty(false); }, {"Yesterday", "Sun 15 Mar", "Today"}, false},
      {"back to the date, newest first",
       [&] { model.sort(UsageTableModel::Date); },
       {"Today", "Yesterday", "Sun 15 Mar"},
       true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Taken anew for each step, so that a missing or doubled reset is reported at the step that
    // caused it.
    const int resetsBefore = resets;
    s.act();
    EXPECT_EQ(resets, resetsBefore + 1) << "one reset per change: the view drops its old rows";
    EXPECT_EQ(rowLabels(model), s.labels);
    EXPECT_EQ(model.descending(), s.descending);
    EXPECT_EQ(model.empty(), s.labels.isEmpty());
  }
  // Three of the four steps sort; showing the empty days remakes the rows but is no change of
  // sorting.
  EXPECT_EQ(sortings, 3);
  // All three days are shown by now, as rows 0 to 2, so row 3 is the first that does not exist.
  EXPECT_FALSE(model.data(model.index(3), UsageTableModel::LabelRole).isValid()) << "a row past the end";
}

TEST(UsageTableModelTest, ColumnsShareTheCardWidthByTheirParts) {
  struct Case {
    double cardWidth;
    // The value width counts twice, once for each of the two middle columns, which makes 13 + 9 +
    // 9 + 10 = 41 parts. With 410 left, a part is 10 wide. The sort label gets the total column
    // less 14, so 100 gives 86, and it may go below zero where the columns may not.
    double date, value, total, sortLabel;
  } cases[] = {
      // 46 for the edges and gaps, then 13 : 9 : 9 : 10 parts of what is left.
      {46 + 410, 130, 90, 100, 86},
      {46 + 41, 13, 9, 10, -4},
      {46, 0, 0, 0, -14},
      {20, 0, 0, 0, -14},  // narrower than its edges: no column goes below nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cardWidth);
    const UsageTableColumns cols = UsageTableColumns::across(c.cardWidth);
    EXPECT_DOUBLE_EQ(cols.date, c.date);
    EXPECT_DOUBLE_EQ(cols.value, c.value);
    EXPECT_DOUBLE_EQ(cols.total, c.total);
    EXPECT_DOUBLE_EQ(cols.sortLabel, c.sortLabel);
  }
  UsageTableModel model;
  QSignalSpy changed(&model, &UsageTableModel::columnsChanged);
  // The same width as the first case, now through the model: its widths have to match what
  // across() gives, and the change is announced once.
  model.setCardWidth(46 + 410);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_DOUBLE_EQ(model.dateWidth(), 130);
  EXPECT_DOUBLE_EQ(model.sortLabelWidth(), 86);
  // Setting an equal width must stay silent, or whatever is bound to the columns would be laid out
  // again for nothing.
  model.setCardWidth(46 + 410);
  EXPECT_EQ(changed.count(), 1) << "the same width changes nothing";
}

TEST(UsageTableModelTest, FourColumnsWhileTheTextKeepsFourFifthsOfTheUserScale) {
  struct Case {
    double tableScale, platformScale;
    // Four columns fit from 0.8 of the platform scale upward, the limit included: at scale 2.0
    // that is 1.6, so 1.6 fits and 1.59 does not. At 1.25 the limit is 1.0, so 0.9 fails there
    // though it would pass at scale 1.0.
    bool four;
  } cases[] = {
      {1.0, 1.0, true},   {0.8, 1.0, true},   {0.79, 1.0, false}, {1.6, 2.0, true},
      {1.59, 2.0, false}, {0.9, 1.25, false}, {1.0, 1.25, true},
  };
  for (const Case& c : cases) {
    // Builds the trace from both scales, since these cases carry no name.
    SCOPED_TRACE(testing::Message() << c.tableScale << " at " << c.platformScale);
    EXPECT_EQ(UsageTableColumns::fitsFourColumns(c.tableScale, c.platformScale), c.four);
  }
}

}  // namespace
