// The usage page's state on its own: loads (the latest wins, quiet ones keep the selection,
// failures apply nothing), the split and the effective filter, the figures of the summary
// and the chart, and when it reloads.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCoroTimer>
#include <deque>
#include <limits>

#include "coro_test.h"
#include "core/app_log.h"
#include "features/usage/usage_screen_state.h"

using namespace vlm::app;
using vlm::testing::spinUntil;

namespace {

// The counts come in the order Wi-Fi received, Wi-Fi sent, mobile received, mobile sent, so row(d,
// 100, 50, 7, 3) is a day with 150 bytes of Wi-Fi and 10 of mobile.
DailyUsage row(QDate day, qint64 wifiRx, qint64 wifiTx = 0, qint64 mobileRx = 0, qint64 mobileTx = 0) {
  DailyUsage u;
  u.day = day.toString(QStringLiteral("yyyy-MM-dd"));
  u.wifiRx = wifiRx;
  u.wifiTx = wifiTx;
  u.mobileRx = mobileRx;
  u.mobileTx = mobileTx;
  return u;
}

// A loader whose answers the test gives, in any order.
struct HeldLoader {
  struct Call {
    QDate first, last;
    bool done = false;
    bool fail = false;
    QList<DailyUsage> rows;
  };
  // Oldest first and never shortened, so an index keeps naming the same load. Each Call is shared
  // with the coroutine that waits on it: the test writes the answer here and the coroutine reads
  // it there.
  std::deque<std::shared_ptr<Call>> calls;

  UsageScreenState::Loader loader() {
    // A QCoro task runs at once up to its first wait, so the call is listed by the time the loader
    // returns. After that wait the body may touch only its own locals: the captured this lives in
    // the lambda object, which can be destroyed while the coroutine still sleeps.
    return [this](QDate first, QDate last) -> QCoro::Task<QList<DailyUsage>> {
      auto call = std::make_shared<Call>();
      call->first = first;
      call->last = last;
      calls.push_back(call);
      while (!call->done) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
      if (call->fail) throw std::runtime_error("meter unavailable");
      co_return call->rows;
    };
  }
  // Nothing is delivered here. The coroutine looks at done about once a millisecond, so the caller
  // has to spin the event loop before the state sees the rows. An index with no load throws from
  // at().
  void answer(size_t i, QList<DailyUsage> rows) {
    calls.at(i)->rows = std::move(rows);
    calls.at(i)->done = true;
  }
  void fail(size_t i) {
    calls.at(i)->fail = true;
    calls.at(i)->done = true;
  }
};

struct StateRig {
  // A Tuesday. The state reads the clock through a lambda, so assigning to this field moves its
  // date.
  QDateTime now{QDate(2026, 3, 17), QTime(10, 0)};
  bool mobile = false;
  HeldLoader held;
  // Declared last so that it is destroyed first, while the clock, the mobile flag and the held
  // calls that its options refer to still exist.
  std::unique_ptr<UsageScreenState> state;

  // The one-minute default keeps the timer out of the way; only the timer test passes a short
  // interval.
  UsageScreenState& make(std::chrono::milliseconds every = std::chrono::minutes(1)) {
    UsageScreenState::Options o;
    o.loader = held.loader();
    // Read when the state asks, so a test that wants mobile data sets the flag before make().
    o.hasMobile = [this]() -> QCoro::Task<bool> { co_return mobile; };
    o.now = [this] { return now; };
    o.refreshEvery = every;
    state = std::make_unique<UsageScreenState>(o);
    state->start();
    // Waits for the first load to be asked for, so that a caller can answer it straight away.
    spinUntil([&] { return !held.calls.empty(); });
    return *state;
  }
  // Answers the latest call and waits until it is applied.
  // A quiet load shows no spinner, so "not loading" says nothing: wait for the buckets' notice.
  void answerLatest(QList<DailyUsage> rows) {
    int applied = 0;
    // Connected before the answer is given, so the notice cannot slip by uncounted.
    const QMetaObject::Connection c =
        QObject::connect(state.get(), &UsageScreenState::bucketsChanged, [&applied] { ++applied; });
    held.answer(held.calls.size() - 1, std::move(rows));
    const bool done = spinUntil([&] { return applied > 0; }, 10000);
    // The slot writes to a local variable, so the connection has to go before this function
    // returns, even when the wait ran out. That is why the result is checked only afterwards.
    QObject::disconnect(c);
    ASSERT_TRUE(done) << "the answer was never applied";
  }
};

TEST(UsageScreenStateTest, StartsWithTheWeekEndingTodayAndASpinner) {
  StateRig rig;
  auto& s = rig.make();
  EXPECT_TRUE(s.loading());
  EXPECT_EQ(s.query().period(), UsagePeriod::Week);
  ASSERT_EQ(rig.held.calls.size(), 1u);
  // Both ends count: 11 to 17 March is seven days.
  EXPECT_EQ(rig.held.calls[0]->first, QDate(2026, 3, 11));
  EXPECT_EQ(rig.held.calls[0]->last, QDate(2026, 3, 17));
  rig.answerLatest({});
  EXPECT_FALSE(s.loading());
  EXPECT_EQ(s.bucketCount(), 7) << "no rows still gives the period's buckets";
  EXPECT_EQ(s.headline(), "No usage recorded in this period");
  EXPECT_EQ(s.averageLabel(), "Daily average");
  EXPECT_FALSE(s.split());
}

TEST(UsageScreenStateTest, TheLatestLoadWinsWhenAnswersArriveInReverse) {
  StateRig rig;
  auto& s = rig.make();
  rig.answerLatest({});
  s.step(-1);  // load 2: the week before
  s.step(-1);  // load 3: two weeks before
  ASSERT_EQ(rig.held.calls.size(), 3u);
  // Index 2 is the third load, for the week of 25 February to 3 March, and its row of 1 March lies
  // inside it. The second load, for 4 to 10 March, is still waiting.
  rig.held.answer(2, {row(QDate(2026, 3, 1), 300)});
  ASSERT_TRUE(spinUntil([&] { return !s.loading(); }));
  rig.held.answer(1, {row(QDate(2026, 3, 8), 999)});
  // A condition that never holds makes spinUntil run its full 50 ms. A dropped answer gives no
  // sign to wait for, so the test gives it ample time to arrive and then checks that nothing
  // moved.
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(s.total(), 300) << "the late answer of an earlier load is dropped";
  EXPECT_EQ(s.query().anchor(), QDate(2026, 3, 3));
}

TEST(UsageScreenStateTest, AQuietRefreshKeepsTheSelectionOnlyWhenTheBucketCountHolds) {
  StateRig rig;
  auto& s = rig.make();
  rig.answerLatest({row(QDate(2026, 3, 16), 10)});
  // Bar 0 is 11 March, so bar 5 is the 16th, the day with the traffic.
  s.select(5);
  EXPECT_EQ(s.selected(), 5);
  s.refresh();  // same day: same 7 buckets
  EXPECT_FALSE(s.loading()) << "a quiet load shows no spinner";
  rig.answerLatest({row(QDate(2026, 3, 16), 20)});
  EXPECT_EQ(s.selected(), 5);
  EXPECT_EQ(s.total(), 20);

  s.choosePeriod(UsagePeriod::Month);
  EXPECT_TRUE(s.loading());
  rig.answerLatest({});
  // The current month runs only up to today, so 17 March gives 17 buckets.
  EXPECT_EQ(s.bucketCount(), 17);
  s.select(3);
  // Five seconds past midnight is enough: the next load covers 1 to 18 March. With 18 buckets
  // instead of 17 the selected index is given up, though the refresh itself is quiet.
  rig.now = QDateTime(QDate(2026, 3, 18), QTime(0, 0, 5));  // the month gains a day
  s.refresh();
  rig.answerLatest({});
  EXPECT_EQ(s.bucketCount(), 18);
  EXPECT_EQ(s.selected(), -1);
  s.select(2);
  s.select(2);
  EXPECT_EQ(s.selected(), -1) << "the same bar again clears the selection";
}

TEST(UsageScreenStateTest, AFailedLoadAppliesNothingAndKeepsTheSpinner) {
  StateRig rig;
  auto& s = rig.make();
  rig.answerLatest({row(QDate(2026, 3, 16), 10)});
  s.select(1);
  s.step(-1);
  EXPECT_TRUE(s.loading());
  rig.held.fail(rig.held.calls.size() - 1);
  // Waits on failed() because loading() stays true after a failure and would never end the wait.
  ASSERT_TRUE(spinUntil([&] { return s.failed(); }));
  EXPECT_TRUE(s.loading()) << "the spinner stays until a load succeeds";
  EXPECT_EQ(s.total(), 10) << "the earlier buckets stay";

  // A refresh does not raise the spinner, but the one left by the failed step is still up. This
  // success has to clear both it and the failed flag.
  s.refresh();
  rig.answerLatest({row(QDate(2026, 3, 9), 5)});
  EXPECT_FALSE(s.loading());
  EXPECT_FALSE(s.failed());
  EXPECT_EQ(s.total(), 5);

  // A row that is not a day is left out; the period loads with the others.
  s.refresh();
  // The total going from 5 to 7 is what shows that this answer was applied; the flags read the
  // same before and after it.
  rig.held.answer(rig.held.calls.size() - 1, {row(QDate(2026, 3, 9), 7), DailyUsage{QStringLiteral("2026-03-xx")}});
  EXPECT_TRUE(spinUntil([&] { return s.total() == 7; })) << s.total();
  EXPECT_FALSE(s.failed());
  EXPECT_FALSE(s.loading());
}

TEST(UsageScreenStateTest, ALoadThatAnswersAfterThePageIsGoneTouchesNothing) {
  // The page is torn down while its loads are still out: their answers, rows or a failure,
  // must find the state gone and leave it alone.
  const auto uncaught = [] {
    // Counts the matching lines of a log shared by the whole process. Earlier tests may have left
    // some there, so the checks below compare the count before and after rather than expect a
    // fixed number.
    int n = 0;
    for (const QString& line : AppLog::instance().lines()) n += line.contains(QStringLiteral("Uncaught error"));
    return n;
  };
  for (const bool fail : {false, true}) {
    StateRig rig;
    auto& s = rig.make();
    s.step(-1);  // a second load out at the same time
    ASSERT_EQ(rig.held.calls.size(), 2u);
    const int before = uncaught();
    // Destroys the state while two coroutines still sleep in the loader. The calls belong to the
    // rig, so they can still be answered below.
    rig.state.reset();
    for (size_t i = 0; i < rig.held.calls.size(); ++i) {
      if (fail) {
        rig.held.fail(i);
      } else {
        rig.held.answer(i, {row(QDate(2026, 3, 16), 10)});
      }
    }
    spinUntil([] { return false; }, 50);
    // A failure still reaches the log (it is an error of the meter), a late answer does not.
    EXPECT_EQ(uncaught() - before, fail ? 2 : 0) << (fail ? "failed" : "answered");
  }
}

TEST(UsageScreenStateTest, TheFilterAppliesOnlyWhileMobileDataIsToldApart) {
  StateRig rig;
  auto& s = rig.make();
  // Wi-Fi carries 100 + 50 = 150 bytes and mobile 7 + 3 = 10. Under the mobile filter the total is
  // therefore 10, of which 7 were received.
  rig.answerLatest({row(QDate(2026, 3, 16), 100, 50, 7, 3)});
  ASSERT_TRUE(s.split()) << "mobile bytes in the period";
  s.setFilter(NetFilter::Mobile);
  EXPECT_EQ(s.effectiveFilter(), NetFilter::Mobile);
  EXPECT_EQ(s.total(), 10);
  EXPECT_EQ(s.receivedSum(), 7);
  EXPECT_EQ(s.mobileSum(), 10);
  EXPECT_EQ(s.wifiSum(), 150) << "the legend's sums do not follow the filter";
  EXPECT_EQ(s.ringLabel(), "Mobile 10 B, Wi\u2011Fi & Ethernet 150 B");

  s.step(-1);
  rig.answerLatest({row(QDate(2026, 3, 9), 100, 50)});
  EXPECT_FALSE(s.split());
  EXPECT_EQ(s.effectiveFilter(), NetFilter::All) << "no mobile bytes and none reported: all links";
  EXPECT_EQ(s.filter(), NetFilter::Mobile) << "the choice is kept";
  // Without the split the ring compares the two directions; with it, as above, the two networks.
  EXPECT_EQ(s.ringLabel(), "Download 100 B, upload 50 B");

  s.step(1);
  rig.answerLatest({row(QDate(2026, 3, 16), 100, 50, 7, 3)});
  EXPECT_EQ(s.effectiveFilter(), NetFilter::Mobile) << "back with the split, the choice applies again";
}

TEST(UsageScreenStateTest, MobileDataReportedByTheMeterSplitsEvenWithoutMobileBytes) {
  StateRig rig;
  rig.mobile = true;
  auto& s = rig.make();
  // Only Wi-Fi bytes, so the split can come from nothing but the meter's own report.
  rig.answerLatest({row(QDate(2026, 3, 16), 100)});
  EXPECT_TRUE(s.hasMobile());
  EXPECT_TRUE(s.split());
}

TEST(UsageScreenStateTest, BarsScaleToTheLargestBucketAndLabelTheAxis) {
  StateRig rig;
  auto& s = rig.make();
  // The 16th totals 400 bytes and the 17th 200, so 400 is the full height. The 16th is drawn as
  // 300/400 = 0.75 and 100/400 = 0.25, and each part of the 17th as 100/400 = 0.25.
  rig.answerLatest({row(QDate(2026, 3, 16), 300, 100), row(QDate(2026, 3, 17), 100, 100)});
  QVariantList bars = s.bars();
  ASSERT_EQ(bars.size(), 7);
  QStringList axis;
  for (const QVariant& b : bars) axis << b.toMap().value("axis").toString();
  EXPECT_EQ(axis, (QStringList{"We", "Th", "Fr", "Sa", "Su", "Mo", "Tu"}));
  EXPECT_DOUBLE_EQ(bars[5].toMap().value("first").toDouble(), 0.75);
  EXPECT_DOUBLE_EQ(bars[5].toMap().value("second").toDouble(), 0.25);
  EXPECT_DOUBLE_EQ(bars[6].toMap().value("first").toDouble(), 0.25);
  EXPECT_EQ(bars[0].toMap().value("tip").toString(), "Wed, 11 Mar: 0 B") << "an empty bucket has a zero tooltip";
  EXPECT_EQ(s.headline(), "Click a bar for details");
  s.select(5);
  EXPECT_EQ(s.headline(), QString::fromUtf8("Mon, 16 Mar  ·  ↓\u00A0300\u00A0B  ↑\u00A0100\u00A0B"));

  // A 31-day month labels every fifth bar and the last; a 30-day month the same; a year J to D.
  auto axisOf = [&] {
    // Gives the indexes of the bars that carry a label, and all labels run together as one string.
    QList<int> labelled;
    QString text;
    const QVariantList b = s.bars();
    for (int i = 0; i < b.size(); ++i) {
      const QString a = b[i].toMap().value("axis").toString();
      if (!a.isEmpty()) labelled << i;
      text += a;
    }
    return std::pair(labelled, text);
  };
  s.choosePeriod(UsagePeriod::Month);
  // Each step is answered before the next, so that title and bars belong to the month just
  // reached: March, February, then January.
  rig.answerLatest({});
  s.step(-1);
  rig.answerLatest({});
  s.step(-1);
  rig.answerLatest({});
  ASSERT_EQ(s.title(), "January 2026");
  EXPECT_EQ(axisOf().first, (QList<int>{0, 5, 10, 15, 20, 25, 30}));
  // The labels 1, 6, 11, 16, 21, 26 and 31 joined: day numbers, each one more than its bar's
  // index.
  EXPECT_EQ(axisOf().second, "161116212631");
  s.step(-1);
  rig.answerLatest({});
  s.step(-1);
  rig.answerLatest({});
  ASSERT_EQ(s.title(), "November 2025");
  // The last bar of a 30-day month has index 29, so the final gap is four bars instead of five.
  EXPECT_EQ(axisOf().first, (QList<int>{0, 5, 10, 15, 20, 25, 29}));
  s.choosePeriod(UsagePeriod::Year);
  rig.answerLatest({});
  s.step(-1);
  rig.answerLatest({});
  EXPECT_EQ(axisOf().second, "JFMAMJJASOND");
}

TEST(UsageScreenStateTest, CountsAtTheLargestValueAddUpWithoutWrapping) {
  // The usage file may hold any count up to 2^63-1; sums across buckets, days of a month and
  // directions must hold there, never wrap to a negative or zero total.
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  // Each case makes a different addition overflow. In 64 bits, kMax + kMax would wrap to -2, and
  // two days of kMax + 1 add up to 2^64, which would wrap to exactly 0 and look like a month
  // without usage.
  struct Case {
    const char* name;
    bool mobile;
    UsagePeriod period;
    QList<DailyUsage> rows;
  };
  const Case cases[] = {
      {"both directions of one day", false, UsagePeriod::Week, {row(QDate(2026, 3, 16), kMax, kMax)}},
      {"wifi and mobile of one day", true, UsagePeriod::Week, {row(QDate(2026, 3, 16), kMax, 0, kMax, 0)}},
      {"two days in one month",
       false,
       UsagePeriod::Year,
       {row(QDate(2026, 3, 16), kMax, 1), row(QDate(2026, 3, 17), kMax, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateRig rig;
    rig.mobile = c.mobile;
    auto& s = rig.make();
    // The rig already starts on the week. Another period asks for a load of its own, and
    // answerLatest then answers that one and leaves the first waiting.
    if (c.period != UsagePeriod::Week) {
      s.choosePeriod(c.period);
    }
    rig.answerLatest(c.rows);
    EXPECT_FALSE(s.allEmpty());
    EXPECT_NE(s.headline(), "No usage recorded in this period");
    // As a double, kMax rounds up to 2^63, so the comparison is made at that precision and not to
    // the byte.
    EXPECT_GE(s.total(), double(kMax));
    bool drawn = false;
    for (const QVariant& bar : s.bars()) {
      const QVariantMap m = bar.toMap();
      const double first = m.value("first").toDouble(), second = m.value("second").toDouble();
      EXPECT_GE(first, 0.0);
      EXPECT_GE(second, 0.0);
      // The two parts are rounded separately, so their sum may pass 1 by a hair.
      EXPECT_LE(first + second, 1.0 + 1e-9);
      // Height and tooltip must agree: a bar that is drawn may not claim zero bytes.
      EXPECT_FALSE(m.value("tip").toString().endsWith(": 0 B") && first + second > 0)
          << m.value("tip").toString().toStdString();
      drawn = drawn || first + second > 0;
    }
    EXPECT_TRUE(drawn);
  }
}

TEST(UsageScreenStateTest, TheTimerRunsOnlyWhileVisibleAndComingBackRefreshesAtOnce) {
  StateRig rig;
  auto& s = rig.make(std::chrono::milliseconds(40));
  s.setActive(true);  // first attachment: no refresh of its own
  EXPECT_EQ(rig.held.calls.size(), 1u);
  rig.answerLatest({});
  EXPECT_TRUE(s.refreshTimerRunning());
  // At least two, not exactly two: the timer may fire again before the condition is looked at.
  ASSERT_TRUE(spinUntil([&] { return rig.held.calls.size() >= 2; }, 20000)) << "the timer reloads";
  rig.answerLatest({});

  s.setActive(false);
  EXPECT_FALSE(s.refreshTimerRunning());
  const size_t before = rig.held.calls.size();
  // Five timer intervals of 40 ms, long enough for a timer left running to show itself.
  spinUntil([] { return false; }, 200);
  EXPECT_EQ(rig.held.calls.size(), before) << "a hidden page never reloads";

  rig.now = QDateTime(QDate(2026, 3, 18), QTime(0, 30));  // midnight passed while hidden
  s.setActive(true);
  // Checked without spinning the event loop, so the load has to be asked for inside setActive
  // itself and not at the next tick.
  ASSERT_EQ(rig.held.calls.size(), before + 1) << "showing it again reloads at once";
  EXPECT_EQ(rig.held.calls.back()->last, QDate(2026, 3, 18)) << "the week ending today moved with the date";
  EXPECT_FALSE(s.loading()) << "quietly";
}

TEST(UsageScreenStateTest, CustomRangesDisableTheArrowsAndSwitchToMonthsAfter63Days) {
  StateRig rig;
  auto& s = rig.make();
  rig.answerLatest({});
  // 18 days of January, 28 of February and 17 of March make 63, the longest range still shown by
  // day.
  s.applyCustomDays(QStringLiteral("2026-01-14"), QStringLiteral("2026-03-17"));  // 63 days
  rig.answerLatest({});
  EXPECT_EQ(s.period(), UsagePeriod::Custom);
  EXPECT_EQ(s.bucketCount(), 63);
  EXPECT_EQ(s.averageLabel(), "Daily average");
  const size_t calls = rig.held.calls.size();
  s.step(-1);
  s.step(1);
  EXPECT_EQ(rig.held.calls.size(), calls) << "no steps on a custom range";
  // One day more moves the range to months, and the ends are put in order first: January, February
  // and March give three buckets.
  s.applyCustomDays(QStringLiteral("2026-03-17"), QStringLiteral("2026-01-13"));  // reversed, 64 days
  rig.answerLatest({});
  EXPECT_EQ(s.rangeFirst(), "2026-01-13");
  EXPECT_EQ(s.averageLabel(), "Monthly average");
  EXPECT_EQ(s.bucketCount(), 3);
  // One end that does not parse rejects the whole request, even though the other is a valid day.
  s.applyCustomDays(QStringLiteral("not a day"), QStringLiteral("2026-01-13"));
  EXPECT_EQ(s.rangeFirst(), "2026-01-13") << "nothing changes";
}

}  // namespace
