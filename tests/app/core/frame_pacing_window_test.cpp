// The default frame source with a real window: ticks run on their own clock and the window
// draws only when a tick changed something on it, so a ticker whose ticks change nothing
// (a roll whose text stays, a flat chart) costs no frames; while the window is hidden, its
// tickers wait for it to be shown.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "core/frame_pacing.h"

using namespace vlm::app;

namespace {

struct WindowRig {
  WindowRig() {
    window.resize(200, 120);
    box = new QQuickItem(window.contentItem());
    box->setSize(QSizeF(20, 20));
    box->setFlag(QQuickItem::ItemHasContents, false);
    QObject::connect(&window, &QQuickWindow::frameSwapped, [this] { ++frames; });
    FrameScheduler::setWindow(&window);
  }
  ~WindowRig() { FrameScheduler::setWindow(nullptr); }
  QQuickWindow window;
  QQuickItem* box = nullptr;
  int frames = 0;
};

TEST(FramePacingWindowTest, TicksThatChangeNothingDrawNoFrames) {
  WindowRig rig;
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  QTest::qWait(300);  // the first frames after showing
  int ticks = 0;
  FrameTicker quiet([&](qint64) { ++ticks; });
  rig.frames = 0;
  quiet.start();
  QTest::qWait(400);
  quiet.stop();
  EXPECT_GT(ticks, 10) << "the ticker ran";
  EXPECT_LE(rig.frames, 1) << "but the window drew nothing for it";
}

TEST(FramePacingWindowTest, TicksThatMoveAnItemAreDrawn) {
  WindowRig rig;
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  QTest::qWait(300);
  auto* rect = qobject_cast<QQuickItem*>(rig.box);
  rect->setFlag(QQuickItem::ItemHasContents, true);
  FrameTicker mover([&](qint64 elapsed) { rect->setX(elapsed % 100); });
  rig.frames = 0;
  mover.start();
  QTest::qWait(400);
  mover.stop();
  EXPECT_GT(rig.frames, 5) << "each visible change asks for its frame";
}

TEST(FramePacingWindowTest, AHiddenWindowsTickersWaitUntilItIsShown) {
  WindowRig rig;
  int ticks = 0;
  FrameTicker t([&](qint64) { ++ticks; });
  t.start();
  QTest::qWait(200);
  EXPECT_EQ(ticks, 0) << "nothing ticks while the window is hidden";
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  QTest::qWait(300);
  t.stop();
  EXPECT_GT(ticks, 3);
}

}  // namespace
