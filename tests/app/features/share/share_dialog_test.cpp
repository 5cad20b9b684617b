// The share dialog opened as the pages open it (AppDialogs.showShareResult / showShareUsage),
// driven by its element keys against a meter whose host is scripted: what each action hands
// on, when the dialog closes and which message it leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <limits>
#include <map>
#include <functional>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPainter>
#include <QTest>

#include "app.h"
#include "app_fonts.h"
#include "build_config.h"
#include "core/app_log.h"
#include "features/share/share_image.h"
#include "features/share/share_preview.h"
#include "meter_rig.h"
#include "widgets/text_fit.h"
#include "widgets/toast.h"
#include "../../core/shell_support.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::findNamed;
using vlm::testing::runUntil;

namespace {

// Stands in for a page. The functions pass the host itself as the dialog's parent, and the counter
// goes up when the returned promise is fulfilled, which is how the tests learn that a dialog is
// done.
const char* kHost = R"(
import QtQuick
import Velmora
Item {
    id: host
    anchors.fill: parent
    property var result
    property var buckets
    property int closed: 0
    function shareResult(unit) { AppDialogs.showShareResult(host, result, unit).then(function() { host.closed++ }) }
    function shareUsage(filter, byMonth, split, title) {
        AppDialogs.showShareUsage(host, buckets, filter, byMonth, split, title).then(function() { host.closed++ })
    }
}
)";

std::string str(const EncodableValue* v) { return v && v->is<std::string>() ? *v->get<std::string>() : "<none>"; }

// Copies the bytes, so the result stays valid after the recorded call is gone. A missing or
// differently typed value gives an empty array, which the size check of the copy test would catch.
QByteArray bytesOf(const EncodableValue* v) {
  if (!v || !v->is<ByteList>()) return {};
  const ByteList& b = *v->get<ByteList>();
  return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

class ShareDialogTest : public ::testing::Test {
 protected:
  // The meter has to be provided before the component is created, so that the QML finds it from
  // the start. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    loadBundledFonts();
    // The toast is shared by the process; one left by an earlier test would upset the checks that
    // nothing is showing.
    Toasts::instance().hide();
    rig.make();
    MeterChannel::provide(&engine, rig.meter.get());
    engine.addImportPath("qrc:/qt/qml");
    window.resize(1120, 760);
    window.show();
    QQmlComponent c(&engine);
    c.setData(kHost, QUrl("qrc:/test/ShareHost.qml"));
    host = qobject_cast<QQuickItem*>(c.create());
    ASSERT_NE(host, nullptr) << c.errorString().toStdString();
    // create() gives the item no visual parent. Its anchors fill the window only once it has been
    // placed in the window's content item.
    host->setParentItem(window.contentItem());
    host->setProperty(
        "result", QVariant::fromValue(SpeedTestResult(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), 94.27, 18.4, 12.6, 3.2,
                                                      "wifi", QString("LHR"), std::nullopt, 1000)));
    // Real mouse clicks are sent later, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    // The host goes while the engine that made it and the window that shows it still exist; both
    // are members and are destroyed later.
    delete host;
    Toasts::instance().hide();
    TextFit::setGlobalPlatformScale(1.0);
  }

  // Looked up afresh on each call, because every opening may bring a new object. An object that is
  // still a child but no longer visible does not count as open, so null means that no dialog is
  // showing.
  QObject* dialog() {
    for (QObject* o : window.contentItem()->children())
      if (o->objectName() == "share-dialog" && o->property("visible").toBool()) return o;
    return nullptr;
  }
  // The image object is reached through the open dialog, so this is null once the dialog has
  // closed. Whatever a test needs from it must be copied before an action that closes the dialog.
  ShareImage* share() {
    QObject* d = dialog();
    return d ? d->property("share").value<ShareImage*>() : nullptr;
  }
  QQuickItem* find(const char* name) {
    QObject* d = dialog();
    return d ? qobject_cast<QQuickItem*>(findNamed(d->property("contentItem").value<QQuickItem*>(), name)) : nullptr;
  }
  void openResult() {
    // The QML function takes its arguments as QVariant, and the call fails if a plain int is
    // passed. Waiting for "opened", not just for visibility, lets the opening animation end, so
    // that later clicks hit buttons that have stopped moving.
    QMetaObject::invokeMethod(host, "shareResult", Q_ARG(QVariant, 0));
    ASSERT_TRUE(runUntil([&] { return dialog() && dialog()->property("opened").toBool(); })) << "dialog did not open";
  }
  void tap(const char* name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name;
    // The click goes through the window at the button's centre, so a button that is covered or
    // disabled does not react, just as for a user.
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
  }
  // Taps an action button and waits for its action to end: the dialog went away or is idle.
  void act(const char* name) {
    tap(name);
    // There are two waits because the dialog is idle before the action starts as well as after it:
    // waiting for idle alone could succeed at once. A dialog that has already closed counts as
    // both started and ended.
    ASSERT_TRUE(runUntil(
        [&] { return host->property("closed").toInt() > 0 || (share() && !share()->busy().isEmpty()); }, 20000))
        << name << " did not start";
    ASSERT_TRUE(
        runUntil([&] { return host->property("closed").toInt() > 0 || (share() && share()->busy().isEmpty()); }, 20000))
        << name << " did not end";
    vlm::testing::spin();
  }
  // Closes the open dialog and waits until its promise has settled.
  void closeDialog() {
    // A dialog must be open when this is called.
    QMetaObject::invokeMethod(dialog(), "close");
    ASSERT_TRUE(runUntil([&] { return !dialog() && host->property("closed").toInt() > 0; }));
    // The count starts again from 0, since act() takes any higher number to mean that the current
    // dialog has closed.
    host->setProperty("closed", 0);
  }
  bool closedOnce() {
    // Exactly 1 is required, so a promise that had already been fulfilled twice would not pass;
    // nor would a dialog that is still visible.
    return runUntil([&] { return host->property("closed").toInt() == 1; }, 20000) && !dialog();
  }
  // The log belongs to the process and keeps lines from earlier steps, so callers compare the
  // count before and after an action instead of expecting a fixed number.
  int warnings(const QString& text) {
    int n = 0;
    for (const QString& l : AppLog::instance().lines()) n += l.contains(text) && l.contains(" W ");
    return n;
  }

  // Members are destroyed in reverse order: the window first, then the engine, then the rig. The
  // engine holds a pointer to the rig's meter, so the rig must stay declared before it.
  vlm::testing::MeterRig rig;
  QQmlEngine engine;
  QQuickWindow window;
  QQuickItem* host = nullptr;
};

TEST_F(ShareDialogTest, SharingHandsOnTheVeryImageOfThePreviewAndCloses) {
  rig.host.answer("shareImage", true);
  openResult();
  auto* preview = qobject_cast<SharePreview*>(find("share-preview"));
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->source(), share());
  EXPECT_EQ(share()->title(), "Share your result");
  // The time is written with a dot because a colon is not allowed in Windows file names.
  EXPECT_EQ(share()->fileStem(), "Speed test 3 Mar 2026 09.05");
  // Taken before the action, since the image object can no longer be reached after the dialog
  // closes. Both pictures are brought to one pixel format so that they can be compared.
  const QImage shown = share()->image().convertToFormat(QImage::Format_ARGB32);

  act("share-image");
  EXPECT_TRUE(closedOnce());
  ASSERT_EQ(rig.host.count("shareImage"), 1u);
  const auto* call = rig.host.last("shareImage");
  const QString file = rig.shareDir() + "/Speed test 3 Mar 2026 09.05.png";
  EXPECT_EQ(str(findKey(call->args, "path")), file.toStdString());
  EXPECT_EQ(str(findKey(call->args, "text")), std::string("Test yours: ") + vlm::build::kSiteUrl);
  EXPECT_EQ(str(findKey(call->args, "title")), "Share your result");
  QImage sent(file);
  ASSERT_EQ(sent.size(), QSize(1080, 1350)) << "full size, whatever the preview's size";
  EXPECT_EQ(sent.convertToFormat(QImage::Format_ARGB32), shown) << "the shared picture is the preview's";
  // The preview rounds its corners when painting, but the file must keep the corner pixel opaque.
  EXPECT_EQ(QColor(sent.pixel(0, 0)).alpha(), 255) << "square corners";
  EXPECT_FALSE(Toasts::instance().showing());
}

TEST_F(ShareDialogTest, EachFailureKeepsTheDialogOpenWithItsMessage) {
  // Only the failed write is expected to log a warning. Cancelling the save is the user's choice
  // and leaves no message at all, while a refusal by the host shows a message without a warning.
  struct Case {
    const char* name;
    const char* button;
    std::function<void(vlm::testing::FakeHost&, const QString& dir)> script;
    QString message;  // empty: none
    bool warned;
  } cases[] = {
      {"share sheet not shown", "share-image",
       [](vlm::testing::FakeHost& h, const QString&) { h.answer("shareImage", false); },
       "Couldn't open sharing, please try again", false},
      {"copy refused", "copy-image", [](vlm::testing::FakeHost& h, const QString&) { h.answer("copyImage", false); },
       "Couldn't copy the image, please try again", false},
      {"save cancelled", "save-image",
       [](vlm::testing::FakeHost& h, const QString&) { h.answer("pickSavePath", EncodableValue()); }, "", false},
      {"save into a missing folder", "save-image",
       [](vlm::testing::FakeHost& h, const QString& dir) {
         h.answer("pickSavePath", (dir + "/no/such/folder/card.png").toStdString());
       },
       "Couldn't save the image, please try again", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Toasts::instance().hide();
    // Each row scripts its own answer before the dialog opens. The rows share one host, so the
    // order of these steps matters.
    c.script(rig.host, rig.dir.path());
    const int warnedBefore = warnings("Share image:");
    openResult();
    act(c.button);
    // An ASSERT, because the lines below use share() and find() without checking for null.
    ASSERT_TRUE(dialog() != nullptr) << "the dialog stays open for another try";
    EXPECT_EQ(share()->busy(), "");
    // The buttons must work again after a failure, or the user could not try a second time.
    EXPECT_TRUE(find("save-image")->isEnabled());
    EXPECT_EQ(Toasts::instance().showing(), !c.message.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(Toasts::instance().text(), c.message);
    }
    EXPECT_EQ(warnings("Share image:") - warnedBefore, c.warned ? 1 : 0);
    closeDialog();
  }
}

TEST_F(ShareDialogTest, CopyHandsOnStraightPixelsAndThePngThenSaysSo) {
  rig.host.answer("copyImage", true);
  openResult();
  // Straight alpha, not premultiplied, is the layout the host is expected to receive. The copy is
  // made before the action closes the dialog.
  const QImage shown = share()->image().convertToFormat(QImage::Format_RGBA8888);
  act("copy-image");
  EXPECT_TRUE(closedOnce());
  const auto* call = rig.host.last("copyImage");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(*findKey(call->args, "width"), EncodableValue(1080));
  EXPECT_EQ(*findKey(call->args, "height"), EncodableValue(1350));
  const QByteArray rgba = bytesOf(findKey(call->args, "rgba"));
  ASSERT_EQ(rgba.size(), 1080 * 1350 * 4);
  // Rows of 1080 * 4 bytes are already a multiple of four, so the image has no padding and can be
  // compared as one block of 5,832,000 bytes.
  EXPECT_EQ(rgba, QByteArray(reinterpret_cast<const char*>(shown.constBits()), rgba.size()));
  QImage fromPng;
  // The same call also carries the picture as a PNG; decoding it must give back identical pixels.
  ASSERT_TRUE(fromPng.loadFromData(bytesOf(findKey(call->args, "png")), "PNG"));
  EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGBA8888), shown);
  EXPECT_EQ(Toasts::instance().text(), "Image copied");
  EXPECT_TRUE(Toasts::instance().showing());
}

TEST_F(ShareDialogTest, SavingToAChosenPathWritesItClosesAndSaysWhere) {
  const QString path = rig.dir.filePath("Speed card.png");
  rig.host.answer("pickSavePath", path.toStdString());
  openResult();
  act("save-image");
  EXPECT_TRUE(closedOnce());
  // The save dialog is offered the same file name that sharing uses, including the extension.
  EXPECT_EQ(str(findKey(rig.host.last("pickSavePath")->args, "name")), "Speed test 3 Mar 2026 09.05.png");
  EXPECT_EQ(QImage(path).size(), QSize(1080, 1350));
  EXPECT_EQ(Toasts::instance().text(), "Saved to " + path);
  EXPECT_GT(Toasts::instance().remainingMs(), 0);
}

TEST_F(ShareDialogTest, WhileCopyRunsOnlyCloseWorksAndALateAnswerShowsNothing) {
  // The host keeps this call unanswered, so the dialog stays busy for as long as the test needs.
  rig.host.hold("copyImage");
  openResult();
  tap("copy-image");
  // The call is made some time after the click. Waiting until the host holds it makes sure that
  // the later release has something to answer.
  ASSERT_TRUE(runUntil([&] { return rig.host.heldCount("copyImage") == 1; }, 8000));
  EXPECT_EQ(share()->busy(), "copy");
  for (const char* b : {"save-image", "copy-image", "share-image"}) EXPECT_FALSE(find(b)->isEnabled()) << b;
  EXPECT_TRUE(find("share-close")->isEnabled());
  const auto spinning = [&](const char* button) {
    // A button without a spinner counts as not spinning, so the check that the copy button spins
    // also proves that its spinner exists.
    QObject* s = findNamed(find(button), "spinner");
    return s && s->property("visible").toBool();
  };
  EXPECT_TRUE(spinning("copy-image"));
  EXPECT_FALSE(spinning("save-image"));
  EXPECT_FALSE(spinning("share-image"));

  // A second action while one runs is ignored.
  share()->start("save");
  EXPECT_EQ(rig.host.count("pickSavePath"), 0u);

  tap("share-close");
  EXPECT_TRUE(closedOnce());
  // The answer arrives when the dialog is already gone. The short wait gives it time to be
  // delivered; without it, the check below could pass before anything had happened.
  rig.host.release("copyImage", true);
  vlm::testing::spin(50);
  EXPECT_FALSE(Toasts::instance().showing()) << "nothing is shown after the dialog closed";
}

TEST_F(ShareDialogTest, UsageDialogNamesItsFileAfterThePeriod) {
  rig.host.answer("shareImage", true);
  UsageBuckets buckets;
  for (int i = 0; i < 3; ++i) {
    UsageBucket b;
    b.start = QDate(2026, 3, 1 + i);
    b.wifiRx = 1000 * (i + 1);
    buckets.push_back(b);
  }
  host->setProperty("buckets", QVariant::fromValue(buckets));
  // The order here is filter, byMonth, split, title, whereas the UsageCard constructor takes split
  // before byMonth. The false and true are therefore reversed in the expected card below.
  QMetaObject::invokeMethod(host, "shareUsage", Q_ARG(QVariant, int(NetFilter::All)), Q_ARG(QVariant, false),
                            Q_ARG(QVariant, true), Q_ARG(QVariant, "March 2026"));
  ASSERT_TRUE(runUntil([&] { return dialog() && dialog()->property("opened").toBool(); }));
  EXPECT_EQ(share()->title(), "Share your data usage");
  EXPECT_EQ(share()->shareText(), QString("Track yours: ") + vlm::build::kSiteUrl);
  const QImage expected = UsageCard("March 2026", buckets, NetFilter::All, true, false).render();
  EXPECT_EQ(share()->image(), expected) << "the card of the page's buckets";
  act("share-image");
  EXPECT_TRUE(closedOnce());
  EXPECT_TRUE(QFile::exists(rig.shareDir() + "/Data usage March 2026.png"));
}

// How far apart two images of one size are: the sum of their channel differences.
double distance(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
  const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
  // Pictures of different sizes are infinitely far apart, so a wrong size can never look like the
  // nearest match.
  if (x.size() != y.size()) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    // Each pixel has four bytes in this format, so the loop covers width * 4 values in a row,
    // alpha included.
    for (int i = 0; i < x.width() * 4; ++i) sum += std::abs(int(p[i]) - int(q[i]));
  }
  return sum;
}

// The page hands over the filter it shows; the card draws that one. (Compared by nearness:
// text drawn after other tests in the same process can differ from a fresh drawing by a few
// edge pixels.)
TEST_F(ShareDialogTest, UsageCardDrawsTheFilterThePageShows) {
  UsageBuckets buckets;
  for (int i = 0; i < 3; ++i) {
    UsageBucket b;
    b.start = QDate(2026, 3, 1 + i);
    b.wifiRx = 1000 * (i + 1);
    // Mobile falls from 15000 to 5000 while Wi-Fi rises from 1000 to 3000. The bars thus slope in
    // opposite directions and the totals differ, which keeps the three candidate cards well apart.
    b.mobileRx = 5000 * (3 - i);
    buckets.push_back(b);
  }
  host->setProperty("buckets", QVariant::fromValue(buckets));
  QMetaObject::invokeMethod(host, "shareUsage", Q_ARG(QVariant, int(NetFilter::Mobile)), Q_ARG(QVariant, false),
                            Q_ARG(QVariant, true), Q_ARG(QVariant, "March 2026"));
  ASSERT_TRUE(runUntil([&] { return dialog() && dialog()->property("opened").toBool(); }));
  std::map<NetFilter, double> apart;
  // The dialog's picture is measured against a card for each filter, and the page's own filter
  // must come out nearest; no fixed limit is needed.
  for (NetFilter f : {NetFilter::All, NetFilter::Mobile, NetFilter::Wifi})
    apart[f] = distance(share()->image(), UsageCard("March 2026", buckets, f, true, false).render());
  EXPECT_LT(apart[NetFilter::Mobile], apart[NetFilter::All]) << "the card of all traffic, not of the page's filter";
  EXPECT_LT(apart[NetFilter::Mobile], apart[NetFilter::Wifi]) << "the card of Wi-Fi, not of the page's filter";
}

TEST_F(ShareDialogTest, ThePreviewShrinksWithTheWindow) {
  struct Case {
    // The heights are upper limits, not exact sizes: at most 450 in a tall window, and 200 when
    // the window is just 400 high.
    int width, height;
    double maxPreviewHeight;
  } cases[] = {{1120, 760, 450}, {420, 760, 450}, {800, 400, 200}, {1120, 1000, 450}, {360, 500, 280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Resized while no dialog is open, and the events are handled before the next one opens, so
    // that each dialog is laid out for the new size from the start.
    window.resize(c.width, c.height);
    vlm::testing::spin();
    openResult();
    QQuickItem* preview = find("share-preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_LE(preview->height(), c.maxPreviewHeight + 0.01);
    // Shrinking must keep the card's proportions of 0.8: a preview 200 high is 160 wide.
    EXPECT_NEAR(preview->width() / preview->height(), 360.0 / 450.0, 1e-6);
    const QPointF topLeft = preview->mapToItem(window.contentItem(), QPointF(0, 0));
    EXPECT_GE(topLeft.x(), 20) << "inside the window's margin";
    EXPECT_LE(topLeft.x() + preview->width(), c.width - 20);
    closeDialog();
  }
}

// The pixel size of the first text inside a named element of the dialog (0 when absent).
int textSizeIn(QQuickItem* element) {
  if (!element) return 0;
  // The texts inside are searched first, which suits a button; the element itself is tried last,
  // which suits a title that is a text on its own. A result of 0 makes the caller's check fail.
  for (QQuickItem* i : element->findChildren<QQuickItem*>())
    if (i->inherits("QQuickText")) return i->property("font").value<QFont>().pixelSize();
  return element->inherits("QQuickText") ? element->property("font").value<QFont>().pixelSize() : 0;
}

// The dialog's title and buttons are drawn at the system's text size, opened at 1.5 and when
// it changes while open.
TEST_F(ShareDialogTest, TheDialogsTextsFollowTheSystemTextSize) {
  const char* texts[] = {"share-title", "save-image", "share-close", "share-image"};
  // The sizes at scale 1.0 are measured instead of written down, so a change of design does not
  // break the test.
  std::map<std::string, int> normal;
  openResult();
  for (const char* name : texts) {
    normal[name] = textSizeIn(find(name));
    ASSERT_GT(normal[name], 0) << name;
  }
  // For example, 15 pixels become 22.5, and either 22 or 23 is accepted.
  auto expectLarger = [&](const char* when) {
    for (const char* name : texts) {
      // 1.5 times, give or take the rounding of each size to whole pixels.
      EXPECT_NEAR(textSizeIn(find(name)), normal[name] * 1.5, 1.0) << name << " " << when;
    }
  };
  TextFit::setGlobalPlatformScale(1.5);
  vlm::testing::spin();
  expectLarger("after a change");
  // The second dialog is created with the larger scale already set, which tests the starting value
  // and not just the reaction to a change.
  closeDialog();

  openResult();
  expectLarger("opened at 1.5");
  TextFit::setGlobalPlatformScale(1.0);
  vlm::testing::spin();
  // Going back must give exactly the first sizes, with no tolerance, so repeated changes cannot
  // add up rounding errors.
  for (const char* name : texts) EXPECT_EQ(textSizeIn(find(name)), normal[name]) << name << " back at 1.0";
  closeDialog();
}

// In a narrow window at a large text size the actions go on two lines, each button whole
// inside the dialog.
TEST_F(ShareDialogTest, AtALargeTextSizeInANarrowWindowEveryActionStaysInsideTheDialog) {
  // The scale and the width are both set before opening, so the first layout already has to wrap.
  TextFit::setGlobalPlatformScale(1.5);
  window.resize(420, 760);
  vlm::testing::spin();
  openResult();
  QQuickItem* actions = find("share-actions");
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->property("wrapped").toBool());
  auto* content = dialog()->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(content, nullptr);
  for (const char* name : {"save-image", "copy-image", "share-close", "share-image"}) {
    QQuickItem* button = find(name);
    ASSERT_NE(button, nullptr) << name;
    // The button's box is converted to the coordinates of the dialog's content, since its own
    // position is relative to the row it sits in.
    const QRectF box = button->mapRectToItem(content, QRectF(0, 0, button->width(), button->height()));
    EXPECT_GE(box.left(), 0) << name;
    EXPECT_LE(box.right(), content->width() + 0.5) << name;
    // A button narrower than its implicit width would cut its label. This check is needed as well
    // as the edges, because squeezed buttons could still lie inside the dialog.
    EXPECT_GE(button->width() + 0.5, button->implicitWidth()) << name << " is cut";
  }
  closeDialog();
}

}  // namespace

namespace {

// The preview paints the shared 3x image once, scaled to the item: not a third of it tiled.
TEST(SharePreviewTest, PaintsTheWholeCardScaledToTheItem) {
  loadBundledFonts();
  ShareImage share;
  share.setCard(ResultCard(SpeedTestResult(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), 94.27, 18.4, 12.6, 3.2, "wifi",
                                           std::nullopt, std::nullopt, 1000),
                           TestUnit::Mbps, true),
                ShareTexts::forResult({}));
  SharePreview preview;
  // The preview gets a pointer, and the image is declared first, so it outlives the preview.
  preview.setSource(&share);
  preview.setSize(QSizeF(180, 300));  // taller than the card's proportions: centred vertically
  // A width of 180 gives a height of 180 * 450 / 360 = 225. The 75 left over of the 300 is halved,
  // so the card starts at 37.5.
  const QRectF r = preview.cardRect();
  EXPECT_DOUBLE_EQ(r.width(), 180);
  EXPECT_DOUBLE_EQ(r.height(), 225);
  EXPECT_DOUBLE_EQ(r.top(), 37.5);

  // This size has the card's own proportions, so the card fills the item and its pixels line up
  // with the scaled picture below.
  preview.setSize(QSizeF(180, 225));
  QImage painted(180, 225, QImage::Format_ARGB32_Premultiplied);
  // Starts transparent, so the alpha checked at the end comes from the painting alone.
  painted.fill(Qt::transparent);
  QPainter p(&painted);
  preview.paint(&p);
  p.end();
  const QImage expected = share.image().scaled(180, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Mean difference over the card inside its rounded corners.
  double diff = 0;
  int n = 0;
  // Leaves out a border of 12 pixels, where the rounded corners differ from the square picture on
  // purpose.
  for (int y = 12; y < 213; ++y)
    for (int x = 12; x < 168; ++x) {
      const QRgb got = painted.pixel(x, y), want = expected.pixel(x, y);
      // The three colour differences are added, so the limit of 3 below means about 1 per channel
      // on average. Painting a part of the picture at full size would go far beyond that.
      diff +=
          std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) + std::abs(qBlue(got) - qBlue(want));
      ++n;
    }
  EXPECT_LT(diff / n, 3.0) << "the preview is the card, scaled";
  EXPECT_EQ(qAlpha(painted.pixel(0, 0)), 0) << "the corner is rounded off";
  EXPECT_EQ(qAlpha(painted.pixel(90, 112)), 255);
}

}  // namespace
