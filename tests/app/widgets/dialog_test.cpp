// The app dialog opened from QML the way pages open it (AppDialogs): buttons answer their
// values, a tap on the dimmed backdrop or Escape dismisses (null, false for a confirmation),
// the icon circle shows only where there is room, and the dialog goes away after an answer.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app.h"
#include "app_fonts.h"
#include "coro_test.h"
#include "messages.h"
#include "widgets/text_fit.h"
#include "../core/shell_support.h"

namespace {

// The page that opens the dialogs. done() stores each answer in result and counts it in answers,
// because null is itself a valid answer: the count tells a dismissal from no answer yet. ask()
// goes through AppDialogs; askOwn() creates its dialog directly, so that dialog sets the name
// "app-dialog" itself, by which dialog() and expectGone() recognise one. It also destroys itself
// 300 ms after finishing, just past the 280 ms closing; without that, expectGone() would run to
// its limit and fail.
const char* kHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Velmora
Item {
    id: host
    anchors.fill: parent
    Button { objectName: "opener"; text: "Ask"; focusPolicy: Qt.StrongFocus }
    Item { objectName: "elsewhere"; y: 100; width: 10; height: 10 }
    property var result: "unset"
    property int answers: 0
    Component { id: extra; Rectangle { width: 10; height: 10 } }
    function done(v) { host.result = v; host.answers++ }
    function ask(withContent, actions) {
        AppDialogs.showAppDialog(host, {
            icon: "info", title: "Pick one", message: "Which one?",
            content: withContent ? extra : null,
            actions: actions
        }).then(done)
    }
    function askTwo(withContent) {
        ask(withContent, [ { label: "First", value: 1, primary: true }, { label: "Second", value: "two" } ])
    }
    // A dialog whose content is written in its own file and reads that file's ids.
    component OwnContentDialog: AppDialog {
        id: own
        objectName: "app-dialog"
        title: "Own content"
        property string word: "first"
        actions: [ { label: "Done", value: "done", primary: true } ]
        inlineContent: Rectangle {
            objectName: "own-content"
            implicitHeight: 40
            property string shown: own.word
        }
        onFinished: (value) => { host.done(value); destroy(300) }
    }
    Component { id: ownContent; OwnContentDialog {} }
    function askOwn() {
        const root = Window.window.contentItem
        ownContent.createObject(root, { parent: root }).open()
    }
    function confirm(destructive) {
        AppDialogs.showConfirmDialog(host, "Clear history?", "All results go.", "Clear", "trash-2", destructive)
            .then(done)
    }
}
)";

// Each test gets a fresh engine, window and page. The usual round is reset(), an invokeMethod on
// host, waitOpen(), an action, waitAnswer() and expectGone(). Without expectGone() the next round
// could pick up the old popup while it is still visible; without reset(), waitAnswer() would
// return at once on the previous count.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlm::app::loadBundledFonts();
    // Must precede setData(), since the page's import of Velmora is looked up along this path.
    engine.addImportPath("qrc:/qt/qml");
    window.resize(500, 700);
    window.show();
    QQmlComponent c(&engine);
    c.setData(kHost, QUrl("qrc:/test/DialogHost.qml"));
    host = qobject_cast<QQuickItem*>(c.create());
    ASSERT_NE(host, nullptr) << c.errorString().toStdString();
    // The visual parent gives anchors.fill an item to fill but does not own the page: create()
    // left ownership to the caller, so TearDown() deletes it.
    host->setParentItem(window.contentItem());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    // The text scale is global and one test raises it to 1.5. Resetting it here also covers a test
    // that an ASSERT ended early.
    vlm::app::TextFit::setGlobalPlatformScale(1.0);
    delete host;
  }

  // The open popup (a child of the window's content item, its items live in the overlay).
  QObject* dialog() {
    // A popup that exists but is hidden does not count as open. expectGone() searches without this
    // filter, because it waits for destruction and not just for hiding.
    for (QObject* o : window.contentItem()->children()) {
      if (o->objectName() == "app-dialog" && o->property("visible").toBool()) return o;
    }
    return nullptr;
  }
  // Searches only below the popup's content item, so page items such as the opener are not found.
  // Gives null when no dialog is visible or the name is absent, hence the ASSERT on the result
  // before it is used.
  QQuickItem* find(const char* name) {
    QObject* d = dialog();
    if (!d) return nullptr;
    return qobject_cast<QQuickItem*>(vlm::testing::findNamed(d->property("contentItem").value<QQuickItem*>(), name));
  }
  // Waits until the 280 ms opening has run to its end.
  void waitOpen() {
    // Both conditions matter to the tests that measure geometry or click afterwards: the popup
    // must report itself fully open and its own t must have reached exactly 1. A failed ASSERT
    // leaves only this helper, not the calling test, which then runs on without an open dialog.
    ASSERT_TRUE(vlm::testing::spinUntil(
        [&] {
          QObject* d = dialog();
          return d && d->property("opened").toBool() && d->property("t").toDouble() == 1.0;
        },
        20000))
        << "dialog did not open";
  }
  void waitAnswer() {
    // Accepts more than one answer, so a double answer does not show up as a timeout; tests that
    // care compare the count with 1 themselves.
    ASSERT_TRUE(vlm::testing::spinUntil([&] { return host->property("answers").toInt() > 0; }, 20000)) << "no answer";
  }
  // Closing runs its own 280 ms transition, then the popup is destroyed.
  void expectGone() {
    EXPECT_TRUE(vlm::testing::spinUntil(
        [&] {
          for (QObject* o : window.contentItem()->children())
            if (o->objectName() == "app-dialog") return false;
          return true;
        },
        20000))
        << "dialog still exists after its answer";
  }
  // Clicks the item's centre, given in scene coordinates, which are the window's own. The item
  // must not be null, and it must have stopped moving, or the click may land beside it.
  void tap(QQuickItem* item) {
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
  }
  void reset() {
    host->setProperty("result", "unset");
    host->setProperty("answers", 0);
  }

  // Members are destroyed in reverse order, so the engine outlives the window; the page is already
  // deleted in TearDown().
  QQmlEngine engine;
  QQuickWindow window;
  QQuickItem* host = nullptr;
};

TEST_F(DialogTest, ButtonsInOrderFullWidthEachAnsweringItsValue) {
  struct Case {
    const char* button;
    QVariant value;
  } cases[] = {{"dialog-First", 1}, {"dialog-Second", QString("two")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    reset();
    // Untyped parameters of a QML function are QVariants to the meta-object system, so even a
    // plain bool has to be passed as one for the call to match.
    QMetaObject::invokeMethod(host, "askTwo", Q_ARG(QVariant, false));
    waitOpen();
    QQuickItem* first = find("dialog-First");
    QQuickItem* second = find("dialog-Second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->property("text").toString(), "First");
    const QRectF a = first->mapRectToScene(first->boundingRect());
    const QRectF b = second->mapRectToScene(second->boundingRect());
    EXPECT_LT(a.bottom(), b.top()) << "buttons keep the order of the actions";
    EXPECT_GE(a.height(), 50);
    EXPECT_GE(b.height(), 50);
    // Over the card's width less 24 on each side.
    const double cardWidth = dialog()->property("width").toDouble();
    // In this 500 wide window the card is 400 wide, so each button measures 400 - 48 = 352.
    EXPECT_DOUBLE_EQ(a.width(), cardWidth - 48);
    EXPECT_DOUBLE_EQ(b.width(), cardWidth - 48);
    EXPECT_TRUE(first->property("primary").toBool());
    EXPECT_FALSE(second->property("primary").toBool());

    tap(find(c.button));
    waitAnswer();
    EXPECT_EQ(host->property("result"), c.value);
    EXPECT_EQ(host->property("answers").toInt(), 1);
    expectGone();
  }
}

TEST_F(DialogTest, ClosingGivesTheFocusBackToItsHolderWithTheRingOnlyIfTheKeyboardHadIt) {
  auto* opener = qobject_cast<QQuickItem*>(vlm::testing::findNamed(host, "opener"));
  auto* elsewhere = qobject_cast<QQuickItem*>(vlm::testing::findNamed(host, "elsewhere"));
  ASSERT_TRUE(opener && elsewhere);
  struct Case {
    const char* how;
    bool byKeyboard;
  } cases[] = {{"clicked", false}, {"reached with Tab", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    reset();
    // After the first case the opener holds the focus again. Moving it away makes the opener gain
    // it anew, with this case's own reason, and that reason decides visualFocus.
    elsewhere->forceActiveFocus();
    if (c.byKeyboard) {
      opener->forceActiveFocus(Qt::TabFocusReason);  // as Tab gives it
    } else {
      tap(opener);
    }
    ASSERT_TRUE(opener->hasActiveFocus());
    ASSERT_EQ(opener->property("visualFocus").toBool(), c.byKeyboard);
    // Collection runs until the popup is destroyed, so a QML error raised while the focus is
    // handed back or during destruction is caught too.
    const QStringList messages = vlm::testing::collectMessages([&] {
      QMetaObject::invokeMethod(host, "askTwo", Q_ARG(QVariant, false));
      waitOpen();
      QTest::keyClick(&window, Qt::Key_Escape);
      waitAnswer();
      expectGone();
    });
    // Matches script errors such as TypeError or ReferenceError by their name; other messages do
    // not fail the test.
    EXPECT_TRUE(messages.filter("Error").isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(opener->hasActiveFocus()) << "the focus is back where it was";
    EXPECT_EQ(opener->property("visualFocus").toBool(), c.byKeyboard) << "the ring comes back only for the keyboard";
  }
}

// At 500 the card is capped at 400 and starts at x = 50. At 380 the cap no longer applies: 380 -
// 48 = 332, starting at x = 24. The tolerance of 1 leaves room for rounding to whole pixels.
TEST_F(DialogTest, CardIsCentredAndAtMost400Wide) {
  struct Case {
    int width;
    double cardWidth;
  } cases[] = {{500, 400}, {380, 332}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    reset();
    window.resize(c.width, 700);
    QMetaObject::invokeMethod(host, "askTwo", Q_ARG(QVariant, false));
    waitOpen();
    QObject* d = dialog();
    const double w = d->property("width").toDouble();
    EXPECT_DOUBLE_EQ(w, c.cardWidth);
    EXPECT_NEAR(d->property("x").toDouble(), (c.width - w) / 2, 1.0);
    const double h = d->property("height").toDouble();
    EXPECT_NEAR(d->property("y").toDouble(), (700 - h) / 2, 1.0);
    QTest::keyClick(&window, Qt::Key_Escape);
    waitAnswer();
    expectGone();
  }
}

TEST_F(DialogTest, ConfirmationAnswersTrueOrFalseAndDismissalIsFalse) {
  enum class How { Confirm, Cancel, TapOutside, Escape };
  struct Case {
    const char* name;
    How how;
    bool expected;
  } cases[] = {{"confirm", How::Confirm, true},
               {"cancel", How::Cancel, false},
               {"tap on the backdrop", How::TapOutside, false},
               {"escape", How::Escape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    QMetaObject::invokeMethod(host, "confirm", Q_ARG(QVariant, false));
    waitOpen();
    QQuickItem* ok = find("dialog-Clear");
    QQuickItem* cancel = find("dialog-Cancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_LT(ok->mapToScene({0, 0}).y(), cancel->mapToScene({0, 0}).y()) << "confirm comes first";
    EXPECT_TRUE(ok->property("primary").toBool());
    EXPECT_FALSE(cancel->property("primary").toBool());
    switch (c.how) {
      case How::Confirm:
        tap(ok);
        break;
      case How::Cancel:
        tap(cancel);
        break;
      case How::TapOutside:
        // The centred card starts at x = 50 in a 500 wide window, so (6, 6) falls on the backdrop.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        break;
      case How::Escape:
        QTest::keyClick(&window, Qt::Key_Escape);
        break;
    }
    waitAnswer();
    EXPECT_EQ(host->property("result"), QVariant(c.expected));
    expectGone();
    // Counted only once the dialog is gone, so a second answer sent during the closing would be
    // seen.
    EXPECT_EQ(host->property("answers").toInt(), 1) << "answered once";
  }
}

TEST_F(DialogTest, TapOnTheCardItselfDoesNotDismiss) {
  QMetaObject::invokeMethod(host, "confirm", Q_ARG(QVariant, false));
  waitOpen();
  QQuickItem* title = find("dialog-title");
  ASSERT_NE(title, nullptr);
  tap(title);
  // Longer than the 280 ms closing, so a dismissal wrongly started by the tap would have had time
  // to run before the checks.
  QTest::qWait(350);
  EXPECT_EQ(host->property("answers").toInt(), 0);
  EXPECT_NE(dialog(), nullptr);
  tap(find("dialog-Cancel"));
  waitAnswer();
}

TEST_F(DialogTest, DismissingAnAppDialogAnswersNullEvenWithoutActions) {
  struct Case {
    const char* name;
    bool noActions;
  } cases[] = {{"two actions", false}, {"no actions", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    if (c.noActions) {
      // The empty list is wrapped so that the script receives an array without entries, not a
      // missing argument.
      QMetaObject::invokeMethod(host, "ask", Q_ARG(QVariant, false),
                                Q_ARG(QVariant, QVariant::fromValue(QVariantList{})));
    } else {
      QMetaObject::invokeMethod(host, "askTwo", Q_ARG(QVariant, false));
    }
    waitOpen();
    EXPECT_EQ(find("dialog-First") != nullptr, !c.noActions);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    waitAnswer();
    const QVariant r = host->property("result");
    // A script's null or undefined can reach C++ as a null or an invalid variant, so both pass;
    // the initial "unset" would not.
    EXPECT_TRUE(!r.isValid() || r.isNull()) << r.toString().toStdString();
    expectGone();
  }
}

TEST_F(DialogTest, DestructiveConfirmationTintsInErrorAndKeepsCancelPlain) {
  QMetaObject::invokeMethod(host, "confirm", Q_ARG(QVariant, true));
  waitOpen();
  QObject* d = dialog();
  ASSERT_NE(d, nullptr);
  QQuickItem* ok = find("dialog-Clear");
  QQuickItem* cancel = find("dialog-Cancel");
  ASSERT_TRUE(ok && cancel);
  EXPECT_TRUE(ok->property("danger").toBool());
  EXPECT_FALSE(cancel->property("danger").toBool());
  EXPECT_FALSE(cancel->property("primary").toBool());
  // The error colour is read from the button instead of being written here, so the test checks
  // that button, tint and icon circle agree, whatever the theme's value is.
  const QColor error = ok->property("background").value<QQuickItem*>()->property("color").value<QColor>();
  EXPECT_EQ(d->property("tint").value<QColor>(), error);
  EXPECT_EQ(cancel->property("background").value<QQuickItem*>()->property("color").value<QColor>().alpha(), 0)
      << "Cancel stays a text button";
  // The circle takes the error tint at 12 %.
  QQuickItem* icon = find("dialog-icon");
  ASSERT_NE(icon, nullptr);
  const QColor fill = icon->property("color").value<QColor>();
  // rgb() leaves alpha out, so the colour can be compared exactly and the opacity separately.
  EXPECT_EQ(fill.rgb(), error.rgb());
  EXPECT_NEAR(fill.alphaF(), 0.12, 0.01);
  QTest::keyClick(&window, Qt::Key_Escape);
  waitAnswer();
}

// The heights bracket the point where the circle disappears. At normal text size without content
// it shows at 340 (308 of room) and not at 320 (288); with content the change lies between 460 and
// 440. Text at 1.5 needs more: between 500 and 440 without content, between 700 and 600 with it.
TEST_F(DialogTest, IconCircleShowsOnlyWhereThereIsRoom) {
  // The card's room is the window height less 16 above and below.
  struct Case {
    int height;
    double textScale;
    bool content;
    bool icon;
  } cases[] = {
      {700, 1.0, false, true}, {700, 1.0, true, true},   {340, 1.0, false, true}, {320, 1.0, false, false},
      {460, 1.0, true, true},  {440, 1.0, true, false},  {700, 1.5, true, true},  {600, 1.5, true, false},
      {500, 1.5, false, true}, {440, 1.5, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.height << " high, text x" << c.textScale
                                      << (c.content ? ", with content" : ""));
    reset();
    // Set before the dialog is created, so its first layout already uses this scale.
    vlm::app::TextFit::setGlobalPlatformScale(c.textScale);
    window.resize(500, c.height);
    QMetaObject::invokeMethod(host, "askTwo", Q_ARG(QVariant, c.content));
    waitOpen();
    QQuickItem* icon = find("dialog-icon");
    // The circle stays in the item tree when there is no room, so it must be found in every case
    // and only its visibility differs.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->isVisible(), c.icon);
    if (c.icon) {
      EXPECT_EQ(icon->width(), 64);
      EXPECT_EQ(icon->height(), 64);
    }
    // Whatever the room, the buttons stay whole inside the card.
    QQuickItem* second = find("dialog-Second");
    ASSERT_NE(second, nullptr);
    const QRectF b = second->mapRectToScene(second->boundingRect());
    EXPECT_GE(b.height(), 50);
    EXPECT_LE(b.bottom(), c.height);
    QTest::keyClick(&window, Qt::Key_Escape);
    waitAnswer();
    expectGone();
  }
}

// The same 460 and 440 as for content passed through AppDialogs give the same result here,
// although this content is 40 high and that one 10.
TEST_F(DialogTest, ContentWrittenInTheDialogsFileFillsTheCardAndCountsAsContent) {
  struct Case {
    int height;
    bool icon;  // the room asked of a dialog with content
  } cases[] = {{460, true}, {440, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    reset();
    window.resize(500, c.height);
    QMetaObject::invokeMethod(host, "askOwn");
    waitOpen();
    QQuickItem* own = find("own-content");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->property("shown").toString(), "first") << "it reads its file's ids";
    // Changing the property on the open dialog shows that the content holds a live binding and not
    // a copy made at creation. The binding updates at once, so no wait is needed.
    dialog()->setProperty("word", "second");
    EXPECT_EQ(own->property("shown").toString(), "second");
    EXPECT_EQ(own->width(), dialog()->property("width").toDouble() - 48) << "as wide as the card's text";
    // The content states only an implicit height; the card adopts it and supplies the width, 400 -
    // 48 = 352.
    EXPECT_EQ(own->height(), 40);
    EXPECT_TRUE(own->isVisible());
    // Between the title and the buttons.
    const QRectF body = own->mapRectToScene(own->boundingRect());
    const QRectF title = find("dialog-title")->mapRectToScene(find("dialog-title")->boundingRect());
    const QRectF done = find("dialog-Done")->mapRectToScene(find("dialog-Done")->boundingRect());
    EXPECT_GE(body.top(), title.bottom());
    EXPECT_LE(body.bottom(), done.top());
    EXPECT_EQ(find("dialog-icon")->isVisible(), c.icon);
    tap(find("dialog-Done"));
    waitAnswer();
    EXPECT_EQ(host->property("result").toString(), "done");
    expectGone();
  }
}

}  // namespace
