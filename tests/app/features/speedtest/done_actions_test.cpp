// The done actions after a test: "Test again" and "Share result" side by side and centred
// when the width holds both, one above the other (each centred) when it does not, and
// "Test again" alone and centred before a result is saved; the footer's ratings on one centred
// line when it holds them, wrapping when it does not.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "app.h"
#include "app_fonts.h"

namespace {

const char* kScene = R"(
import QtQuick
import Velmora
Item {
    property alias actions: actions
    property bool saved: true
    TestDoneActions {
        id: actions
        width: parent.width
        test: QtObject { property var lastResult: saved ? ({ download: 100 }) : null }
    }
}
)";

// A scene's root, `width` wide, in a window that has been shown and drawn. The root leaves the
// window before the two go (the window owns its content item).
struct ShownScene {
  std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
  std::unique_ptr<QObject> root;
  QQuickItem* item = nullptr;
  ~ShownScene() {
    if (item) item->setParentItem(nullptr);
  }
};

void showScene(QQmlEngine& engine, const char* qml, double width, const QVariantMap& properties, ShownScene& scene) {
  scene.window->resize(int(width), 300);
  QQmlComponent component(&engine);
  component.setData(qml, QUrl());
  scene.root.reset(component.createWithInitialProperties(properties));
  ASSERT_TRUE(scene.root) << component.errorString().toStdString();
  scene.item = qobject_cast<QQuickItem*>(scene.root.get());
  ASSERT_TRUE(scene.item);
  scene.item->setSize(QSizeF(width, 300));
  scene.item->setParentItem(scene.window->contentItem());
  scene.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(scene.window.get()));
  QTest::qWait(50);
}

TEST(DoneActionsTest, SideBySideWhenTheyFitStackedWhenNot) {
  vlm::app::loadBundledFonts();
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  struct Case {
    double width;
    bool saved;
    bool sideBySide;
  } cases[] = {{800, true, true}, {420 - 40, true, true}, {180, true, false}, {800, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << (c.saved ? " with a result" : " without"));
    ShownScene scene;
    ASSERT_NO_FATAL_FAILURE(showScene(engine, kScene, c.width, {{"saved", c.saved}}, scene));
    QQuickItem* item = scene.item;
    auto* again = item->findChild<QQuickItem*>("ring-test-again");
    auto* share = item->findChild<QQuickItem*>("ring-share");
    ASSERT_TRUE(again && share);
    ASSERT_GT(again->width(), 60) << "the button has its width";
    EXPECT_EQ(share->isVisible(), c.saved);
    auto left = [&](QQuickItem* b) { return b->mapToItem(item, QPointF(0, 0)).x(); };
    auto top = [&](QQuickItem* b) { return b->mapToItem(item, QPointF(0, 0)).y(); };
    if (!c.saved) {
      EXPECT_NEAR(left(again) + again->width() / 2, c.width / 2, 1) << "alone, centred";
    } else if (c.sideBySide) {
      EXPECT_EQ(top(again), top(share)) << "one row";
      EXPECT_NEAR(left(share) - (left(again) + again->width()), 10, 0.5) << "10 apart";
      const double l = left(again), r = c.width - (left(share) + share->width());
      EXPECT_NEAR(l, r, 1) << "centred";
    } else {
      EXPECT_GT(top(share), top(again) + again->height() - 1) << "share below";
      EXPECT_NEAR(left(again) + again->width() / 2, c.width / 2, 1);
      EXPECT_NEAR(left(share) + share->width() / 2, c.width / 2, 1);
    }
  }
}

// The item named `name` among the visual children of `root`, at any depth (repeaters' items
// are not the QObject children of their parent).
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  for (QQuickItem* child : root->childItems()) {
    if (child->objectName() == name) return child;
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

const char* kFooterScene = R"(
import QtQuick
import Velmora
Item {
    TestDoneFooter {
        width: parent.width
        test: QtObject { property var lastResult: ({ download: 100, upload: 10, ping: 12, jitter: 2, net: "wifi", dataUsed: 1000000 }) }
    }
}
)";

TEST(DoneFooterTest, RatingsShareALineWhenItHoldsThemAndEveryLineIsCentred) {
  vlm::app::loadBundledFonts();
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  // How many of the three chips stand on the first line at a width.
  struct Case {
    double width;
    int firstLine;
  } cases[] = {{800, 3}, {380, 2}, {150, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width);
    ShownScene scene;
    ASSERT_NO_FATAL_FAILURE(showScene(engine, kFooterScene, c.width, {}, scene));
    QQuickItem* item = scene.item;
    QList<QQuickItem*> chips;
    for (const char* name : {"quality-Streaming", "quality-Gaming", "quality-Video calls"}) {
      chips << findItem(item, QString::fromUtf8(name));
      ASSERT_TRUE(chips.back()) << name;
    }
    ASSERT_GT(chips[0]->width(), 60) << "the chip has its width";
    auto left = [&](QQuickItem* b) { return b->mapToItem(item, QPointF(0, 0)).x(); };
    auto top = [&](QQuickItem* b) { return b->mapToItem(item, QPointF(0, 0)).y(); };
    int first = 0;
    for (QQuickItem* chip : chips) first += top(chip) == top(chips[0]) ? 1 : 0;
    EXPECT_EQ(first, c.firstLine);
    // Every line is centred, a wrapped one as well as a full one.
    for (qsizetype i = 0; i < chips.size();) {
      qsizetype end = i;
      while (end + 1 < chips.size() && top(chips[end + 1]) == top(chips[i])) ++end;
      const double l = left(chips[i]), r = c.width - (left(chips[end]) + chips[end]->width());
      EXPECT_NEAR(l, r, 1) << "the line from chip " << i << " is centred";
      if (end > i) {
        EXPECT_NEAR(left(chips[i + 1]) - (left(chips[i]) + chips[i]->width()), 8, 0.5) << "8 apart";
      }
      i = end + 1;
    }
    if (c.firstLine < 3) {
      EXPECT_GE(top(chips[2]) - top(chips[0]), chips[0]->height() + 7.5) << "lines 8 apart";
    }
  }
}

}  // namespace
