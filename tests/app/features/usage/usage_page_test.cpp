// The usage page against a meter on the scripted host whose usage file holds a fixture of
// days: the filter chips only with mobile data, the empty period, chart and table views, the
// table's sorting and "Hide empty", and the custom range picker applied and cancelled.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "../meter_page_rig.h"
#include "../text_sizes.h"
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

QString key(int daysAgo) { return dayKey(QDate::currentDate().addDays(-daysAgo)); }

// Three days of the current week with usage: yesterday 300 B down, three days ago 1 KB,
// today 50 B (and mobile bytes when asked).
void threeDays(MeterRig& m, bool mobile) {
  m.meter->store().add(key(0), 40, 10, 0, 0);
  m.meter->store().add(key(1), 200, 100, mobile ? 7 : 0, mobile ? 3 : 0);
  m.meter->store().add(key(3), 1024, 0, 0, 0);
}

struct UsagePage : MeterPageRig {
  using MeterPageRig::MeterPageRig;
  UsageScreenState* state() const { return qobject_cast<UsageScreenState*>(find("usage-state")); }
  bool loaded() {
    return spinUntil([&] { return state() && !state()->loading(); });
  }
  QStringList legend() const {
    QStringList out;
    for (const char* l :
         {"Mobile", "Wi\u2011Fi & Ethernet", "Download", "Upload", "Daily average", "Monthly average"}) {
      if (find(QStringLiteral("legend-") + QString::fromUtf8(l))) out << QString::fromUtf8(l);
    }
    return out;
  }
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
  void clickDialogPart(const QString& name) {
    QQuickItem* i = dialogPart(name);
    if (!i) return;
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                      i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    settle();
  }
  void key(Qt::Key k) {
    QTest::keyClick(&window, k);
    settle();
  }
};

TEST(UsagePageTest, FilterChipsShowOnlyWithMobileData) {
  struct Case {
    const char* name;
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
                    if (c.meterHasMobile) m.host.setInterfaces({{1, kMobileType, 0, 0}, {2, 6, 0, 0}});
                  });
    ASSERT_NE(rig.open("UsageScreen"), nullptr);
    ASSERT_TRUE(rig.loaded());
    spinUntil([&] { return rig.state()->hasMobile() == c.meterHasMobile; }, 1000);
    rig.settle();
    EXPECT_EQ(rig.shown("net-filters"), c.chips) << c.name;
    EXPECT_EQ(rig.legend(), c.legend) << c.name;
    if (c.chips) {
      rig.click("net-mobile");
      EXPECT_EQ(rig.state()->effectiveFilter(), int(NetFilter::mobile));
      EXPECT_EQ(rig.legend(), (QStringList{"Mobile", "Daily average"})) << c.name;
      EXPECT_EQ(rig.text("usage-total").isEmpty(), false);
    }
  }
}

TEST(UsagePageTest, TheContentAreaTopsTheRightColumnOrFollowsTheSummary) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen", QSize(1120, 760)), nullptr);
  ASSERT_TRUE(rig.loaded());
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
      EXPECT_TRUE(spinUntil([&] { return std::abs(top("usage-chart") - top("period-week")) < 1; }))
          << "the row is aligned at the top: " << top("usage-chart") << " against " << top("period-week");
      EXPECT_GT(left("usage-chart"), left("period-week") + 300) << "on the right";
    } else {
      EXPECT_TRUE(spinUntil([&] { return top("usage-chart") >= top("usage-summary") + summary->height(); }))
          << "below the summary";
      EXPECT_NEAR(left("usage-chart"), left("period-week"), 1);
    }
  }
}

TEST(UsagePageTest, AnEmptyPeriodStillHasBucketsAndCanBeShared) {
  UsagePage rig;
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  EXPECT_TRUE(rig.item("share-usage")->isEnabled());
  EXPECT_EQ(rig.text("usage-headline"), "No usage recorded in this period");
  EXPECT_EQ(rig.legend(), (QStringList{"Download", "Upload", "Daily average"}));
  ASSERT_TRUE(spinUntil([&] { return rig.text("usage-total") == "0 B"; }));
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
  EXPECT_TRUE(spinUntil([&] { return rig.item("bar-4")->findChild<QQuickItem*>("bar-shape")->opacity() == 0.35; }));
  EXPECT_EQ(rig.item("bar-5")->findChild<QQuickItem*>("bar-shape")->opacity(), 1.0);
  rig.click("bar-5");
  EXPECT_EQ(rig.state()->selected(), -1);
  EXPECT_TRUE(spinUntil([&] { return rig.text("usage-headline") == "Click a bar for details"; }));

  rig.click("view-table");
  ASSERT_NE(rig.find("usage-table"), nullptr);
  EXPECT_EQ(rig.find("usage-chart"), nullptr);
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

  rig.click("hide-empty");
  EXPECT_EQ(rig.text("table-count"), "7 days");
  EXPECT_EQ(rig.tableLabels().size(), 7);
  EXPECT_EQ(rig.text("table-grand-total"), formatBytes(40 + 10 + 200 + 100 + 1024));

  // A new period brings a new table with its defaults.
  rig.click("period-prev");
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  EXPECT_EQ(rig.text("table-count"), "0 days");
  EXPECT_TRUE(rig.shown("table-empty"));
  EXPECT_EQ(rig.text("table-grand-total"), "0 B");
}

TEST(UsagePageTest, NarrowTablesStackTheirColumns) {
  UsagePage rig([](MeterRig& m) { threeDays(m, true); });
  ASSERT_NE(rig.open("UsageScreen", QSize(1120, 760)), nullptr);
  ASSERT_TRUE(rig.loaded());
  rig.click("view-table");
  EXPECT_EQ(rig.find("usage-table-stacked"), nullptr) << "four columns on a wide page";
  rig.resize(QSize(300, 760));
  EXPECT_NE(rig.find("usage-table-stacked"), nullptr);
}

QStringList g_messages;

TEST(UsagePageTest, TheCustomRangePickerAppliesOrChangesNothing) {
  UsagePage rig([](MeterRig& m) { threeDays(m, false); });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(rig.loaded());
  // The calendar must not write into contexts Qt refuses (a warning per day cell).
  g_messages.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { g_messages << m; });
  rig.click("period-custom");
  ASSERT_TRUE(spinUntil([&] { return rig.window.findChild<QObject*>("range-picker") != nullptr; }));
  rig.settle(30);
  // A day picked by pointer, then the dialog dismissed.
  ASSERT_TRUE(spinUntil([&] { return rig.dialogPart("day-" + key(0)) != nullptr; }, 20000));
  rig.clickDialogPart("day-" + key(0));
  EXPECT_EQ(rig.dialogPart("range-summary")->property("text").toString(), "Pick the last day");
  rig.key(Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return !rig.window.findChild<QObject*>("range-picker"); }, 20000));
  EXPECT_EQ(rig.state()->period(), int(UsagePeriod::week)) << "cancelled: nothing changes";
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
  ASSERT_TRUE(spinUntil([&] { return rig.state()->period() == int(UsagePeriod::custom); }, 20000));
  EXPECT_EQ(rig.state()->rangeFirst(), key(2));
  EXPECT_EQ(rig.state()->rangeLast(), key(0));
  ASSERT_TRUE(rig.loaded());
  rig.settle();
  EXPECT_EQ(rig.state()->bucketCount(), 3);
  EXPECT_FALSE(rig.item("period-prev")->isEnabled());
  EXPECT_FALSE(rig.item("period-next")->isEnabled());
  EXPECT_TRUE(rig.find("period-custom")->property("selected").toBool());
  qInstallMessageHandler(previous);
  EXPECT_TRUE(g_messages.filter("QQmlContext").isEmpty()) << g_messages.join('\n').toStdString();
  EXPECT_TRUE(g_messages.filter(".qml").isEmpty()) << g_messages.join('\n').toStdString();
}

TEST(UsagePageTest, EveryTextFollowsTheSystemTextSize) {
  // The chart with the network filters, the table and the range picker, built at one text size
  // and then changed to the other: every text shown at both sizes follows. Wide enough for two
  // columns at both sizes, so that the same texts show.
  for (const double startScale : {1.0, 1.5}) {
    SCOPED_TRACE(startScale);
    const double nextScale = startScale == 1.0 ? 1.5 : 1.0;
    vlm::testing::TextScaleScope textScale(startScale);
    UsagePage rig([](MeterRig& m) { threeDays(m, true); });
    ASSERT_NE(rig.open("UsageScreen", QSize(1800, 1000)), nullptr);
    ASSERT_TRUE(rig.loaded());
    QStringList compared;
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
      EXPECT_EQ(vlm::testing::textsNotFollowing(before, after, to / from, &compared), QStringList()) << what;
      EXPECT_TRUE(rig.page->property("twoColumns").toBool()) << what;
    };
    expectFollowing(rig.page, startScale, nextScale, "chart");
    rig.click("view-table");
    expectFollowing(rig.page, nextScale, startScale, "table");
    for (const char* text : {"Data Usage", "Chart", "Week", "Mobile", "Daily average", "total",
                             "Click a bar for details", "Date", "Total", "Hide empty", "3 days", "Yesterday"}) {
      EXPECT_TRUE(compared.contains(QString::fromUtf8(text))) << text << " was compared";
    }

    rig.click("period-custom");
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (grid = rig.dialogPart("range-grid")) != nullptr; }, 20000));
    QQuickItem* calendar = grid->parentItem();
    compared.clear();
    expectFollowing(calendar, startScale, nextScale, "range picker");
    for (const char* text : {"Pick the first day", "Su", "15"}) {
      EXPECT_TRUE(compared.contains(QString::fromUtf8(text))) << text << " was compared";
    }
    rig.key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !rig.window.findChild<QObject*>("range-picker"); }, 20000));
  }
}

TEST(UsagePageTest, ADamagedRowShowsTheErrorStateWithoutCrashing) {
  UsagePage rig([](MeterRig& m) {
    threeDays(m, false);
    m.meter->store().add(key(3) + QStringLiteral(" "), 5, 0, 0, 0);  // sorts inside the week, not a day
  });
  ASSERT_NE(rig.open("UsageScreen"), nullptr);
  ASSERT_TRUE(spinUntil([&] { return rig.state()->failed(); }));
  rig.settle();
  EXPECT_TRUE(rig.state()->loading()) << "the spinner stays";
  EXPECT_TRUE(rig.shown("usage-error"));
  EXPECT_FALSE(rig.item("share-usage")->isEnabled());
}

}  // namespace
