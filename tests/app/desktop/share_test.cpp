// Sharing a text: share sheet first, clipboard and a short message when it is not shown.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "build_config.h"
#include "desktop/share.h"
#include "coro_test.h"
#include "widgets/toast.h"

using namespace vlm::app;

namespace {

// Stands in for the three hooks of shareOrCopy() and records what each was given. The hooks keep a
// pointer to the recorder, so it must outlive the run that uses them.
struct Recorder {
  std::optional<bool> answer = true;  // nullopt: the host answers nothing (counts as no)
  // Runs after the share is recorded and before it is answered, which lets a test change the scene
  // while shareOrCopy() is still waiting.
  std::function<void()> beforeAnswer;
  QStringList shared;
  std::vector<std::optional<QRectF>> anchors;
  QStringList copied;
  QStringList messages;

  ShareHooks hooks() {
    ShareHooks h;
    // Captures of a coroutine lambda live in the lambda object, not in the coroutine, so the hooks
    // must exist until the task ends. The parameters are taken by value and are therefore copied
    // into the coroutine.
    h.shareText = [this](QString text, std::optional<QRectF> anchor) -> QCoro::Task<bool> {
      shared << text;
      anchors.push_back(anchor);
      if (beforeAnswer) beforeAnswer();
      co_return answer.value_or(false);
    };
    h.copyText = [this](QString text) -> QCoro::Task<> {
      copied << text;
      // This statement makes the lambda a coroutine; without it the body would end without
      // returning a task.
      co_return;
    };
    h.showMessage = [this](QString m) { messages << m; };
    return h;
  }
};

class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    // The constructor sets both the visual and the QObject parent, so the window's content item
    // owns the element and deletes it.
    item = new QQuickItem(window.contentItem());
    item->setPosition(QPointF(30, 40));
    item->setSize(QSizeF(120, 36));
  }
  QQuickWindow window;
  QQuickItem* item = nullptr;
};

TEST_F(ShareTest, ShareTextEndsWithTheSiteAddress) {
  EXPECT_TRUE(kShareText.startsWith("I use Velmora to see my internet speed live in the system tray"));
  EXPECT_TRUE(kShareText.endsWith(QString("Get it here: ") + vlm::build::kSiteUrl));
}

TEST_F(ShareTest, AWorkingShareSheetLeavesClipboardAndMessagesAlone) {
  Recorder r;
  vlm::testing::run(shareOrCopy(item, "hello", r.hooks()));
  EXPECT_EQ(r.shared, QStringList{"hello"});
  // Stops the test here if there is no anchor, since the next line dereferences it.
  ASSERT_TRUE(r.anchors[0].has_value());
  EXPECT_EQ(*r.anchors[0], QRectF(30, 40, 120, 36)) << "anchored on the element, in window coordinates";
  EXPECT_TRUE(r.copied.isEmpty());
  EXPECT_TRUE(r.messages.isEmpty());
}

TEST_F(ShareTest, AnythingButYesCopiesAndSaysSo) {
  for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
    Recorder r;
    r.answer = answer;
    vlm::testing::run(shareOrCopy(item, "text to share", r.hooks()));
    EXPECT_EQ(r.copied, QStringList{"text to share"});
    EXPECT_EQ(r.messages, QStringList{"Link copied, paste it anywhere"});
  }
}

TEST_F(ShareTest, NothingMoreHappensWhenTheElementLeftTheScreen) {
  Recorder r;
  // A refused share would normally go on to copy the text, so the empty lists show that the
  // element is looked at again after the answer.
  r.answer = false;
  r.beforeAnswer = [this] { item->setParentItem(nullptr); };
  vlm::testing::run(shareOrCopy(item, "x", r.hooks()));
  EXPECT_TRUE(r.copied.isEmpty());
  EXPECT_TRUE(r.messages.isEmpty());
  // setParentItem(nullptr) cleared the visual parent only. Deleting a child early also takes it
  // off its QObject parent's list, so the window does not delete it again.
  delete item;
}

TEST_F(ShareTest, AnElementNotInAWindowSharesWithoutAnchor) {
  QQuickItem loose;
  EXPECT_FALSE(shareAnchor(&loose).has_value());
  EXPECT_FALSE(shareAnchor(nullptr).has_value());
}

TEST_F(ShareTest, TheRealClipboardAndMessageAreUsedByDefault) {
  ShareHooks h = ShareHooks::onMeter(MeterChannel());
  // Only the share sheet is replaced; copying and the message keep the behaviour onMeter() gave
  // them.
  h.shareText = [](QString, std::optional<QRectF>) -> QCoro::Task<bool> { co_return false; };
  Toasts::instance().show("earlier message");
  vlm::testing::run(shareOrCopy(item, "copied text", h));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied text");
  EXPECT_TRUE(Toasts::instance().showing());
  EXPECT_EQ(Toasts::instance().text(), "Link copied, paste it anywhere");
  // A range, because some time has passed since the message was shown. The lower bound makes sure
  // the message has just been started.
  EXPECT_GT(Toasts::instance().remainingMs(), 3000);
  EXPECT_LE(Toasts::instance().remainingMs(), Toasts::kShowMs);
}

TEST(ToastTest, ANewMessageHidesTheOneShowingFirst) {
  auto& t = Toasts::instance();
  // Toasts is one shared object, so a message left by an earlier test is hidden before `hidden` is
  // connected and cannot be recorded.
  t.hide();
  QStringList hidden;
  auto c = QObject::connect(&t, &Toasts::hidden, [&](const QString& text) { hidden << text; });
  t.show("one");
  const int serial = t.serial();
  t.show("two");
  EXPECT_EQ(hidden, QStringList{"one"});
  EXPECT_EQ(t.text(), "two");
  EXPECT_EQ(t.serial(), serial + 1);
  t.hide();
  EXPECT_FALSE(t.showing());
  // The lambda refers to the local list `hidden`, while the Toasts object lives on after this
  // test.
  QObject::disconnect(c);
}

}  // namespace
