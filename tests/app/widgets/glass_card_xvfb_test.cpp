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

}  // namespace
