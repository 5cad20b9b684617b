// The history page over a real history controller and file: its three presentations at their
// breakpoints, the details pane following the selection, delete with undo and with the
// message running out, clear confirmed and refused, copying a result, and the singular forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTextOption>

#include "../key_walk.h"
#include "../page_rig.h"
#include "fetch_trap.h"
#include "messages.h"
#include "core/format.h"
#include "features/history/result_text.h"
#include "widgets/text_fit.h"

using namespace vlm::app;
using vlm::testing::spinUntil;

namespace {

// Expected speeds go through formatTestSpeed instead of being typed in, so the tests check which
// result is shown, while number rounding and unit wording stay that function's business.
QString speed(double mbps) { return formatTestSpeed(TestUnit::Mbps, mbps).text(); }

// Three results an hour apart, the newest (id 3) last in the file.
const char* kThree =
    R"([{"ts":1780000000000,"download":100.0,"upload":20.0,"ping":10.0,"jitter":1.0,"net":"wifi","server":"LHR","ip":null,"data_used":1000,"id":1},)"
    R"({"ts":1780003600000,"download":200.0,"upload":40.0,"ping":20.0,"jitter":2.0,"net":"ethernet","server":null,"ip":"203.0.113.9","data_used":2000,"id":2},)"
    R"({"ts":1780007200000,"download":300.0,"upload":60.0,"ping":30.0,"jitter":3.0,"net":"mobile","server":"FRA","ip":null,"data_used":3000,"id":3}])";
// Same time and measurements as the first result in kThree, but with no server, and alone in the
// file. The markup test also uses it as a template and replaces its address.
const char* kOne =
    R"([{"ts":1780000000000,"download":100.0,"upload":20.0,"ping":10.0,"jitter":1.0,"net":"wifi","server":null,"ip":null,"data_used":1000,"id":1}])";

// Each test makes its own rig, because the file contents, the width and sometimes the text scale
// have to be chosen before the page is built. Lookups go by object name, so renaming an element in
// the page breaks these tests.
class HistoryScreenTest : public ::testing::Test {
 protected:
  // The text scale is global to the process, so a test that enlarges it would change the layout in
  // whichever test runs next. TearDown also runs after a failed ASSERT, which a reset at the end
  // of a test body would miss.
  void TearDown() override { TextFit::setGlobalPlatformScale(1.0); }
  QString presentation() const { return rig->page->property("presentation").toString(); }
  // Ids in the order the history lists them, newest first: kThree gives 3, 2, 1 although its file
  // runs 1, 2, 3. A result without an id appears as -1.
  QList<qint64> ids() const {
    QList<qint64> out;
    for (const auto& r : rig->history->items()) out << r.id().value_or(-1);
    return out;
  }
  // Counts what is stored rather than what the controller holds in memory. Text that does not
  // parse gives an empty array and so 0 rows, which means 0 alone does not prove that the file is
  // an empty list.
  int rowsInFile() const {
    return QJsonDocument::fromJson(rig->data.read(QStringLiteral("speed_tests.json"))).array().size();
  }
  // The search narrows from pane to row to value, because each details row has a child with the
  // same name, "details-value". A missing pane, row or value gives an empty string, so a
  // comparison with real text fails instead of crashing.
  QString detailValue(const char* row) const {
    QQuickItem* pane = rig->find("history-detail");
    QObject* r = pane ? vlm::testing::findNamed(pane, QString::fromLatin1(row)) : nullptr;
    QObject* v = r ? vlm::testing::findNamed(r, QStringLiteral("details-value")) : nullptr;
    return v ? v->property("text").toString() : QString();
  }
  QString detailHeading() const {
    QQuickItem* pane = rig->find("history-detail");
    QObject* h = pane ? vlm::testing::findNamed(pane, QStringLiteral("details-heading")) : nullptr;
    return h ? h->property("text").toString() : QString();
  }
  // A pointer, so that a test can pick the file contents first and replace the page midway.
  // Assigning a new rig constructs it before the old one is destroyed; tests that need the old
  // page gone first call reset().
  std::unique_ptr<vlm::testing::PageRig> rig;
};

}  // namespace

TEST_F(HistoryScreenTest, ThreePresentationsAtTheirBreakpoints) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 420, 760);
  struct Case {
    int w, h;
    const char* presentation;
    bool pane;
  } cases[] = {
      {420, 760, "narrow", false}, {599, 760, "narrow", false}, {600, 760, "list", false},
      {607, 760, "list", false},   {608, 760, "panes", true},   {1120, 760, "panes", true},
  };
  // The widths sit on both sides of each breakpoint: 599 and 600 part narrow from list, 607 and
  // 608 part list from panes. One page is resized through all of them, so the live switch is
  // tested and not just the layout at start.
  for (const auto& c : cases) {
    rig->resize(c.w, c.h);
    EXPECT_EQ(presentation().toStdString(), c.presentation) << c.w;
    EXPECT_EQ(rig->shows("history-detail"), c.pane) << c.w;
    // The clear action has two forms, an icon in the narrow presentation and a button in the
    // others. The two checks together require exactly one of them to show at each width.
    EXPECT_EQ(rig->shows("history-clear-icon"), std::string(c.presentation) == "narrow") << c.w;
    EXPECT_EQ(rig->shows("history-clear"), std::string(c.presentation) != "narrow") << c.w;
    EXPECT_TRUE(rig->shows("history-3")) << "rows are keyed by id";
  }
}

TEST_F(HistoryScreenTest, TheAveragesStartInFullViewInTheListPresentations) {
  // The averages card is the list's header; it grows after the list is made.
  for (const int w : {420, 600, 1120}) {
    // A new page for each width, since it is the starting scroll position that matters; a resized
    // page would carry over the position it already had.
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", w, 760);
    // A fixed wait, not a poll: the list may stand at its beginning before the header grows, and a
    // poll would accept that early state.
    QTest::qWait(600);  // the header's entrance and late sizes
    QQuickItem* list = rig->find("history-list");
    QQuickItem* header = rig->find("history-list-header");
    ASSERT_TRUE(list && header) << w;
    EXPECT_TRUE(list->property("atYBeginning").toBool()) << w;
    // The header's top is measured in the list's coordinates, so a negative value means that part
    // of the card is scrolled out above the list. Half a pixel is allowed for rounding.
    EXPECT_GE(header->mapToItem(list, QPointF(0, 0)).y(), -0.5) << w << ": the card's top is in view";
  }
}

TEST_F(HistoryScreenTest, TheDetailsPaneShowsTheNewestUntilARowIsChosen) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 1120, 760);
  // Nothing has been clicked yet, so the pane falls back to the newest result, id 3 with a
  // download of 300, though it stands last in the file.
  EXPECT_EQ(detailValue("details-row-download"), speed(300));
  EXPECT_EQ(detailValue("details-row-server"), "Cloudflare \u00B7 Frankfurt");
  EXPECT_EQ(rig->find("details-row-ip"), nullptr) << "no address stored, no row";
  rig->click("history-2");
  EXPECT_EQ(rig->page->property("selectedId").toInt(), 2);
  EXPECT_EQ(detailValue("details-row-download"), speed(200));
  EXPECT_EQ(detailValue("details-row-server"), "Cloudflare") << "no server: Cloudflare alone";
  EXPECT_EQ(detailValue("details-row-ip"), "203.0.113.9");
  // Only the separator is checked, so the heading's exact date and time wording is not fixed by
  // this test.
  EXPECT_TRUE(detailHeading().contains(QStringLiteral("\u00B7"))) << detailHeading().toStdString();
}

TEST_F(HistoryScreenTest, MarkupInTheFileIsShownAsTextAndNeverFetched) {
  vlm::testing::FetchTrap trap;
  // If the trap were not listening, zero hits at the end would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(trap.listening());
  const QString markup = trap.imageMarkup();
  // The address is inserted through the JSON classes, which escape the quotes the markup may
  // contain; pasting it into the raw text could break the file's syntax.
  QJsonArray file = QJsonDocument::fromJson(kOne).array();
  QJsonObject row = file[0].toObject();
  row.insert(QStringLiteral("ip"), markup);
  // toObject() returned a copy, so the changed row has to be put back into the array or the file
  // would still hold the null address.
  file[0] = row;
  const QByteArray bytes = QJsonDocument(file).toJson(QJsonDocument::Compact);
  rig = std::make_unique<vlm::testing::PageRig>(bytes.constData());
  rig->build("HistoryScreen", 1120, 760);
  // The address line may break after a colon (zero-width spaces), nothing else is added.
  ASSERT_EQ(detailValue("details-row-ip").remove(QChar(0x200B)), markup) << "the stored text, as it is";
  QQuickItem* pane = rig->find("history-detail");
  QObject* ipRow = vlm::testing::findNamed(pane, QStringLiteral("details-row-ip"));
  auto* value = qobject_cast<QQuickItem*>(vlm::testing::findNamed(ipRow, QStringLiteral("details-value")));
  ASSERT_NE(value, nullptr);
  // Rich text would show an empty picture a few pixels wide; the plain text is a long line.
  EXPECT_GT(value->property("contentWidth").toReal(), 100.0);
  // Proving that nothing is fetched needs time in which a request could arrive. Checked at once,
  // the count would be 0 even for a page that had just started loading the picture.
  vlm::testing::settleFor(1500);
  EXPECT_EQ(trap.hits(), 0) << "the page fetched the address in the file";
}

TEST_F(HistoryScreenTest, DeletingTheShownResultShowsTheNewestAndUndoPutsItBackByTime) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 1120, 760);
  rig->click("history-2");
  rig->click("history-detail-delete");
  // Checked without waiting: the row leaves the history as soon as delete is clicked, and the file
  // follows later, which is why its row count is polled below.
  EXPECT_EQ(ids(), (QList<qint64>{3, 1}));
  // Deleting the selected result clears the selection instead of moving it to a neighbour. With no
  // selection the pane falls back to the newest, here 300.
  EXPECT_TRUE(rig->page->property("selectedId").isNull());
  EXPECT_EQ(detailValue("details-row-download"), speed(300)) << "the newest remaining result";
  auto& toasts = Toasts::instance();
  EXPECT_EQ(toasts.text(), "Test deleted");
  EXPECT_EQ(toasts.action(), "Undo");
  // The undo waits until the deletion has reached the file. Otherwise the later check for 3 rows
  // could be met by the file as it was before anything was deleted.
  ASSERT_TRUE(spinUntil([&] { return rowsInFile() == 2; }));
  toasts.triggerAction();
  ASSERT_TRUE(spinUntil([&] { return rig->history->items().size() == 3; }));
  const auto items = rig->history->items();
  // The restored result is recognised by its download, so the check holds whatever id it comes
  // back with. Position 1 of 3 is its place by time, between the results of 300 and 100.
  EXPECT_EQ(items[1].download(), 200) << "back in its place by time, not on top";
  EXPECT_EQ(items[0].id(), 3);
  EXPECT_TRUE(spinUntil([&] { return rowsInFile() == 3; }));
  rig->settle(100);
  // The undo brings the result back without selecting it again, so the pane stays on the newest.
  EXPECT_EQ(detailValue("details-row-download"), speed(300));
}

TEST_F(HistoryScreenTest, DeleteKeyOnARowDeletesAndTheUndoRunsOutWithItsMessage) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 420, 760);
  // A row on its way out has no index; its entrance must not print a warning into the log.
  const QStringList messages = vlm::testing::collectMessages([&] { rig->key(rig->find("history-1"), Qt::Key_Delete); });
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(ids(), (QList<qint64>{3, 2})) << "deleted at once, without a question";
  EXPECT_EQ(rig->openDialogs(), 0);
  auto& toasts = Toasts::instance();
  ASSERT_TRUE(toasts.showing());
  // The wait is derived from the time a message is shown plus 1.5 seconds of slack, so it follows
  // if that constant changes.
  EXPECT_TRUE(spinUntil([&] { return !toasts.showing(); }, Toasts::kShowMs + 1500)) << "the message runs out";
  // Triggers the action although its message has gone. The settle below gives a wrongly kept undo
  // time to act before the ids are compared.
  toasts.triggerAction();
  rig->settle(300);
  EXPECT_EQ(ids(), (QList<qint64>{3, 2})) << "after the message is gone nothing comes back";
  EXPECT_TRUE(spinUntil([&] { return rowsInFile() == 2; }));

  // A second deletion's message replaces the first: only the second can be undone.
  rig->key(rig->find("history-3"), Qt::Key_Backspace);
  // Consecutive deletions can show the same words, so the serial number is what tells a new
  // message from the old one still showing.
  const int firstSerial = toasts.serial();
  rig->key(rig->find("history-2"), Qt::Key_Delete);
  EXPECT_NE(toasts.serial(), firstSerial);
  toasts.triggerAction();
  ASSERT_TRUE(spinUntil([&] { return rig->history->items().size() == 1; }));
  EXPECT_EQ(rig->history->items()[0].download(), 200);
}

TEST_F(HistoryScreenTest, ClearAllAsksWithTheCountAndClearsOnlyWhenConfirmed) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 1120, 760);
  rig->click("history-clear");
  ASSERT_TRUE(spinUntil([&] { return rig->dialog() != nullptr; }, 20000));
  EXPECT_EQ(rig->dialogText("dialog-title"), "Clear all history?");
  EXPECT_EQ(rig->dialogText("dialog-message"), "This permanently deletes 3 saved tests from this device.");
  rig->answerDialog(false);
  // All three results are still there after the refusal. The button is then clicked again, so a
  // refused question must not prevent the next one.
  EXPECT_EQ(rig->history->items().size(), 3) << "refused: nothing goes";
  rig->click("history-clear");
  ASSERT_TRUE(spinUntil([&] { return rig->dialog() != nullptr; }, 20000));
  rig->answerDialog(true);
  ASSERT_TRUE(spinUntil([&] { return rig->history->items().isEmpty(); }));
  // Compares the raw text rather than the row count, because rowsInFile() would also report 0 for
  // a file that cannot be parsed.
  EXPECT_TRUE(spinUntil([&] { return rig->data.read(QStringLiteral("speed_tests.json")) == "[]"; }));
  rig->settle(100);
  EXPECT_TRUE(rig->shows("history-empty"));
  EXPECT_FALSE(rig->shows("history-clear")) << "nothing left to clear";
}

TEST_F(HistoryScreenTest, OneResultUsesTheSingularAndAnEmptyFileShowsTheEmptyState) {
  rig = std::make_unique<vlm::testing::PageRig>(kOne);
  rig->build("HistoryScreen", 420, 760);
  EXPECT_EQ(rig->find("averages-heading")->property("text").toString(), "Averages \u00B7 1 test");
  rig->click("history-clear-icon");
  ASSERT_TRUE(spinUntil([&] { return rig->dialog() != nullptr; }, 20000));
  EXPECT_EQ(rig->dialogText("dialog-message"), "This permanently deletes 1 saved test from this device.");
  rig->answerDialog(false);
  EXPECT_FALSE(rig->shows("history-empty"));

  // Destroys the first page before the next is constructed; plain assignment would have both alive
  // for a moment.
  rig.reset();
  rig = std::make_unique<vlm::testing::PageRig>("[]");
  rig->build("HistoryScreen", 420, 760);
  EXPECT_TRUE(rig->shows("history-empty"));
  EXPECT_FALSE(rig->shows("history-averages"));
}

// The first case expects every value on its label's line; the second, narrower and with larger
// text, expects download and upload to drop below their labels while ping still fits on one line.
TEST_F(HistoryScreenTest, AveragesAsAListPutLabelAndValueAtTheTwoEndsOrTheValueBelowTheLabel) {
  // Large text leaves no room for three tiles: the averages become a list of lines.
  struct Case {
    int width;
    double textScale;
    const char* wrapped;  // the entries whose value goes below the label
  } cases[] = {{420, 1.5, ""}, {360, 2.0, "download upload"}};
  for (const auto& c : cases) {
    // Set before the page is built, so the averages are laid out at this size from the start.
    TextFit::setGlobalPlatformScale(c.textScale);
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", c.width, 760);
    ASSERT_TRUE(rig->shows("averages-list")) << c.textScale;
    QQuickItem* card = rig->find("history-averages");
    ASSERT_NE(card, nullptr);
    // The right edge of the card's content in the card's own coordinates, which is where a value
    // on the same line as its label has to end.
    const double innerRight = card->width() - card->property("rightPadding").toDouble();
    for (const char* key : {"download", "upload", "ping"}) {
      QQuickItem* label = rig->find(QStringLiteral("averages-label-%1").arg(QLatin1String(key)));
      QQuickItem* value = rig->find(QStringLiteral("averages-value-%1").arg(QLatin1String(key)));
      ASSERT_TRUE(label && value) << key;
      // Label and value may have different parents, so both rectangles are mapped to the card
      // before their edges are compared.
      const QRectF l = label->mapRectToItem(card, QRectF(0, 0, label->width(), label->height()));
      const QRectF v = value->mapRectToItem(card, QRectF(0, 0, value->width(), value->height()));
      // A plain substring search is enough, as none of the three keys is contained in another. An
      // empty list matches no key, so in the first case all three take the one-line branch.
      if (!QString::fromLatin1(c.wrapped).contains(QLatin1String(key))) {
        EXPECT_NEAR(v.right(), innerRight, 0.5)
            << key << " at " << c.width << ": the value ends at the card's inner edge";
        EXPECT_GE(v.left() - l.right(), 8 - 0.5) << key;
        // The two checks together say that the vertical ranges overlap. A label from 0 to 20 and a
        // value from 4 to 18 count as one line; a value starting at 20 does not.
        EXPECT_LT(v.top(), l.bottom()) << key << ": one line";
        EXPECT_LT(l.top(), v.bottom()) << key << ": one line";
      } else {
        EXPECT_NEAR(v.left(), l.left(), 0.5) << key << " at " << c.width << ": the value starts where the label does";
        EXPECT_GE(v.top(), l.bottom() - 0.5) << key << ": below the label";
      }
    }
  }
}

TEST_F(HistoryScreenTest, CopyResultPutsTheResultTextOnTheClipboard) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 1120, 760);
  QQuickItem* row = rig->find("history-1");
  ASSERT_NE(row, nullptr);
  row->forceActiveFocus(Qt::TabFocusReason);  // as Tab gives it
  const QStringList messages = vlm::testing::collectMessages([&] {
    rig->key(row, Qt::Key_F10, Qt::ShiftModifier);
    QObject* menu = vlm::testing::findNamed(rig->page, QStringLiteral("history-menu"));
    // An ASSERT in a lambda leaves only the lambda, so after a failure here the checks below still
    // run.
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 20000)) << "Shift+F10 opens the row menu";
    EXPECT_EQ(rig->page->property("selectedId").toInt(), 1) << "opening the menu selects the row";
    QObject* copy = vlm::testing::findNamed(menu, QStringLiteral("history-menu-copy"));
    ASSERT_NE(copy, nullptr);
    // Emits the menu item's signal directly, so the test covers what copying does and not how the
    // item is clicked.
    QMetaObject::invokeMethod(copy, "triggered");
    rig->settle(300);
  });
  // Only messages containing "Error" count here, such as a script error from the copy handler;
  // other output during the menu's life is tolerated.
  EXPECT_TRUE(messages.filter("Error").isEmpty()) << messages.join('\n').toStdString();
  QQuickItem* ring = row->findChild<QQuickItem*>("focus-ring");
  EXPECT_TRUE(row->hasActiveFocus() && ring && ring->isVisible())
      << "the focus and its ring are back on the row the keyboard opened the menu from";
  // The history is newest first, so its last entry is id 1, the row whose menu was opened.
  const SpeedTestResult first = rig->history->items().last();
  // The expected text comes from the same function with the same unit and clock setting. This
  // proves that the right result was copied, not how the text is worded.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), resultAsText(first, TestUnit::Mbps, systemUses24HourClock()));
  EXPECT_EQ(Toasts::instance().text(), "Result copied");
}

TEST_F(HistoryScreenTest, TheListPresentationsOpenTheDetailsInASheetAndMakeNoPane) {
  // The details pane belongs to the two-pane presentation and the sheet to a tap: neither is
  // made before it is needed. A tap opens the sheet also where rows swipe.
  for (const int w : {600, 420}) {
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", w, 760);
    EXPECT_EQ(rig->find("history-detail"), nullptr) << w;
    EXPECT_EQ(vlm::testing::findNamed(rig->page, QStringLiteral("history-sheet")), nullptr) << w;
    rig->click("history-2");
    QObject* sheet = vlm::testing::findNamed(rig->page, QStringLiteral("history-sheet"));
    ASSERT_NE(sheet, nullptr) << w << ": a tap opens the details";
    EXPECT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000)) << w;
    // The sheet uses the same row names as the pane, so the search starts at the sheet to be sure
    // that the value read is the sheet's own.
    QObject* row = vlm::testing::findNamed(sheet, QStringLiteral("details-row-download"));
    QObject* value = row ? vlm::testing::findNamed(row, QStringLiteral("details-value")) : nullptr;
    ASSERT_NE(value, nullptr) << w;
    EXPECT_EQ(value->property("text").toString(), speed(200)) << w << ": the tapped result";
    EXPECT_NE(vlm::testing::findNamed(sheet, QStringLiteral("history-share")), nullptr) << w;
    EXPECT_TRUE(rig->page->property("selectedId").isNull()) << w << ": a list tap selects nothing";
  }
}

TEST_F(HistoryScreenTest, TheDetailsPaneKeepsItsButtonsInsideAtEveryTwoPaneWidth) {
  // A narrow pane puts "Delete this test" below "Share result" rather than cutting one off.
  for (const int w : {608, 752, 1120}) {
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", w, 760);
    QQuickItem* pane = rig->find("history-detail");
    ASSERT_NE(pane, nullptr) << w;
    // Both limits are the pane's padding edges, each moved outwards by half a pixel so that
    // rounding does not count as an overflow.
    const double left = pane->property("leftPadding").toDouble() - 0.5;
    const double right = pane->width() - pane->property("rightPadding").toDouble() + 0.5;
    for (const char* name : {"history-share", "history-detail-delete"}) {
      QQuickItem* button = qobject_cast<QQuickItem*>(vlm::testing::findNamed(pane, QString::fromLatin1(name)));
      ASSERT_NE(button, nullptr) << name;
      const QRectF r = button->mapRectToItem(pane, QRectF(0, 0, button->width(), button->height()));
      EXPECT_GE(r.left(), left) << name << " at " << w;
      EXPECT_LE(r.right(), right) << name << " at " << w;
    }
  }
}

namespace {

// The pixel size of a named element's font: its own, or its first text's.
int pixelSizeOf(QObject* root, const QString& name) {
  QObject* found = root ? vlm::testing::findNamed(root, name) : nullptr;
  // An element without a font property of its own is a container, so the first text among its
  // descendants stands for it. The class is matched by name, which avoids needing the private
  // header that declares it.
  if (found && !found->property("font").isValid()) {
    const auto items = found->findChildren<QQuickItem*>();
    auto text = std::find_if(items.begin(), items.end(), [](QQuickItem* i) { return i->inherits("QQuickText"); });
    found = text == items.end() ? nullptr : *text;
  }
  return found ? found->property("font").value<QFont>().pixelSize() : 0;
}

}  // namespace

TEST_F(HistoryScreenTest, TheSystemTextSizeEnlargesEveryTextOfThePage) {
  // The averages, a row, the details pane, the row menu and the empty state, at start and when
  // the system's text size changes.
  struct Page {
    const char* history;
    int width;
    std::vector<const char*> texts;  // "parent/child" names a child inside a named element
  } pages[] = {
      // Wide enough for the details' wide form at both sizes.
      {kThree,
       1600,
       {"averages-heading", "averages-tile-download", "history-tile-time", "history-tile-download", "details-heading",
        "details-row-download/details-label", "details-row-download/details-value", "history-menu-copy"}},
      {"[]", 420, {"history-empty-title", "history-empty-text"}},
  };
  for (const Page& p : pages) {
    // Both directions are tested: a page started at 1.0 grows to 1.5, and one started at 1.5
    // shrinks to 1.0. Sizes fixed at start would fail in either.
    for (const double startScale : {1.0, 1.5}) {
      TextFit::setGlobalPlatformScale(startScale);
      rig = std::make_unique<vlm::testing::PageRig>(p.history);
      rig->build("HistoryScreen", p.width, 760);
      // With the empty file there is no such row, so the menu part is skipped for the empty state.
      if (QQuickItem* row = rig->find("history-1")) {
        // The menu is made on first use.
        rig->key(row, Qt::Key_F10, Qt::ShiftModifier);
        QObject* menu = vlm::testing::findNamed(rig->page, QStringLiteral("history-menu"));
        ASSERT_NE(menu, nullptr);
        // Hides the menu but keeps it made, so its text can still be found and measured at both
        // sizes.
        menu->setProperty("visible", false);
      }
      auto sizes = [&] {
        std::map<std::string, int> out;
        for (const char* path : p.texts) {
          // "details-row-download/details-value" is looked up as details-value inside
          // details-row-download, since other rows use the same child names. A path without a
          // slash is searched from the page.
          const QStringList parts = QString::fromLatin1(path).split(u'/');
          QObject* parent = parts.size() > 1 ? vlm::testing::findNamed(rig->page, parts[0]) : rig->page;
          out[path] = pixelSizeOf(parent, parts.last());
          EXPECT_GT(out[path], 0) << path;
        }
        return out;
      };
      const auto first = sizes();
      const double nextScale = startScale == 1.0 ? 1.5 : 1.0;
      TextFit::setGlobalPlatformScale(nextScale);
      rig->settle();
      const auto next = sizes();
      // For example, a text of 14 pixels at 1.0 must be about 14 * 1.5 / 1.0 = 21 at 1.5, and one
      // of 21 at 1.5 must return to about 14.
      for (const char* path : p.texts) {
        // The ratio of the two text sizes, give or take the rounding of each size to whole pixels.
        EXPECT_NEAR(next.at(path), first.at(path) * nextScale / startScale, 1.0)
            << path << " from " << startScale << " to " << nextScale;
      }
    }
  }
}

TEST_F(HistoryScreenTest, ADeletionRemovesOnlyItsRowAndAnUndoAddsOnlyItsRow) {
  // The list follows the history row by row: the other rows stay the items they were (a swiped
  // row's gap closes over them) and are not made again.
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 420, 760);
  // A QPointer turns null when its item is destroyed. With a raw pointer, a row made again at the
  // same address could pass for the old one.
  QPointer<QQuickItem> newest = rig->find("history-3");
  QPointer<QQuickItem> oldest = rig->find("history-1");
  ASSERT_TRUE(newest && oldest);
  rig->key(rig->find("history-2"), Qt::Key_Delete);
  ASSERT_TRUE(spinUntil([&] { return rig->find("history-2") == nullptr; }));
  EXPECT_EQ(rig->find("history-3"), newest.data());
  EXPECT_EQ(rig->find("history-1"), oldest.data());
  Toasts::instance().triggerAction();
  ASSERT_TRUE(spinUntil([&] { return rig->history->items().size() == 3; }));
  // The name is built from the id the history now holds, so the test does not assume that the
  // restored result keeps its old one.
  const QString backName = QStringLiteral("history-%1").arg(*rig->history->items()[1].id());
  ASSERT_TRUE(spinUntil([&] { return rig->find(backName) != nullptr; }));
  EXPECT_EQ(rig->find("history-3"), newest.data());
  EXPECT_EQ(rig->find("history-1"), oldest.data());
  QQuickItem* back = rig->find(backName);
  // Polled, because the rows may still be moving into place when the restored one is first found.
  EXPECT_TRUE(spinUntil([&] { return newest->y() < back->y() && back->y() < oldest->y(); }))
      << "back between the two, by time";
}

TEST_F(HistoryScreenTest, ARowWrapsOnlyWhereLargeTextLeavesNoRoomAndKeepsTheTimeAtTheEnd) {
  // Wrapped, the first line holds the network at its start and the time at its end.
  struct Case {
    int width;
    double textScale;
    bool wrapped;
  } cases[] = {{420, 1.0, false}, {420, 1.5, true}, {1120, 1.5, false}};
  for (const auto& c : cases) {
    TextFit::setGlobalPlatformScale(c.textScale);
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", c.width, 760);
    QQuickItem* row = rig->find("history-3");
    ASSERT_NE(row, nullptr);
    // The wrapped and the one-line layout have different names, and exactly one of them may exist
    // in a row. Looking for both shows that the other is not made, rather than just hidden.
    auto* wrap = qobject_cast<QQuickItem*>(vlm::testing::findNamed(row, QStringLiteral("history-tile-wrapped")));
    auto* line = qobject_cast<QQuickItem*>(vlm::testing::findNamed(row, QStringLiteral("history-tile-time")));
    EXPECT_EQ(wrap != nullptr, c.wrapped) << c.width << " at " << c.textScale;
    EXPECT_EQ(line != nullptr, !c.wrapped) << c.width << " at " << c.textScale << ": only the layout in use is made";
    if (!wrap) continue;
    auto* time = qobject_cast<QQuickItem*>(vlm::testing::findNamed(wrap, QStringLiteral("history-tile-wrapped-time")));
    ASSERT_NE(time, nullptr);
    const QRectF t = time->mapRectToItem(wrap, QRectF(0, 0, time->width(), time->height()));
    EXPECT_NEAR(t.right(), wrap->width(), 0.5) << "the time ends where the row's content does";
    EXPECT_LT(t.top(), 8) << "on the first line";
  }
}

TEST_F(HistoryScreenTest, RowsSavedWithoutIdsAreEachTheirOwnToSelectDeleteAndRestore) {
  // The same three results as kThree, written without ids (missing, null, missing).
  QByteArray file(kThree);
  // The closing brace is part of each match, so the comma before the id goes with it and the rows
  // stay valid JSON.
  file.replace(R"(,"id":1})", "}").replace(R"(,"id":2})", R"(,"id":null})").replace(R"(,"id":3})", "}");
  rig = std::make_unique<vlm::testing::PageRig>(file.constData());
  rig->build("HistoryScreen", 1120, 760);
  // Collects the names of all rows marked as selected by walking the visual children from the list
  // down. It gathers every match instead of stopping at the first, so rows sharing one identity
  // would show up as several.
  const auto selectedRows = [&] {
    QStringList out;
    QList<QQuickItem*> todo{rig->find("history-list")};
    while (!todo.isEmpty()) {
      QQuickItem* item = todo.takeLast();
      if (!item) continue;
      if (item->objectName().startsWith("history-") && item->property("selected").toBool()) out << item->objectName();
      todo << item->childItems();
    }
    return out;
  };
  ASSERT_EQ(rig->history->items().size(), 3);
  // The file gives no ids, so the one the history uses for the oldest result is read back and the
  // row's name is built from it.
  const qint64 oldestId = rig->history->items()[2].id().value_or(-1);
  const QString oldest = QStringLiteral("history-%1").arg(oldestId);
  // With nothing chosen, one row is marked. Were the three results treated as the same, choosing
  // or marking one would mark them all.
  EXPECT_EQ(selectedRows().size(), 1) << selectedRows().join(", ").toStdString();

  rig->click(oldest);
  EXPECT_EQ(selectedRows(), QStringList{oldest});
  EXPECT_EQ(detailValue("details-row-download"), speed(100)) << "the tapped result's details";

  rig->click("history-detail-delete");
  EXPECT_EQ(rig->history->items().size(), 2);
  EXPECT_EQ(Toasts::instance().text(), "Test deleted");
  ASSERT_TRUE(spinUntil([&] { return rowsInFile() == 2; })) << "the row left the file";
  Toasts::instance().triggerAction();
  ASSERT_TRUE(spinUntil([&] { return rig->history->items().size() == 3; }));
  rig->settle(200);
  // Read after settling and compared exactly, so a second copy written by the undo would be
  // noticed.
  EXPECT_EQ(rowsInFile(), 3) << "the undo put back one copy";
  EXPECT_EQ(rig->history->items()[2].download(), 100);
  EXPECT_EQ(selectedRows().size(), 1) << selectedRows().join(", ").toStdString();
}

// ---- Keyboard and assistive technology ----------------------------------------------------

TEST_F(HistoryScreenTest, AFocusedRowShowsItsRingAndDeleteHandsTheFocusOnAndCtrlZUndoes) {
  for (const int w : {1120, 420}) {
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", w, 760);
    QQuickWindow& win = rig->window;
    auto focused = [&] { return vlm::testing::stopName(win.activeFocusItem()); };
    auto ringShown = [&] {
      auto* ring =
          qobject_cast<QQuickItem*>(vlm::testing::findNamed(win.activeFocusItem(), QStringLiteral("focus-ring")));
      return ring && ring->isVisible();
    };
    // Not a check: it prints the Tab order to the log, which helps when a tabTo below cannot reach
    // its target.
    std::printf("history Tab order at %d: %s\n", w,
                qPrintable(vlm::testing::tabCycle(win).join(QStringLiteral(" > "))));

    // Starts on the middle row, which has a neighbour on either side for the arrow keys and for
    // the focus to move to after the deletion.
    ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("history-2"))) << w;
    EXPECT_TRUE(ringShown()) << w << ": the focused row is marked";
    vlm::testing::pressKey(win, Qt::Key_Down);
    EXPECT_EQ(focused(), "history-1") << w << ": Down moves to the next row";
    vlm::testing::pressKey(win, Qt::Key_Up);
    EXPECT_EQ(focused(), "history-2") << w;

    vlm::testing::pressKey(win, Qt::Key_Delete);
    EXPECT_EQ(ids(), (QList<qint64>{3, 1})) << w;
    // Focus is handed on after the row has left the history, so it is polled. The row below, id 1,
    // takes it.
    ASSERT_TRUE(spinUntil([&] { return focused() == "history-1"; }))
        << w << ": the next row takes the focus, not " << focused().toStdString();
    EXPECT_TRUE(ringShown()) << w;

    vlm::testing::pressKey(win, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return rig->history->items().size() == 3; })) << w << ": Ctrl+Z undoes";
    EXPECT_EQ(rig->history->items()[1].download(), 200) << w << ": back in its place";
    EXPECT_TRUE(spinUntil([&] { return rowsInFile() == 3; })) << w;
    vlm::testing::pressKey(win, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rig->history->items().size(), 3u) << w << ": a second Ctrl+Z brings nothing back twice";

    // The last row deleted: the one above it (the restored one) takes the focus.
    ASSERT_EQ(focused(), "history-1") << w;
    const QString above = QStringLiteral("history-%1").arg(rig->history->items()[1].id().value_or(-1));
    vlm::testing::pressKey(win, Qt::Key_Backspace);
    EXPECT_TRUE(spinUntil([&] { return focused() == above; })) << w << ": not " << focused().toStdString();

    // The message's own "Undo" is a Tab stop while it shows, pressed with Space.
    ASSERT_TRUE(Toasts::instance().showing());
    ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("toast-action"), 30))
        << w << ": " << vlm::testing::tabCycle(win, 30).join(", ").toStdString();
    vlm::testing::pressKey(win, Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return rig->history->items().size() == 3; })) << w;
    // The old page and its window are gone before the next is built, so two windows do not compete
    // for the focus.
    rig.reset();
  }
  // The only row deleted: the page keeps the focus, so Ctrl+Z still reaches it.
  rig = std::make_unique<vlm::testing::PageRig>(kOne);
  rig->build("HistoryScreen", 1120, 760);
  ASSERT_TRUE(vlm::testing::tabTo(rig->window, QStringLiteral("history-1")));
  vlm::testing::pressKey(rig->window, Qt::Key_Delete);
  // The history is empty at once, so Ctrl+Z is pressed with no row left to receive it and has to
  // be handled by the page itself.
  ASSERT_TRUE(rig->history->items().empty());
  vlm::testing::pressKey(rig->window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(spinUntil([&] { return rig->history->items().size() == 1; }));
}

TEST_F(HistoryScreenTest, ARowIsPressedByAssistiveTechnologyAndTheTitleIsAHeading) {
  rig = std::make_unique<vlm::testing::PageRig>(kThree);
  rig->build("HistoryScreen", 1120, 760);
  EXPECT_EQ(vlm::testing::accessibleHeadings(rig->page), QStringList{QStringLiteral("History")});
  // The press goes through the accessibility interface, with no mouse event, as a screen reader
  // would do it.
  ASSERT_TRUE(vlm::testing::accessiblePress(rig->find("history-1")));
  EXPECT_EQ(rig->page->property("selectedId").toInt(), 1) << "pressing a row shows its details";
  EXPECT_EQ(detailValue("details-row-download"), speed(100));

  // The same page is made narrow, so pressing a row now has to open the sheet, although the pane
  // was in use a moment ago.
  rig->resize(420, 760);
  ASSERT_TRUE(vlm::testing::accessiblePress(rig->find("history-2")));
  QObject* sheet = rig->page->property("sheet").value<QObject*>();
  ASSERT_NE(sheet, nullptr) << "pressing a row opens its details";
  EXPECT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 20000));
  QMetaObject::invokeMethod(sheet, "close");
  EXPECT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 20000));
}

TEST_F(HistoryScreenTest, AnIpv6AddressBreaksOnlyBetweenItsGroups) {
  const char* ipv6 =
      R"([{"ts":1780000000000,"download":100.0,"upload":20.0,"ping":10.0,"jitter":1.0,"net":"wifi","server":null,)"
      R"("ip":"2001:0db8:85a3:0000:0000:8a2e:0370:7334","data_used":1000,"id":1}])";
  const QString address = QStringLiteral("2001:0db8:85a3:0000:0000:8a2e:0370:7334");
  for (const int w : {608, 1120}) {
    rig = std::make_unique<vlm::testing::PageRig>(ipv6);
    rig->build("HistoryScreen", w, 760);
    QQuickItem* pane = rig->find("history-detail");
    ASSERT_NE(pane, nullptr) << w;
    auto* row = vlm::testing::findNamed(pane, QStringLiteral("details-row-ip"));
    auto* value =
        row ? qobject_cast<QQuickItem*>(vlm::testing::findNamed(row, QStringLiteral("details-value"))) : nullptr;
    ASSERT_NE(value, nullptr) << w;
    // The only places the text may break are right after a colon; the words are the address.
    const QString shown = value->property("text").toString();
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), address) << w;
    // Visits each zero-width space and requires a colon right before it. Two in a row would fail
    // too, as the second follows a space character and not a colon.
    for (qsizetype i = shown.indexOf(QChar(0x200B)); i >= 0; i = shown.indexOf(QChar(0x200B), i + 1))
      EXPECT_EQ(shown.at(i - 1), QChar(u':')) << w;
    // Eight groups have seven colons. Seven break places, each directly after a colon, therefore
    // means one for each colon.
    EXPECT_EQ(shown.count(QChar(0x200B)), 7) << w << ": a break place after each colon";
    EXPECT_EQ(value->property("wrapMode").toInt(), int(QTextOption::WordWrap)) << w << ": never inside a group";
    EXPECT_LE(value->property("lineCount").toInt(), 3) << w;
    rig.reset();
  }
}

TEST_F(HistoryScreenTest, EnterPressesTheFocusedButtonAndEscapeLeavesTheQuestionUnanswered) {
  // Enter, from the main keys or the keypad, presses a focused button as Space does: the page's
  // own button and the dialog's answers. The focused button shows its ring.
  struct Case {
    int width;
    const char* button;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } cases[] = {{1120, "history-clear", Qt::Key_Return, Qt::NoModifier},
               {420, "history-clear-icon", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& c : cases) {
    rig = std::make_unique<vlm::testing::PageRig>(kThree);
    rig->build("HistoryScreen", c.width, 760);
    QQuickWindow& win = rig->window;
    const QString button = QString::fromLatin1(c.button);
    // Brings up the question from the keyboard. It tabs only if the focus is not on the button
    // already, as it may be after an earlier question closed. A failed ASSERT in here ends this
    // lambda, not the test.
    auto ask = [&] {
      if (vlm::testing::stopName(win.activeFocusItem()) != button) {
        ASSERT_TRUE(vlm::testing::tabTo(win, button));
      }
      EXPECT_TRUE(vlm::testing::ringDrawn(win.activeFocusItem())) << c.button << ": the focused button is marked";
      vlm::testing::pressKey(win, c.key, c.mods);
      ASSERT_TRUE(spinUntil([&] { return rig->dialog() != nullptr; }, 20000)) << c.button << ": Enter asks";
    };
    auto closed = [&](QObject* d) { return spinUntil([d] { return !d->property("visible").toBool(); }, 20000); };

    ask();
    // The dialog is kept before the key is pressed, so that closed() can watch this very object
    // and does not have to look it up while it is closing.
    QObject* d = rig->dialog();
    vlm::testing::pressKey(win, Qt::Key_Escape);
    EXPECT_TRUE(closed(d)) << c.button << ": Escape closes the question";
    ask();
    d = rig->dialog();
    ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("dialog-Cancel"), 10)) << c.button;
    vlm::testing::pressKey(win, c.key, c.mods);
    EXPECT_TRUE(closed(d)) << c.button << ": Enter on Cancel answers";
    // Gives a wrongly accepted answer time to clear the history before the three results are
    // counted.
    rig->settle(100);
    EXPECT_EQ(rig->history->items().size(), 3u) << c.button << ": nothing cleared yet";

    // The third question is the one confirmed, after Escape and Cancel, so the earlier refusals
    // must have left both the button and the results working.
    ask();
    d = rig->dialog();
    ASSERT_TRUE(vlm::testing::tabTo(win, QStringLiteral("dialog-Clear history"), 10)) << c.button;
    vlm::testing::pressKey(win, c.key, c.mods);
    EXPECT_TRUE(closed(d)) << c.button;
    EXPECT_TRUE(spinUntil([&] { return rig->history->items().isEmpty(); }))
        << c.button << ": Enter on the answer clears";
    rig.reset();
  }
}
