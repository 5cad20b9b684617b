// The speed test page over a real controller and the local nginx: what each phase shows by
// element key, a whole run into the history, a failed run, Cancel, and the mobile-data
// question (asked only on mobile with the warning on, refused, repeated presses, the page gone),
// and every text of the page at the system's text size.
#include <gtest/gtest.h>

#include <QCoroTimer>

#include "../page_rig.h"
#include "../text_sizes.h"
#include "core/format.h"
#include "features/speedtest/speed_test_controller.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::testing::spinUntil;

namespace {

// Calls `f` on every piece of news from the controller (any of its notify signals).
template <class F>
void onAnyChange(vlm::app::SpeedTestController* c, F f) {
  // Each signal gets its own copy of `f`, so anything it accumulates has to be captured by
  // reference. One step of a run may raise more than one of these signals, so `f` has to tolerate
  // being called again with nothing new to see.
  QObject::connect(c, &vlm::app::SpeedTestController::phaseChanged, f);
  QObject::connect(c, &vlm::app::SpeedTestController::progressChanged, f);
  QObject::connect(c, &vlm::app::SpeedTestController::resultsChanged, f);
}

// The number only, without its unit. It is always formatted in Mbps, so comparing it with the
// page's text holds only while the page shows results in that unit.
QString speedValue(double mbps) { return formatTestSpeed(TestUnit::Mbps, mbps).value; }

// Three results one hour apart, oldest first, so id 3 is the newest. Their figures differ, so a
// text tells which row it came from: "300.0" and "60.0" belong to the newest, which one column
// shows, while "10 ms" can only come from the oldest row of the list.
const char* kThreeResults =
    R"([{"ts":1780000000000,"download":100.0,"upload":20.0,"ping":10.0,"jitter":1.0,"net":"wifi","server":"LHR","ip":null,"data_used":1000,"id":1},)"
    R"({"ts":1780003600000,"download":200.0,"upload":40.0,"ping":20.0,"jitter":2.0,"net":"ethernet","server":null,"ip":null,"data_used":2000,"id":2},)"
    R"({"ts":1780007200000,"download":300.0,"upload":60.0,"ping":30.0,"jitter":3.0,"net":"mobile","server":"FRA","ip":null,"data_used":3000,"id":3}])";

// The metric strip's texts share a scale fitted to its cells.
const QStringList kFitted{"metric-strip"};

// Measures every text the page shows, changes the system's text size from `from` to `to` and
// expects each text shown at both to follow; `mustCompare` texts have to be among them.
void expectTextsFollow(vlm::testing::PageRig& rig, vlm::testing::TextScaleScope& textScale, double from, double to,
                       const std::vector<const char*>& mustCompare) {
  rig.settle(800);  // entrances and cross-fades run their course
  // Has to be read before the scale changes. Both readings are given the same fitted keys, so the
  // metric strip's texts are treated alike in each.
  const vlm::testing::TextSizes before = vlm::testing::shownTextSizes(rig.page, kFitted);
  textScale.set(to);
  rig.settle();
  const vlm::testing::TextSizes after = vlm::testing::shownTextSizes(rig.page, kFitted);
  QStringList compared;
  // The expected factor is the ratio of the two scales: 1.5 going from 1.0 to 1.5, about 0.667
  // going back. Comparing with an empty list makes a failure print the texts that did not follow.
  // The call also fills `compared`, which the loop below reads.
  EXPECT_EQ(vlm::testing::textsNotFollowing(before, after, to / from, &compared), QStringList());
  // Without this check a page that showed nothing, or whose texts all changed between the
  // readings, would pass with nothing compared.
  for (const char* text : mustCompare) {
    EXPECT_TRUE(compared.contains(QString::fromUtf8(text))) << text << " was compared";
  }
}

// Drives the real page, controller and engines. A test calls `make` first, then builds the page,
// then calls `start`. The controller holds a plain pointer to the rig's history, so `rig` is
// declared before `controller` and is destroyed after it.
class SpeedTestScreenTest : public ::testing::Test {
 protected:
  // A controller whose engines run `length` per direction against the fixture (at `prefix`),
  // and whose network lookup answers `kind`, or waits while `holdLookup` is set.
  void make(const vlm::test::SpeedTestServer& server, QString prefix = {}, std::chrono::milliseconds length = 700ms) {
    SpeedTestEngineOptions o;
    o.base = server.base(prefix);
    o.extraCaPem = server.caPem;
    o.samplePause = 5ms;
    o.warmupStepLimit = 3000ms;
    // Captures the fixture rather than copies of its values, so a test can change `kind` or
    // release `holdLookup` after `make` and the next answer follows.
    auto lookup = [this]() -> QCoro::Task<QString> {
      // Counted before the wait, so a test can tell that a held lookup has begun.
      ++lookups;
      while (holdLookup) co_await QCoro::sleepFor(5ms);
      co_return QString(kind);  // g++ 12 moves from a named member in co_return
    };
    controller = std::make_unique<SpeedTestController>(rig.history.get(), lookup, o);
    // The duration the controller asks for is ignored and `length` used instead, which keeps the
    // runs short. The options are captured by copy because `o` ends with this function while the
    // factory is called later.
    controller->setEngineFactory([o, length](std::chrono::milliseconds) { return SpeedTestEngine::create(length, o); });
    rig.setSpeedTest(controller.get());
  }
  // Goes through the page's own `start` instead of the controller's, so the network lookup and the
  // mobile-data question are part of what is tested.
  void start() { rig.call("start", QVariant::fromValue<QObject*>(rig.page)); }
  bool confirming() const { return rig.page->property("confirming").toBool(); }
  // Empty while the ring has no figure, so it can be polled in any phase.
  QString figure() const {
    QQuickItem* f = rig.find("ring-figure");
    return f ? f->property("text").toString() : QString();
  }

  vlm::testing::PageRig rig;
  std::unique_ptr<SpeedTestController> controller;
  QString kind = QStringLiteral("wifi");
  bool holdLookup = false;
  int lookups = 0;
};

}  // namespace

TEST_F(SpeedTestScreenTest, IdleShowsGoAndTheRecentResultsForItsLayout) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  make(server);
  rig.build("SpeedTestScreen", 1120, 760);
  EXPECT_TRUE(rig.shows("go-button"));
  // The recent tests fade and grow in: on a loaded machine that can take longer than a settle.
  EXPECT_TRUE(spinUntil([&] { return rig.shows("recent-tests"); })) << "two columns: the recent tests";
  EXPECT_TRUE(spinUntil([&] { return rig.shows("recent-empty"); })) << "no results yet: the description";
  EXPECT_FALSE(rig.shows("last-result"));
  for (const char* absent : {"cancel", "retry", "ring-test-again", "ring-share", "error-card", "graph-card"}) {
    EXPECT_FALSE(rig.shows(absent)) << absent;
  }
  EXPECT_EQ(rig.find("test-ring")->property("accessibleValue").toString(), "0%");
  EXPECT_EQ(rig.find("server-line")->property("text").toString(), "Cloudflare global network");
  // The same page is narrowed, not built again, so this also covers the switch of layout on a live
  // page.
  rig.resize(420, 760);
  EXPECT_TRUE(rig.shows("last-result")) << "one column: the last result";
  EXPECT_FALSE(rig.shows("recent-tests"));
  EXPECT_TRUE(rig.shows("go-button"));
}

TEST(SpeedTestScreenTextTest, EveryIdleTextFollowsTheSystemTextSize) {
  // Without results and with some, in two columns and in one, built at one text size and then
  // changed to the other.
  struct Case {
    const char* history;
    int width;
    std::vector<const char*> texts;
  } cases[] = {
      {nullptr,
       1120,
       {"Speed Test", "GO", "Cloudflare global network", "Click GO or press Ctrl+R to start a test",
        "Measures ping, jitter, download and upload using Cloudflare\u2019s global network"}},
      {kThreeResults, 1120, {"Recent tests", "\u2193 300.0", "10 ms", "Ping"}},
      {kThreeResults, 420, {"300.0", "60.0", "Down"}},
  };
  // Three cases at two starting sizes make six pages. Both directions matter: a text that reads
  // the size only when it is built would look right at its first size and fail after the change.
  for (const Case& c : cases) {
    for (const double startScale : {1.0, 1.5}) {
      SCOPED_TRACE(::testing::Message() << c.width << (c.history ? " with results" : " empty") << " from "
                                        << startScale);
      // Set before the rig exists, so the page is built at this size and not adjusted to it
      // afterwards.
      vlm::testing::TextScaleScope textScale(startScale);
      vlm::testing::PageRig rig(c.history);
      rig.build("SpeedTestScreen", c.width, 760);
      expectTextsFollow(rig, textScale, startScale, startScale == 1.0 ? 1.5 : 1.0, c.texts);
    }
  }
}

TEST_F(SpeedTestScreenTest, TheFailedTextsFollowTheSystemTextSize) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Requests under this prefix make the run end in Failed, which is the only way to get the failed
  // texts on the page.
  make(server, QStringLiteral("/e500"));
  vlm::testing::TextScaleScope textScale(1.5);
  rig.build("SpeedTestScreen", 420, 760);
  start();
  ASSERT_TRUE(spinUntil([&] { return controller->phase() == TestPhase::Failed; }, 15000));
  expectTextsFollow(rig, textScale, 1.5, 1.0, {"Test failed", "Try again"});
}

TEST_F(SpeedTestScreenTest, AWholeRunAdvancesThroughItsPhasesAndEndsWithItsResult) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  make(server, {}, 2000ms);
  rig.settings->setWarnOnMobile(false);
  rig.build("SpeedTestScreen", 1120, 760);
  std::vector<int> phases;
  QStringList figures;
  bool cancelShown = false;
  bool chartShown = false;
  double lastOverall = 0;
  int overallRises = 0;  // each tick moves it a little (0.45 of a phase's span per phase)
  onAnyChange(controller.get(), [&] {
    const int p = int(controller->phase());
    if (p == int(TestPhase::Idle)) return;  // the network lookup notifies before the first phase
    // Progress notifies many times within a phase, so only a change is kept: 1, 1, 2, 2, 3 becomes
    // 1, 2, 3. A step back to an earlier phase would be added again and break the comparison
    // below.
    if (phases.empty() || phases.back() != p) phases.push_back(p);
  });
  start();
  QElapsedTimer t;
  t.start();
  // Polls by hand because several things are sampled on every pass. A failed run ends the loop at
  // once, and a stuck one ends it after 20 seconds; the assertion on Done then reports either.
  while (t.elapsed() < 20000 && controller->phase() != TestPhase::Done && controller->phase() != TestPhase::Failed) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Remembered once seen: Cancel is gone again by the time the run is done, so it cannot be
    // checked afterwards.
    cancelShown = cancelShown || rig.shows("cancel");
    chartShown = chartShown || rig.shows("graph-chart");
    const QString f = figure();
    if (!f.isEmpty() && (figures.isEmpty() || figures.back() != f)) figures << f;
    const double o = controller->overall();
    // Compared with the highest value so far, so a dip followed by a recovery to the same level
    // does not count as a rise.
    if (o > lastOverall) ++overallRises;
    lastOverall = std::max(lastOverall, o);
  }
  // Has to stop the test here: the checks below dereference the download result, which a run that
  // did not finish may not have.
  ASSERT_EQ(controller->phase(), TestPhase::Done) << (controller->error() ? controller->error()->toStdString() : "");
  // The phases as numbers, ending with Done: none skipped, repeated or visited twice.
  EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(cancelShown) << "Cancel while running";
  EXPECT_TRUE(chartShown) << "the live chart once a phase has two samples";
  EXPECT_GE(overallRises, 3) << "the overall progress moved step by step";
  EXPECT_GT(lastOverall, 0.55) << "it reached the upload phase";
  EXPECT_GE(figures.size(), 3) << "the centre's figure changed as the test ran: " << figures.join(", ").toStdString();
  rig.settle(1400);  // the result counts up
  EXPECT_TRUE(rig.shows("ring-test-again"));
  EXPECT_TRUE(rig.shows("ring-share"));
  EXPECT_TRUE(rig.shows("done-footer"));
  EXPECT_TRUE(rig.shows("quality-Streaming"));
  EXPECT_FALSE(rig.shows("cancel"));
  EXPECT_EQ(rig.find("test-ring")->property("accessibleValue").toString(), "100%");
  EXPECT_EQ(figure(), speedValue(*controller->download()));
  EXPECT_EQ(rig.find("server-line")->property("text").toString(), "Cloudflare \u00B7 London");
  ASSERT_EQ(rig.history->items().size(), 1);
  EXPECT_EQ(rig.find("metric-value-down")->property("text").toString(), speedValue(*controller->download()));
  // The figures are drawn with digits of one width.
  for (const char* figureText : {"metric-value-down", "metric-value-ping", "ring-figure"}) {
    EXPECT_TRUE(rig.find(figureText)->property("font").value<QFont>().family().endsWith(" Tabular")) << figureText;
  }

  // The done page's texts follow the system's text size.
  vlm::testing::TextScaleScope textScale(1.0);
  expectTextsFollow(rig, textScale, 1.0, 1.5, {"COMPLETE", "Test again", "Streaming", "Download", "Mbps download"});
}

TEST_F(SpeedTestScreenTest, AFailedRunShowsTheErrorCardAndTryAgainAndSavesNothing) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  make(server, QStringLiteral("/e500"));
  rig.build("SpeedTestScreen", 420, 760);
  start();
  ASSERT_TRUE(spinUntil([&] { return controller->phase() == TestPhase::Failed; }, 15000));
  rig.settle(500);
  EXPECT_TRUE(rig.shows("error-card"));
  EXPECT_EQ(rig.find("error-message")->property("text").toString(), SpeedTestController::kUnreachableMessage);
  EXPECT_TRUE(rig.shows("retry"));
  EXPECT_TRUE(rig.shows("ring-failed"));
  EXPECT_FALSE(rig.shows("cancel"));
  EXPECT_FALSE(rig.shows("ring-test-again"));
  EXPECT_EQ(rig.find("test-ring")->property("accessibleValue").toString(), "0%");
  EXPECT_TRUE(rig.history->items().isEmpty());
  // "Try again" starts another run through the same entry.
  const int before = lookups;
  rig.click("retry");
  EXPECT_TRUE(spinUntil([&] { return lookups > before; }, 20000));
  ASSERT_TRUE(spinUntil([&] { return !controller->busy(); }, 15000));
}

TEST_F(SpeedTestScreenTest, CancelReturnsThePageToIdle) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Long enough per direction that the download is still going when Cancel is found and clicked.
  make(server, {}, 4000ms);
  rig.build("SpeedTestScreen", 1120, 760);
  start();
  ASSERT_TRUE(spinUntil([&] { return controller->phase() == TestPhase::Download; }, 10000));
  // Waited for separately, since the phase can change before the button is visible.
  ASSERT_TRUE(spinUntil([&] { return rig.shows("cancel"); }, 20000));
  rig.click("cancel");
  // Checked without waiting: the phase returns to Idle with the click, while the engine may take
  // longer to go away.
  EXPECT_EQ(controller->phase(), TestPhase::Idle);
  rig.settle(500);
  EXPECT_TRUE(rig.shows("go-button"));
  EXPECT_TRUE(rig.shows("recent-tests"));
  EXPECT_FALSE(rig.shows("cancel"));
  // The history is checked only once the engine is gone; until then a late result could still
  // arrive and the check would prove nothing.
  ASSERT_TRUE(spinUntil([&] { return controller->engine() == nullptr; }, 20000));
  rig.settle(300);
  EXPECT_TRUE(rig.history->items().isEmpty()) << "a cancelled run saves nothing";
}

TEST_F(SpeedTestScreenTest, TheMobileQuestionIsAskedOnlyWhenItApplies) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  make(server);
  rig.build("SpeedTestScreen", 1120, 760);
  struct Case {
    bool warn;
    const char* network;
    bool asks;
  } cases[] = {{true, "mobile", true}, {false, "mobile", false}, {true, "wifi", false}, {true, "ethernet", false}};
  for (const auto& c : cases) {
    rig.settings->setWarnOnMobile(c.warn);
    kind = QString::fromLatin1(c.network);
    start();
    // Waits for either outcome, a question or a run, so that a wrong one fails the next check
    // quickly instead of running into the time limit.
    ASSERT_TRUE(spinUntil([&] { return rig.dialog() != nullptr || controller->busy(); }, 20000)) << c.network;
    EXPECT_EQ(rig.dialog() != nullptr, c.asks) << c.warn << " " << c.network;
    if (rig.dialog()) {
      EXPECT_EQ(rig.dialogText("dialog-title"), "Use mobile data?");
      rig.answerDialog(false);
    } else {
      controller->cancel();
    }
    // All cases share one page and controller. The next `start` needs the previous engine gone and
    // `confirming` cleared, because a start made while confirming is ignored.
    ASSERT_TRUE(spinUntil([&] { return !controller->busy() && controller->engine() == nullptr; }, 20000));
    EXPECT_TRUE(spinUntil([&] { return !confirming(); }, 20000));
  }
}

TEST_F(SpeedTestScreenTest, RefusingStartsNothingAndRepeatedPressesAskOnce) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  make(server);
  kind = QStringLiteral("mobile");
  rig.build("SpeedTestScreen", 1120, 760);
  start();
  ASSERT_TRUE(spinUntil([&] { return rig.dialog() != nullptr; }, 20000));
  EXPECT_TRUE(confirming());
  // Taken while the question is open. If it is unchanged after two more starts, they were turned
  // away before the network lookup, not merely before a second dialog.
  const int lookupsWhileAsking = lookups;
  start();
  rig.settle(100);
  start();  // Ctrl+R, again
  rig.settle(200);
  EXPECT_EQ(rig.openDialogs(), 1) << "a second start while the question is open asks nothing";
  EXPECT_EQ(lookups, lookupsWhileAsking);
  EXPECT_EQ(rig.dialogText("dialog-message"),
            "A speed test downloads and uploads as much data as your connection allows for a few seconds. "
            "On fast 4G/5G this can be several hundred MB.");
  // An empty answer, neither yes nor no, has to count as a refusal.
  rig.answerDialog(QVariant());  // dismissed
  EXPECT_FALSE(confirming());
  EXPECT_FALSE(controller->busy());
  EXPECT_EQ(controller->phase(), TestPhase::Idle);

  // Shows that a dismissal leaves nothing behind that would block the next start.
  start();
  ASSERT_TRUE(spinUntil([&] { return rig.dialog() != nullptr; }, 20000))
      << "the next GO asks again; lookups " << lookups << " confirming " << confirming() << " open "
      << rig.openDialogs();
  rig.answerDialog(true);
  EXPECT_FALSE(confirming());
  // Either phase will do, since the latency phase may already be over when the condition is looked
  // at.
  EXPECT_TRUE(spinUntil(
      [&] { return controller->phase() == TestPhase::Latency || controller->phase() == TestPhase::Download; }, 5000))
      << "confirmed: the test runs";
  controller->cancel();
  ASSERT_TRUE(spinUntil([&] { return controller->engine() == nullptr; }, 20000));
}

TEST_F(SpeedTestScreenTest, APageGoneBeforeTheLookupAnswersAsksNothing) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  make(server);
  kind = QStringLiteral("mobile");
  // Set before `start`, so the lookup cannot answer until the page has been taken away.
  holdLookup = true;
  rig.build("SpeedTestScreen", 1120, 760);
  start();
  ASSERT_TRUE(spinUntil([&] { return lookups == 1; }, 20000));
  // `confirming` already covers the lookup, not just the open dialog, which is what turns away a
  // second press during the wait.
  EXPECT_TRUE(confirming());
  // Only detached, not deleted, so its `confirming` property can still be read below.
  rig.page->setParentItem(nullptr);  // no longer part of the interface
  holdLookup = false;
  rig.settle(300);
  EXPECT_EQ(rig.openDialogs(), 0);
  EXPECT_FALSE(confirming());
  // The answer was "mobile", which would have raised the question. With the page gone the run must
  // not start unasked either.
  EXPECT_FALSE(controller->busy());
  EXPECT_EQ(controller->phase(), TestPhase::Idle);
}
