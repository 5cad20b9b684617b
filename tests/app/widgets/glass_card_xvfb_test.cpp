// With a real GL renderer: a card's content is clipped to its rounded outline, so a child
// that fills the card shows in the middle but not in the corners.
#include <gtest/gtest.h>

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app.h"

namespace {

const char* kScene = R"(
import QtQuick
import Velmora
Rectangle {
    width: 300; height: 200
    color: "white"
    GlassCard {
        objectName: "card"
        x: 20; y: 20; width: 240; height: 160
        radius: 24
        padding: 0
        Rectangle { width: 240; height: 160; color: "#ff0000" }
    }
}
)";

TEST(GlassCardClipTest, AChildThatFillsTheCardIsCutToTheRoundedCorners) {
  vlm::app::loadBundledFonts();
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  QQuickWindow window;
  window.resize(300, 200);
  window.setColor(Qt::white);
  QQmlComponent component(&engine);
  component.setData(kScene, QUrl());
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto* item = qobject_cast<QQuickItem*>(root.get());
  item->setParentItem(window.contentItem());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(200);
  const QImage img = window.grabWindow().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(img.isNull());
  auto isRed = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
  };
  EXPECT_TRUE(isRed(20 + 120, 20 + 80)) << "the child shows inside";
  EXPECT_TRUE(isRed(20 + 120, 20 + 1)) << "and along the straight edges";
  // Each corner pixel of the card's box lies outside a 24 radius.
  const QPoint corners[] = {{21, 21}, {20 + 238, 21}, {21, 20 + 158}, {20 + 238, 20 + 158}};
  for (const QPoint& p : corners) {
    EXPECT_FALSE(isRed(p.x(), p.y())) << "corner " << p.x() << "," << p.y() << " shows "
                                      << img.pixelColor(p).name().toStdString();
  }
}

TEST(GlassCardClipTest, OnlyContentThatReachesACornerIsDrawnThroughTheMaskLayer) {
  // The layer is drawn again, one frame late, whenever anything inside changes: a card whose
  // content keeps clear of the rounded corners (the usual padded card with a live chart)
  // clips to its box instead.
  vlm::app::loadBundledFonts();
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  struct Case {
    const char* name;
    const char* content;
    bool layered;
  } cases[] = {
      {"padded content", "padding: 16; Rectangle { width: 208; height: 128 }", false},
      {"no padding, filling the card", "padding: 0; Rectangle { width: 240; height: 160 }", true},
      {"padded, but reaching into a corner", "padding: 16; Rectangle { x: -14; y: -14; width: 40; height: 40 }", true},
      {"no padding, clear of the arcs", "padding: 0; Rectangle { x: 8; y: 8; width: 224; height: 144 }", false},
      {"nothing inside", "padding: 0", false},
  };
  for (const auto& c : cases) {
    const QByteArray scene =
        QByteArray("import QtQuick\nimport Velmora\nGlassCard { width: 240; height: 160; radius: 24; ") + c.content +
        " }";
    QQuickWindow window;
    window.resize(300, 200);
    QQmlComponent component(&engine);
    component.setData(scene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* card = qobject_cast<QQuickItem*>(root.get());
    card->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* clip = card->findChild<QQuickItem*>("glass-clip");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->property("roundClip").toBool(), c.layered) << c.name;
    EXPECT_EQ(clip->clip(), !c.layered) << c.name;
    card->setParentItem(nullptr);
  }
}


TEST(GlassCardClipTest, ContentThatLeavesTheCornersDuringAResizeSwitchesTheLayerSafely) {
  // A resize that moves the content away from the corners turns the mask layer off while the
  // layer itself is being resized: done at once, Qt's layer code used freed memory (a crash on
  // the settings page at start).
  vlm::app::loadBundledFonts();
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  const QByteArray scene =
      "import QtQuick\nimport Velmora\n"
      "Item { width: 240; height: 160\n"
      "  GlassCard { objectName: 'card'; anchors.fill: parent; radius: 24; padding: 0\n"
      "    Rectangle { anchors.centerIn: parent; width: 240; height: 160 } } }";
  QQuickWindow window;
  window.resize(500, 400);
  QQmlComponent component(&engine);
  component.setData(scene, QUrl());
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto* item = qobject_cast<QQuickItem*>(root.get());
  item->setParentItem(window.contentItem());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* card = item->findChild<QQuickItem*>("card");
  ASSERT_TRUE(card);
  auto* clip = card->findChild<QQuickItem*>("glass-clip");
  ASSERT_TRUE(clip);
  for (int round = 0; round < 4; ++round) {
    const bool filled = round % 2 == 0;
    QTRY_COMPARE(clip->property("roundClip").toBool(), filled);
    item->setSize(filled ? QSizeF(400, 300) : QSizeF(240, 160));
    QTest::qWait(50);
  }
  QTRY_COMPARE(clip->property("roundClip").toBool(), false);
  EXPECT_TRUE(clip->clip());
  item->setParentItem(nullptr);
}

}  // namespace
