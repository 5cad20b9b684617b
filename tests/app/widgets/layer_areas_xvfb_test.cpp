// With a real GL renderer: a layer given LayerAreas as its effect shows its picture only in the
// listed areas, exactly as the layer itself draws it there, and each pixel once where areas
// overlap.
#include <gtest/gtest.h>

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace {

// A half-transparent picture over a white window: a second draw of a pixel would darken it.
QByteArray scene(bool areas, const char* solids = "[]") {
  const QByteArray effect =
      QByteArray("        layer.effect: LayerAreas { solids: ") + solids +
      "; areas: [Qt.rect(10, 10, 60, 40), Qt.rect(40, 20, 60, 40), Qt.rect(120.4, 60.6, 20, 20)] }\n";
  return QByteArray(R"(
import QtQuick
import Velmora
Item {
    width: 200; height: 100
    Item {
        objectName: "layered"
        width: 200; height: 100
        layer.enabled: true
)") + (areas ? effect : QByteArray()) +
         R"(
        Rectangle { anchors.fill: parent; color: "#80ff0000" }
        Rectangle { x: 100; width: 100; height: 100; color: "#800000ff" }
    }
}
)";
}

QImage draw(const QByteArray& qml) {
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  QQuickWindow window;
  window.resize(200, 100);
  window.setColor(Qt::white);
  QQmlComponent component(&engine);
  component.setData(qml, QUrl());
  std::unique_ptr<QObject> root(component.create());
  auto* item = qobject_cast<QQuickItem*>(root.get());
  if (!item) {
    ADD_FAILURE() << component.errorString().toStdString();
    return {};
  }
  item->setParentItem(window.contentItem());
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    ADD_FAILURE() << "the window was not exposed";
    return {};
  }
  QTest::qWait(200);  // the layer's picture is made in a frame of its own
  QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
  item->setParentItem(nullptr);
  return image;
}

TEST(LayerAreasTest, ThePictureShowsOnlyInItsAreasAndEachPixelOnce) {
  const QImage whole = draw(scene(false));
  const QImage parts = draw(scene(true));
  ASSERT_FALSE(whole.isNull());
  ASSERT_FALSE(parts.isNull());
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
  };
  struct Case {
    const char* what;
    QPoint at;
    bool shown;
  } cases[] = {
      {"first area only", {15, 15}, true},
      {"second area only", {95, 55}, true},
      {"where the two overlap", {50, 30}, true},
      {"the overlap's corner", {40, 20}, true},
      {"an area given in fractions, rounded out", {120, 60}, true},
      {"its far corner", {140, 80}, true},
      {"in no area", {150, 20}, false},
      {"just outside the first", {9, 9}, false},
      {"just outside the second", {100, 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRgb got = parts.pixel(c.at), want = whole.pixel(c.at);
    if (c.shown) {
      EXPECT_TRUE(near(got, want)) << std::hex << got << " where the layer draws " << want;
    } else {
      EXPECT_EQ(got, qRgb(255, 255, 255)) << std::hex << got;
    }
  }
}

// A solid part is filled with its colour, whole pixels inside its rectangle, and the picture
// is not sampled there; a part that is not opaque is left to the picture.
TEST(LayerAreasTest, SolidPartsAreFilledFlatInsideTheirRectangles) {
  const QImage whole = draw(scene(false));
  const QImage parts = draw(scene(true,
                                  "[{ rect: Qt.rect(12.5, 12.5, 20, 20), color: \"#00ff00\" },"
                                  " { rect: Qt.rect(45, 25, 10, 10), color: \"#8000ff00\" },"
                                  " { rect: Qt.rect(150, 10, 20, 20), color: \"#00ff00\" }]"));
  ASSERT_FALSE(whole.isNull());
  ASSERT_FALSE(parts.isNull());
  EXPECT_EQ(parts.pixel(13, 13), qRgb(0, 255, 0)) << "the solid's first whole pixel";
  EXPECT_EQ(parts.pixel(31, 31), qRgb(0, 255, 0)) << "its last whole pixel";
  EXPECT_EQ(parts.pixel(12, 20), whole.pixel(12, 20)) << "a pixel the rectangle only half covers";
  EXPECT_EQ(parts.pixel(32, 20), whole.pixel(32, 20));
  EXPECT_EQ(parts.pixel(50, 30), whole.pixel(50, 30)) << "a translucent colour is not a solid";
  EXPECT_EQ(parts.pixel(160, 20), qRgb(255, 255, 255)) << "a solid outside every area is not drawn";
}

}  // namespace
