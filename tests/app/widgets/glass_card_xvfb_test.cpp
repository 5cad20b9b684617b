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
#include "app_fonts.h"
#include "coro_test.h"
#include "widgets/card_shadow.h"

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

// Each case's scene: `qml` made by the fixture's engine, in a window of its own, shown.
struct Scene {
  QQuickWindow window;
  std::unique_ptr<QObject> root;
  QQuickItem* item = nullptr;
  ~Scene() {
    if (item) item->setParentItem(nullptr);
  }
};

class GlassCardClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlm::app::loadBundledFonts();
    engine.addImportPath("qrc:/qt/qml");
  }
  // The scene, or nothing after a failure was recorded.
  std::unique_ptr<Scene> show(const QByteArray& qml, QSize size) {
    auto scene = std::make_unique<Scene>();
    scene->window.resize(size);
    scene->window.setColor(Qt::white);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    scene->root.reset(component.create());
    scene->item = qobject_cast<QQuickItem*>(scene->root.get());
    if (!scene->item) {
      ADD_FAILURE() << component.errorString().toStdString();
      return nullptr;
    }
    scene->item->setParentItem(scene->window.contentItem());
    scene->window.show();
    if (!QTest::qWaitForWindowExposed(&scene->window)) {
      ADD_FAILURE() << "the window was not exposed";
      return nullptr;
    }
    return scene;
  }

  QQmlEngine engine;
};

TEST_F(GlassCardClipTest, AChildThatFillsTheCardIsCutToTheRoundedCorners) {
  const auto scene = show(kScene, QSize(300, 200));
  ASSERT_TRUE(scene);
  QImage img;
  auto isRed = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
  };
  // Each corner pixel of the card's box lies outside a 24 radius.
  const QPoint corners[] = {{21, 21}, {20 + 238, 21}, {21, 20 + 158}, {20 + 238, 20 + 158}};
  // The mask layer follows its content a frame late: grab until the frame is cut (or give up).
  const auto grab = [&] {
    img = scene->window.grabWindow().convertToFormat(QImage::Format_RGB32);
    if (img.isNull() || !isRed(20 + 120, 20 + 80)) return false;
    for (const QPoint& p : corners)
      if (isRed(p.x(), p.y())) return false;
    return true;
  };
  vlm::testing::spinUntil(grab);
  ASSERT_FALSE(img.isNull());
  EXPECT_TRUE(isRed(20 + 120, 20 + 80)) << "the child shows inside";
  EXPECT_TRUE(isRed(20 + 120, 20 + 1)) << "and along the straight edges";
  for (const QPoint& p : corners) {
    EXPECT_FALSE(isRed(p.x(), p.y())) << "corner " << p.x() << "," << p.y() << " shows "
                                      << img.pixelColor(p).name().toStdString();
  }
}

TEST_F(GlassCardClipTest, TheCutFollowsTheArcOfARoundedRectangleOfTheSameRadius) {
  // A card whose red content is cut to its outline, beside the same card empty with a red
  // rounded rectangle of the card's radius drawn over it: their corners must look alike, edge
  // pixels included. A radius beyond half the card's height is held to half, as a rounded
  // rectangle does.
  struct Case {
    int radius, width, height;
  } cases[] = {{24, 240, 160}, {8, 240, 160}, {40, 120, 60}};
  for (const Case& c : cases) {
    const QString qml = QStringLiteral(R"(
import QtQuick
import Velmora
Rectangle {
    width: 40 + 2 * %2 + 40; height: %3 + 40
    color: "white"
    GlassCard { x: 20; y: 20; width: %2; height: %3; radius: %1; padding: 0
        Rectangle { width: %2; height: %3; color: "#ff0000" } }
    GlassCard { x: 60 + %2; y: 20; width: %2; height: %3; radius: %1; padding: 0 }
    Rectangle { x: 60 + %2; y: 20; width: %2; height: %3; radius: %1; color: "#ff0000" }
}
)")
                            .arg(c.radius)
                            .arg(c.width)
                            .arg(c.height);
    const auto scene = show(qml.toUtf8(), QSize(80 + 2 * c.width, c.height + 40));
    ASSERT_TRUE(scene) << c.radius;
    QImage img;
    const auto cut = [&] {
      img = scene->window.grabWindow().convertToFormat(QImage::Format_RGB32);
      return !img.isNull() && img.pixelColor(20 + c.width / 2, 20 + c.height / 2).red() > 200 &&
             img.pixelColor(20, 20).green() > 200;
    };
    ASSERT_TRUE(vlm::testing::spinUntil(cut)) << "radius " << c.radius << ": the content was never cut";
    const int reach = std::min(c.radius, c.height / 2) + 2;
    int worst = 0;
    QPoint at;
    for (int cornerX : {0, c.width - reach}) {
      for (int cornerY : {0, c.height - reach}) {
        for (int y = cornerY; y < cornerY + reach; ++y) {
          for (int x = cornerX; x < cornerX + reach; ++x) {
            const QColor a = img.pixelColor(20 + x, 20 + y), b = img.pixelColor(60 + c.width + x, 20 + y);
            const int d =
                std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
            if (d > worst) worst = d, at = QPoint(x, y);
          }
        }
      }
    }
    EXPECT_LE(worst, 32) << "radius " << c.radius << ": differs by " << worst << " at " << at.x() << "," << at.y();
  }
}

TEST_F(GlassCardClipTest, OnlyContentThatReachesACornerIsDrawnThroughTheMaskLayer) {
  // The layer is drawn again, one frame late, whenever anything inside changes: a card whose
  // content keeps clear of the rounded corners (the usual padded card with a live chart)
  // clips to its box instead.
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
    const auto shown = show(scene, QSize(300, 200));
    ASSERT_TRUE(shown) << c.name;
    auto* clip = shown->item->findChild<QQuickItem*>("glass-clip");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->property("roundClip").toBool(), c.layered) << c.name;
    EXPECT_EQ(clip->clip(), !c.layered) << c.name;
  }
}

TEST_F(GlassCardClipTest, ContentThatLeavesTheCornersDuringAResizeSwitchesTheLayerSafely) {
  // A resize that moves the content away from the corners turns the mask layer off while the
  // layer itself is being resized: done at once, Qt's layer code used freed memory (a crash on
  // the settings page at start).
  const QByteArray scene =
      "import QtQuick\nimport Velmora\n"
      "Item { width: 240; height: 160\n"
      "  GlassCard { objectName: 'card'; anchors.fill: parent; radius: 24; padding: 0\n"
      "    Rectangle { anchors.centerIn: parent; width: 240; height: 160 } } }";
  const auto shown = show(scene, QSize(500, 400));
  ASSERT_TRUE(shown);
  QQuickItem* item = shown->item;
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
}

}  // namespace

TEST(GlassCardShadowTest, ShadowsAreMadeOnceTheWindowHasDrawnAndNeverWhileItIsHidden) {
  // The blur's shader set-up asks the GL driver for its limits: made while hidden, it would
  // load the driver into a program that sits in the tray.
  vlm::app::loadBundledFonts();
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  vlm::app::CardShadowProvider::install(&engine);
  const QByteArray scene =
      "import QtQuick\nimport Velmora\n"
      "Item { width: 400; height: 300\n"
      "  GlassCard { objectName: 'plain'; x: 20; y: 20; width: 160; height: 100 }\n"
      "  GlassCard { objectName: 'gradient'; x: 200; y: 20; width: 160; height: 100\n"
      "    gradient: Gradient { GradientStop { position: 0; color: 'orange' }"
      " GradientStop { position: 1; color: 'gold' } } } }";
  QQuickWindow window;
  window.resize(400, 300);
  QQmlComponent component(&engine);
  component.setData(scene, QUrl());
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto* item = qobject_cast<QQuickItem*>(root.get());
  item->setParentItem(window.contentItem());
  QCoreApplication::processEvents();

  std::vector<QObject*> shadows;
  for (const char* name : {"plain", "gradient"}) {
    auto* card = item->findChild<QQuickItem*>(name);
    ASSERT_TRUE(card) << name;
    ASSERT_TRUE(card->property("shadowed").toBool()) << name << ": a light theme's card has a shadow";
    auto* shadow = card->findChild<QObject*>("glass-shadow");
    ASSERT_TRUE(shadow) << name;
    EXPECT_EQ(shadow->property("item").value<QObject*>(), nullptr) << name << ": made while the window is hidden";
    shadows.push_back(shadow);
  }

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (QObject* shadow : shadows) {
    QTRY_VERIFY_WITH_TIMEOUT(shadow->property("item").value<QObject*>() != nullptr, 30000);
    EXPECT_EQ(shadow->property("item").value<QObject*>()->property("status").toInt(), 1) << "its image loaded";
  }
  // Under each card's bottom edge the shadow darkens the white window; beyond its blur
  // (10 down, then 18 or 28 more) the window is untouched.
  QTest::qWait(100);
  const QImage shot = window.grabWindow();
  struct Probe {
    int x, y;
    bool shaded;
  } probes[] = {{100, 124, true}, {100, 160, false}, {280, 124, true}, {280, 170, false}, {100, 10, false}};
  for (const Probe& p : probes) {
    const QColor c = shot.pixelColor(p.x, p.y);
    EXPECT_EQ(c.lightness() < 255, p.shaded) << p.x << "," << p.y << " " << c.name().toStdString();
  }
  item->setParentItem(nullptr);
}
