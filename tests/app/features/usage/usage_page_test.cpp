// The usage page against a meter on the scripted host whose usage file holds a fixture of
// days: the filter chips only with mobile data, the empty period, chart and table views, the
// table's sorting and "Hide empty", and the custom range picker applied and cancelled.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <cmath>
#include <cstdio>

#include "../key_walk.h"
#include "../meter_page_rig.h"
#include "messages.h"
#include "core/app_log.h"
#include "../text_sizes.h"
#include "features/usage/usage_painters.h"
#include "features/usage/usage_screen_state.h"
#include "features/usage/usage_table_model.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::findNamed;
using vlm::testing::MeterPageRig;
using vlm::testing::MeterRig;
using vlm::testing::spinUntil;
using vlm::testing::TextSizes;

namespace {

constexpr int kMobileType = 243;  // a mobile broadband interface

// Each call reads the clock, and a larger argument goes further back: key(0) is today and key(3)
// three days ago. The tests compare these keys as strings, so their text order has to be their
// date order.
QString key(int daysAgo) { return dayKey(QDate::currentDate().addDays(-daysAgo)); }

// Three days of the current week with usage: yesterday 300 B down, three days ago 1 KB,
// today 50 B (and mobile bytes when asked).
void threeDays(MeterRig& m, bool mobile) {
  // The second argument is what the page shows with the down arrow and the third goes up, so
  // yesterday's 200 and 100 make 300 B. The last two are the mobile bytes, 7 + 3 = 10 B when asked
  // for.
  m.meter->store().add(key(0), 40, 10, 0, 0);
  m.meter->store().add(key(1), 200, 100, mobile ? 7 : 0, mobile ? 3 : 0);
  // Three days back still falls in the default period on any weekday, because the week shown is
  // the seven days that end today: bar-6 is today, bar-5 yesterday and bar-3 this entry.
  m.meter->store().add(key(3), 1024, 0, 0, 0);
}

// Adds what the usage tests share to the page rig. The inherited constructors take the callbacks
// with which a test fills the store or changes the host's interfaces.
struct UsagePage : MeterPageRig {
  using MeterPageRig::MeterPageRig;
  // Null while no such object exists, or when it has another type, so a wait that may start early
  // has to test the pointer first, as loaded() does.
  UsageScreenState* state() const { return qobject_cast<UsageScreenState*>(find("usage-state")); }
  // The state is looked up again on every poll, so this also covers the time before the page has
  // made it. A false result means the wait ran out.
  bool loaded() {
    return spinUntil([&] { return state() && !state()->loading(); });
  }
  // Probes for a fixed list of entries, so the result comes in the order of this list and not in
  // screen order. "Monthly average" is probed too, and it would break the exact comparisons for a
  // week if it turned up there.
  QStringList legend() const {
    QStringList out;
    for (const char* l :
         {"Mobile", "Wi\u2011Fi & Ethernet", "Download", "Upload", "Daily average", "Monthly average"}) {
      // The names hold a non-breaking hyphen, which is not ASCII, so they go through fromUtf8 both
      // for the lookup and for the result.
      if (find(QStringLiteral("legend-") + QString::fromUtf8(l))) out << QString::fromUtf8(l);
    }
    return out;
  }
  // Reads rows from index 0 up to the first index that has none, so the labels come in the table's
  // current sort order and an empty table gives an empty list. A row needs a "row-label" inside
  // it.
  QStringList tableLabels() const {
    QStringList out;
    for (int i = 0;; ++i) {
      QObject* row = find(QStringLiteral("table-row-%1").arg(i));
      if (!row) break;
      out << findNamed(row, QStringLiteral("row-label"))->property("text").toString();
    }
    return out;
  }
  // A part of a dialog, which lives in the window's overlay rather than in the page.
  QQuickItem* dialogPart(const QString& name) const {
    return qobject_cast<QQuickItem*>(findNamed(window.contentItem(), name));
  }
  // Clicks the middle of the part with a real mouse event in window coordinates. A missing part is
  // passed over without a failure, so callers wait for it with dialogPart() first.
  void clickDialogPart(const QString& name) {
    QQuickItem* i = dialogPart(name);
    if (!i) return;
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                      i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    settle();
  }
  // Inside this struct the name hides the free key(int) that makes day keys. The test bodies are
  // outside it, so there key(0) is a day and rig.key(...) a key press.
  void key(Qt::Key k) {
    QTest::keyClick(&window, k);
    settle();
  }
};

TEST(UsagePageTest, FilterChipsShowOnlyWithMobileData) {
  struct Case {
    const char* name;
    // Mobile bytes in the stored usage and a mobile interface on the host are separate reasons for
    // the chips. The cases try neither, then one at a time.
    bool mobileBytes;
    bool meterHasMobile;
    bool chips;
    QStringList legend;
  } cases[] = {
      {"no mobile", false, false, false, {"Download", "Upload", "Daily average"}},
      {"mobile bytes", true, false, true, {"Mobile", "Wi\u2011Fi & Ethernet", "Daily average"}},
      {"mobile interface", false, true, true, {"Mobile", "Wi\u2011Fi & Ethernet", "Daily average"}},
  };
  for (const Case& c : cases) {
    UsagePage rig([&](MeterRig& m) { threeDays(m, c.mobileBytes); },
                  [&](MeterRig& m) {
                    // Only the third case changes the interfaces; the first two keep what the rig
                    // starts with.
                    if (c.meterHasMobile) m.host.setInterfaces({{1, kMobileType, 0, 0}, {2, 6, 0, 0}});
                  });
    ASSERT_NE(rig.open("UsageScreen"), nullptr);
    ASSERT_TRUE(rig.loaded());
    // The mobile flag is waited for apart from loading, for a second at most. The result is not
    // checked here, since the expectations below decide the case.
    spinUntil([&] { return rig.state()->hasMobile() == c.meterHasMobile; }, 1000);
    rig.settle();
    EXPECT_EQ(rig.shown("net-filters"), c.chips) << c.name;
    EXPECT_EQ(rig.legend(), c.legend) << c.name;
    if (c.chips) {
      rig.click("net-mobile");
      EXPECT_EQ(rig.state()->effectiveFilter(), NetFilter::Mobile);
      EXPECT_EQ(rig.legend(), (QStringList{"Mobile", "Daily average"})) << c.name;
      // The amount is not compared because the two cases with chips differ: 7 + 3 bytes in one and
      // no mobile bytes in the other.
      EXPECT_EQ(rig.text("usage-total").isEmpty(), false);
    }
  }
}

TEST(UsagePageTest, TheContentAreaTopsTheRightColumnOrFollowsTheSummary) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen", QSize(1120, 760)), nullptr);
  ASSERT_TRUE(rig.loaded());
  // Both helpers find the item anew on each call, since the area changes columns during the test.
  // Scene coordinates make items with different parents comparable.
  auto top = [&](const char* name) { return rig.item(QString::fromLatin1(name))->mapToScene(QPointF(0, 0)).y(); };
  auto left = [&](const char* name) { return rig.item(QString::fromLatin1(name))->mapToScene(QPointF(0, 0)).x(); };
  // Wide, narrow, and wide again: the area moves between the columns both ways.
  struct Case {
    QSize size;
    bool twoColumns;
  } cases[] = {{{1120, 760}, true}, {{420, 760}, false}, {{1120, 760}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.width());
    rig.resize(c.size);
    rig.settle();
    ASSERT_NE(rig.item("usage-chart"), nullptr);
    const QQuickItem* summary = rig.item("usage-summary");
    ASSERT_NE(summary, nullptr);
    // The card slides into place as it comes in: wait for it to arrive.
    if (c.twoColumns) {
      // Polls until the two tops are less than one unit apart, which allows for fractional
      // positions at the end of the slide.
      EXPECT_TRUE(spinUntil([&] { return std::abs(top("usage-chart") - top("period-week")) < 1; }))
          << "the row is aligned at the top: " << top("usage-chart") << " against " << top("period-week");
      EXPECT_GT(left("usage-chart"), left("period-week") + 300) << "on the right";
    } else {
      // In one column the chart has to start at or under the summary's lower edge, which is its
      // top plus its height. Both tops are read again on each poll while the layout moves.
      EXPECT_TRUE(spinUntil([&] { return top("usage-chart") >= top("usage-summary") + summary->height(); }))
          << "below the summary";
      EXPECT_NEAR(left("usage-chart"), left("period-week"), 1);
    }
  }
}

TEST(UsagePageTest, AnEmptyPeriodStillHasBucketsAndCanBeShared) {
  // No callback is given, so the store gets no usage from this test.
  UsagePage rig;
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  EXPECT_TRUE(rig.item("share-usage")->isEnabled());
  EXPECT_EQ(rig.text("usage-headline"), "No usage recorded in this period");
  EXPECT_EQ(rig.legend(), (QStringList{"Download", "Upload", "Daily average"}));
  ASSERT_TRUE(spinUntil([&] { return rig.text("usage-total") == "0 B"; }));
  // The buckets come from the period and not from the stored entries: a week without usage still
  // has its seven days.
  EXPECT_EQ(rig.state()->bucketCount(), 7);
}

TEST(UsagePageTest, ChartSelectionAndTheTableView) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  EXPECT_EQ(rig.text("usage-headline"), "Click a bar for details");
  rig.click("bar-5");  // yesterday
  EXPECT_EQ(rig.state()->selected(), 5);
  // The headline cross-fades to its new text.
  EXPECT_TRUE(spinUntil([&] {
    return rig.text("usage-headline").contains(QString::fromUtf8("\u2193\u00A0200\u00A0B"));
  })) << rig.text("usage-headline").toStdString();
  // Selecting one bar dims the others. The exact comparison holds only once the fade has reached
  // its end value, hence the wait; bar-4 has no usage but still has a shape to dim.
  EXPECT_TRUE(spinUntil([&] { return rig.item("bar-4")->findChild<QQuickItem*>("bar-shape")->opacity() == 0.35; }));
  EXPECT_EQ(rig.item("bar-5")->findChild<QQuickItem*>("bar-shape")->opacity(), 1.0);
  // A second click on the selected bar clears the selection, which the state reports as -1, and
  // the hint comes back as the headline.
  rig.click("bar-5");
  EXPECT_EQ(rig.state()->selected(), -1);
  EXPECT_TRUE(spinUntil([&] { return rig.text("usage-headline") == "Click a bar for details"; }));

  rig.click("view-table");
  ASSERT_NE(rig.find("usage-table"), nullptr);
  // The chart fades out over the table's place, then goes.
  QPointer<QQuickItem> chart = rig.item("usage-chart");
  ASSERT_TRUE(chart) << "the old content stays while it fades out";
  // The opacity being animated belongs to the chart's grandparent, so this line depends on there
  // being two levels of nesting above "usage-chart".
  QQuickItem* chartEntry = chart->parentItem()->parentItem();
  // Has to be read straight after the click, while the fade is still running.
  EXPECT_LT(chartEntry->opacity(), 1.0) << "fading";
  // The QPointer turns null when the item is destroyed, so this waits for more than the chart
  // being hidden.
  EXPECT_TRUE(spinUntil([&] { return chart.isNull(); }));
  EXPECT_EQ(rig.find("usage-chart"), nullptr);
  // Empty days are hidden by default, so three of the seven days are listed.
  EXPECT_EQ(rig.text("table-count"), "3 days");
  EXPECT_EQ(rig.tableLabels(),
            (QStringList{"Today", "Yesterday", englishDate(QDate::currentDate().addDays(-3), "ddd d MMM")}));
  EXPECT_EQ(rig.state()->loadSeq(), 1) << "changing the view reloads nothing";
}

TEST(UsagePageTest, TableSortsAndHidesEmptyDays) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.click("view-table");
  const QString d3 = englishDate(QDate::currentDate().addDays(-3), "ddd d MMM");
  // The first click on this header sorts downwards: 1024, 300 and 50 bytes. The next click on the
  // same header turns the order round, and the arrow icon with it.
  rig.click("sort-total");
  EXPECT_EQ(rig.tableLabels(), (QStringList{d3, "Yesterday", "Today"})) << "largest first";
  auto* sortTotal = rig.find("sort-total");
  ASSERT_NE(sortTotal, nullptr);
  EXPECT_EQ(findNamed(sortTotal, "sort-arrow")->property("icon").toString(), "arrow-down");
  rig.click("sort-total");
  EXPECT_EQ(rig.tableLabels(), (QStringList{"Today", "Yesterday", d3})) << "smallest first";
  EXPECT_EQ(findNamed(rig.find("sort-total"), "sort-arrow")->property("icon").toString(), "arrow-up");
  rig.click("sort-date");
  EXPECT_EQ(rig.tableLabels(), (QStringList{"Today", "Yesterday", d3})) << "newest first";

  // Switches the default off, so the four days without usage join the three that have some.
  rig.click("hide-empty");
  EXPECT_EQ(rig.text("table-count"), "7 days");
  EXPECT_EQ(rig.tableLabels().size(), 7);
  // The empty rows add nothing: the sum stays 1374 bytes.
  EXPECT_EQ(rig.text("table-grand-total"), formatBytes(40 + 10 + 200 + 100 + 1024));

  // A new period brings a new table with its defaults.
  rig.click("period-prev");
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  // The previous week holds no usage. A count of 0 rather than 7 also shows that "Hide empty" is
  // on again after being switched off above.
  EXPECT_EQ(rig.text("table-count"), "0 days");
  EXPECT_TRUE(rig.shown("table-empty"));
  EXPECT_EQ(rig.text("table-grand-total"), "0 B");
}

TEST(UsagePageTest, NarrowTablesStackTheirColumns) {
  UsagePage rig([](MeterRig& m) { threeDays(m, true); });
  ASSERT_NE(rig.open("UsageScreen", QSize(1120, 760)), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.click("view-table");
  // The stacked layout is a separate named object, so whether it exists tells which of the two
  // layouts is in use.
  EXPECT_EQ(rig.find("usage-table-stacked"), nullptr) << "four columns on a wide page";
  rig.resize(QSize(300, 760));
  EXPECT_NE(rig.find("usage-table-stacked"), nullptr);
}

TEST(UsagePageTest, TheCustomRangePickerAppliesOrChangesNothing) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  // The calendar must not write into contexts Qt refuses (a warning per day cell).
  const QStringList messages = vlm::testing::collectMessages([&] {
    rig.click("period-custom");
    ASSERT_TRUE(spinUntil([&] { return rig.window.findChild<QObject*>("range-picker") != nullptr; }));
    rig.settle(30);
    // A day picked by pointer, then the dialog dismissed.
    ASSERT_TRUE(spinUntil([&] { return rig.dialogPart("day-" + key(0)) != nullptr; }, 20000));
    // The first pick only sets one end of the range, so the summary goes on to ask for the other
    // and the page's period stays as it was.
    rig.clickDialogPart("day-" + key(0));
    EXPECT_EQ(rig.dialogPart("range-summary")->property("text").toString(), "Pick the last day");
    rig.key(Qt::Key_Escape);
    // The old dialog has to be gone before the picker is opened again, or the next wait would be
    // met by the one that is closing.
    ASSERT_TRUE(spinUntil([&] { return !rig.window.findChild<QObject*>("range-picker"); }, 20000));
    EXPECT_EQ(rig.state()->period(), UsagePeriod::Week) << "cancelled: nothing changes";
    EXPECT_TRUE(rig.find("period-week")->property("selected").toBool());

    rig.click("period-custom");
    ASSERT_TRUE(spinUntil([&] { return rig.window.findChild<QObject*>("range-picker") != nullptr; }));
    rig.settle(30);
    // The cursor starts on today: Enter picks it as the first day, two days back and Enter
    // picks the last day and applies.
    rig.key(Qt::Key_Return);
    rig.key(Qt::Key_Left);
    rig.key(Qt::Key_Left);
    rig.key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rig.state()->period() == UsagePeriod::Custom; }, 20000));
    EXPECT_EQ(rig.state()->rangeFirst(), key(2));
    EXPECT_EQ(rig.state()->rangeLast(), key(0));
    ASSERT_TRUE(rig.loaded());
    rig.settle();
    // Both ends count: two days ago, yesterday and today.
    EXPECT_EQ(rig.state()->bucketCount(), 3);
    // A custom range has no neighbouring period to step to, so both arrows are disabled.
    EXPECT_FALSE(rig.item("period-prev")->isEnabled());
    EXPECT_FALSE(rig.item("period-next")->isEnabled());
    EXPECT_TRUE(rig.find("period-custom")->property("selected").toBool());
  });
  // The captured messages may mention neither QQmlContext nor a .qml file. On failure the whole
  // list is printed, not just the lines that matched.
  EXPECT_TRUE(messages.filter("QQmlContext").isEmpty()) << messages.join('\n').toStdString();
  EXPECT_TRUE(messages.filter(".qml").isEmpty()) << messages.join('\n').toStdString();
}

TEST(UsagePageTest, EveryTextFollowsTheSystemTextSize) {
  // The chart with the network filters, the table and the range picker, built at one text size
  // and then changed to the other: every text shown at both sizes follows. Wide enough for two
  // columns at both sizes, so that the same texts show.
  for (const double startScale : {1.0, 1.5}) {
    SCOPED_TRACE(startScale);
    const double nextScale = startScale == 1.0 ? 1.5 : 1.0;
    // Set before the rig is made, so that the page is built at this size and does not merely
    // change to it.
    vlm::testing::TextScaleScope textScale(startScale);
    UsagePage rig([](MeterRig& m) { threeDays(m, true); });
    ASSERT_NE(rig.open("UsageScreen", QSize(1800, 1000)), nullptr);
    ASSERT_TRUE(rig.loaded());
    QStringList compared;
    // Measures the texts under root, changes the scale from one size to the other and measures
    // again. Each text should have grown by to / from, which is 1.5 one way and about 0.67 the
    // other. The scale stays at the new value, so the next call has to start from there.
    auto expectFollowing = [&](QQuickItem* root, double from, double to, const char* what) {
      rig.settle();
      QTest::qWait(50);
      // Entrances and cross-fades run their course first.
      ASSERT_TRUE(spinUntil([&] { return rig.state() && !rig.state()->loading(); }));
      vlm::testing::settleFor(1200);
      // The period chips share a scale fitted to their width.
      const QStringList fitted{"period-week", "period-month", "period-year", "period-custom"};
      const TextSizes before = vlm::testing::shownTextSizes(root, fitted);
      textScale.set(to);
      rig.settle();
      const TextSizes after = vlm::testing::shownTextSizes(root, fitted);
      // The texts that were compared are collected as well. Without that list a page showing no
      // text at all would pass.
      EXPECT_EQ(vlm::testing::textsNotFollowing(before, after, to / from, &compared), QStringList()) << what;
      EXPECT_TRUE(rig.page->property("twoColumns").toBool()) << what;
    };
    expectFollowing(rig.page, startScale, nextScale, "chart");
    rig.click("view-table");
    // Runs the change backwards, which leaves the scale at startScale again for the range picker
    // below.
    expectFollowing(rig.page, nextScale, startScale, "table");
    // The list mixes texts of the chart and of the table because compared has gathered both passes
    // by now.
    for (const char* text : {"Data Usage", "Chart", "Week", "Mobile", "Daily average", "total",
                             "Click a bar for details", "Date", "Total", "Hide empty", "3 days", "Yesterday"}) {
      EXPECT_TRUE(compared.contains(QString::fromUtf8(text))) << text << " was compared";
    }

    rig.click("period-custom");
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (grid = rig.dialogPart("range-grid")) != nullptr; }, 20000));
    // The grid's parent is measured rather than the grid, so that the prompt above the days is
    // included.
    QQuickItem* calendar = grid->parentItem();
    // Emptied so that the texts checked next must come from the picker and not from the page.
    compared.clear();
    expectFollowing(calendar, startScale, nextScale, "range picker");
    // Every month has a 15th, so the check does not depend on the date of the run.
    for (const char* text : {"Pick the first day", "Su", "15"}) {
      EXPECT_TRUE(compared.contains(QString::fromUtf8(text))) << text << " was compared";
    }
    rig.key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !rig.window.findChild<QObject*>("range-picker"); }, 20000));
  }
}

TEST(UsagePageTest, AnEntryThatIsNotADayIsSkippedAndLoggedOnceWhileItsPeriodsLoad) {
  // Each text sorts inside the current week, month and year but is not a day.
  const QStringList notDays{key(3) + QStringLiteral(" "), key(1) + QStringLiteral("T")};
  UsagePage rig([&](MeterRig& m) {
    threeDays(m, false);
    // A million bytes is far above the 1374 of the good days, so an entry counted by mistake could
    // not go unnoticed in the total.
    for (const QString& bad : notDays) m.meter->store().add(bad, 1'000'000, 0, 0, 0);
  });
  // Counts the lines of the application's log that contain the text.
  const auto logged = [](const QString& text) {
    int n = 0;
    for (const QString& line : vlm::app::AppLog::instance().lines()) n += line.contains(text) ? 1 : 0;
    return n;
  };
  // The log is one shared instance and may already hold such lines, so the count is taken before
  // the page opens and compared at the end.
  const int uncaughtBefore = logged(QStringLiteral("Uncaught error"));
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  for (const UsagePeriod period : {UsagePeriod::Week, UsagePeriod::Month, UsagePeriod::Year}) {
    rig.state()->choosePeriod(period);
    ASSERT_TRUE(rig.loaded()) << int(period);
    // Every period is read a second time, so the bad entries are met over and over, yet each may
    // be logged just once.
    rig.state()->refresh();
    ASSERT_TRUE(spinUntil([&] { return !rig.state()->loading(); }));
    rig.settle();
    EXPECT_FALSE(rig.state()->failed()) << int(period);
    EXPECT_FALSE(rig.shown("usage-error")) << int(period);
    // The good days inside the period: 50 B today, 300 B yesterday, 1 KB three days ago.
    double expected = 0;
    for (const auto& [daysAgo, bytes] : {std::pair{0, 50}, {1, 300}, {3, 1024}}) {
      const QString day = key(daysAgo);
      // The keys compare as dates. The month or year may have begun less than three days ago: with
      // a range that starts yesterday, only 50 + 300 = 350 is expected.
      if (day >= rig.state()->rangeFirst() && day <= rig.state()->rangeLast()) expected += bytes;
    }
    EXPECT_EQ(rig.state()->total(), expected) << int(period) << ": the bad entries add nothing";
  }
  EXPECT_TRUE(spinUntil([&] { return rig.text("usage-total") == formatBytes(rig.state()->total()); }))
      << rig.text("usage-total").toStdString() << " shown for " << rig.state()->total();
  // The search includes the quotation marks, so the trailing space or letter has to be in the
  // logged text too and the good day's key alone does not match.
  for (const QString& bad : notDays) EXPECT_EQ(logged(QStringLiteral("\"%1\"").arg(bad)), 1) << bad.toStdString();
  EXPECT_EQ(logged(QStringLiteral("Uncaught error")), uncaughtBefore);
}

// ---- Keyboard, assistive technology and drawing ----------------------------------------------

TEST(UsagePageTest, TheChartSortHeadersSwitchesAndCustomTitleAnswerTheKeyboard) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  QQuickWindow& win = rig.window;
  // True only if the named item exists and the focus ring inside it is visible; a missing item or
  // ring counts as not shown.
  auto ringShown = [&](const QString& name) {
    QQuickItem* i = rig.item(name);
    auto* ring = i ? qobject_cast<QQuickItem*>(findNamed(i, QStringLiteral("focus-ring"))) : nullptr;
    return ring && ring->isVisible();
  };
  // Printed for whoever reads the test output; the order itself is not checked.
  std::printf("usage Tab order (chart): %s\n", qPrintable(vlm::testing::tabCycle(win).join(QStringLiteral(" > "))));
  EXPECT_EQ(vlm::testing::accessibleHeadings(rig.page), QStringList{QStringLiteral("Data Usage")});

  // The chart is one stop; the arrows walk its bars.
  ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("usage-bars")));
  vlm::testing::pressKey(win, Qt::Key_Left);
  EXPECT_EQ(rig.state()->selected(), 6) << "from no selection, the last bar";
  vlm::testing::pressKey(win, Qt::Key_Left);
  EXPECT_EQ(rig.state()->selected(), 5);
  EXPECT_TRUE(ringShown(QStringLiteral("bar-5"))) << "the selected bar is marked";
  EXPECT_TRUE(
      spinUntil([&] { return rig.text("usage-headline").contains(QString::fromUtf8("\u2193\u00A0200\u00A0B")); }));
  vlm::testing::pressKey(win, Qt::Key_Home);
  EXPECT_EQ(rig.state()->selected(), 0);
  vlm::testing::pressKey(win, Qt::Key_End);
  EXPECT_EQ(rig.state()->selected(), 6);
  // Escape drops the selection, as a second click on the bar does.
  vlm::testing::pressKey(win, Qt::Key_Escape);
  EXPECT_EQ(rig.state()->selected(), -1);

  // The view switch shows its ring and takes Space.
  ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("view-table")));
  EXPECT_TRUE(ringShown(QStringLiteral("view-table")));
  vlm::testing::pressKey(win, Qt::Key_Space);
  ASSERT_NE(rig.find("usage-table"), nullptr);
  std::printf("usage Tab order (table): %s\n", qPrintable(vlm::testing::tabCycle(win).join(QStringLiteral(" > "))));

  // Sort headers: Enter and Space sort.
  const QString d3 = englishDate(QDate::currentDate().addDays(-3), "ddd d MMM");
  ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("sort-total")));
  EXPECT_TRUE(ringShown(QStringLiteral("sort-total")));
  // The keys act like clicks on the header: the first press sorts downwards and the second, with
  // the other key, reverses it.
  vlm::testing::pressKey(win, Qt::Key_Return);
  EXPECT_EQ(rig.tableLabels(), (QStringList{d3, "Yesterday", "Today"})) << "largest first";
  vlm::testing::pressKey(win, Qt::Key_Space);
  EXPECT_EQ(rig.tableLabels(), (QStringList{"Today", "Yesterday", d3})) << "smallest first";

  // "Hide empty" shows its ring.
  ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("hide-empty")));
  EXPECT_TRUE(ringShown(QStringLiteral("hide-empty")));
  vlm::testing::pressKey(win, Qt::Key_Space);
  EXPECT_EQ(rig.text("table-count"), "7 days");

  // A custom period by keys, then its title opens the picker again.
  ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("period-custom")));
  vlm::testing::pressKey(win, Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return win.findChild<QObject*>("range-picker") != nullptr; }, 20000));
  rig.settle(30);
  // Enter takes today, Left moves to yesterday and Enter applies, which makes a range of two days.
  vlm::testing::pressKey(win, Qt::Key_Return);
  vlm::testing::pressKey(win, Qt::Key_Left);
  vlm::testing::pressKey(win, Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return rig.state()->period() == UsagePeriod::Custom; }, 20000));
  // The period changes before the dialog is sure to be gone. Waiting here lets Tab reach the page
  // again and keeps the later search from finding the old picker.
  ASSERT_TRUE(spinUntil([&] { return !win.findChild<QObject*>("range-picker"); }, 20000));
  ASSERT_TRUE(rig.loaded());
  ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("period-title-area")));
  EXPECT_TRUE(ringShown(QStringLiteral("period-title-area")));
  vlm::testing::pressKey(win, Qt::Key_Return);
  EXPECT_TRUE(spinUntil([&] { return win.findChild<QObject*>("range-picker") != nullptr; }, 20000))
      << "Enter on the custom title opens the picker";
  // The calendar and its days are named for assistive technology.
  QQuickItem* grid = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (grid = rig.dialogPart("range-grid")) != nullptr; }, 20000));
  QAccessibleInterface* table = vlm::testing::accessibleOf(grid);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  const QDate today = QDate::currentDate();
  // The range can begin in the previous month when today is the first, and the calendar is still
  // expected to show today's month.
  EXPECT_EQ(table->text(QAccessible::Name), "Calendar, " + englishDate(today, "MMMM yyyy"));
  QAccessibleInterface* day = vlm::testing::accessibleOf(rig.dialogPart("day-" + key(0)));
  ASSERT_NE(day, nullptr);
  // The cell shows only a number, so its accessible name has to carry the weekday, month and year.
  EXPECT_EQ(day->text(QAccessible::Name), englishDate(today, "dddd d MMMM yyyy"));
  rig.key(Qt::Key_Escape);
}

TEST(UsagePageTest, ATinyMobilePartFollowsTheBarsRoundedEndAndTooltipsKeepClearOfTheHeadline) {
  // Yesterday: 10 B of mobile data under 300 B of other traffic; the largest day is 1 KB, so
  // the mobile part is a pixel or two high, far below the bar's corner radius.
  UsagePage rig([](MeterRig& m) { threeDays(m, true); });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  QQuickItem* bar = nullptr;
  // Not running is also true of growth that has not begun, so the progress must have reached its
  // end as well. The bar is fetched again on each poll, so the pointer kept is the one from the
  // last look.
  ASSERT_TRUE(spinUntil(
      [&] {
        QQuickItem* slot = rig.item(QStringLiteral("bar-5"));
        bar = slot ? slot->findChild<QQuickItem*>(QStringLiteral("bar-shape")) : nullptr;
        auto* growth = rig.find("usage-chart") ? rig.find("usage-chart")->findChild<PacedProgress*>() : nullptr;
        return bar && growth && !growth->running() && growth->linear() >= 1;
      },
      20000))
      << "the bars have grown";
  rig.settle();
  // Scene coordinates are used below as pixel positions in the grabbed image, which fits a window
  // with one image pixel per unit.
  const QRectF r = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
  // The samples at the centre and near the left edge need some distance between them to mean
  // different things.
  ASSERT_GT(r.width(), 12);
  const QImage image = rig.window.grabWindow();
  // The last full row of pixels inside the bar: a lower edge at 500.0 or at 500.6 gives row 499.
  const int bottom = int(std::floor(r.bottom())) - 1;
  const QColor centre = image.pixelColor(int(r.center().x()), bottom);
  const QColor corner = image.pixelColor(int(r.left()) + 1, bottom);
  const QColor outside = image.pixelColor(int(r.left()) - 3, bottom);
  // Sum of the differences in red, green and blue, from 0 for equal colours up to 765 for black
  // against white.
  auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  EXPECT_GT(distance(centre, outside), 60) << "the mobile part shows at the bar's bottom";
  // One pixel in from the left edge the rounding should have cut the bar away, so this pixel has
  // to be close to the page's colour. The limit leaves room for a slight tint.
  EXPECT_LT(distance(corner, outside), 24) << "but not beyond the rounded end: corner " << corner.name().toStdString()
                                           << ", page " << outside.name().toStdString();

  // A bar's tooltip: the app's own, over the bars, clear of the headline.
  QQuickItem* headline = rig.item(QStringLiteral("usage-headline"));
  ASSERT_NE(headline, nullptr);
  const QRectF headlineRect = headline->mapRectToScene(QRectF(0, 0, headline->width(), headline->height()));
  // Searches under the owner, so a tooltip that belongs to another item does not count.
  auto tipOf = [&](const QString& owner) -> QObject* {
    return findNamed(rig.find(owner), QStringLiteral("app-tooltip"));
  };
  struct Hover {
    QString owner;
    // Empty means that the text is not compared.
    QString text;
    bool below;
  } hovers[] = {{QStringLiteral("bar-3"), QString(), false},
                {QStringLiteral("period-prev"), QStringLiteral("Previous"), true}};
  for (const Hover& h : hovers) {
    QQuickItem* owner = rig.item(h.owner);
    ASSERT_NE(owner, nullptr) << h.owner.toStdString();
    QTest::mouseMove(&rig.window, owner->mapToScene(QPointF(owner->width() / 2, owner->height() - 4)).toPoint());
    // The tooltip is made when the pointer rests on its owner and goes with it.
    QPointer<QObject> tip;
    ASSERT_TRUE(spinUntil(
        [&] {
          tip = tipOf(h.owner);
          return tip && tip->property("opened").toBool();
        },
        20000))
        << h.owner.toStdString() << " shows the app's tooltip";
    if (!h.text.isEmpty()) {
      EXPECT_EQ(tip->property("text").toString(), h.text);
    }
    // The position is measured on the background item, since the tooltip is handled here as a
    // plain QObject without item geometry.
    auto* box = tip->property("background").value<QQuickItem*>();
    ASSERT_NE(box, nullptr);
    const QRectF tipRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    EXPECT_FALSE(tipRect.intersects(headlineRect)) << h.owner.toStdString() << " covers the headline";
    if (h.below) {
      EXPECT_GE(tipRect.top(), owner->mapToScene(QPointF(0, owner->height())).y()) << "below the button";
    }
    // Moves the pointer into the window's corner so that this tooltip goes before the next owner
    // is tried. Being destroyed and being hidden both count as gone.
    QTest::mouseMove(&rig.window, QPoint(2, 2));
    EXPECT_TRUE(spinUntil([&] { return !tip || !tip->property("visible").toBool(); }, 20000));
  }
}

}  // namespace
