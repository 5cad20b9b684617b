// With a real GL renderer: while the app dialog is open the page behind it is both dimmed and
// blurred (a sharp black/white edge becomes a soft ramp, across and down), and after it closes
// the page is sharp and bright again. Opening it writes nothing to the user's cache folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDirIterator>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "app_fonts.h"
#include "coro_test.h"

namespace {

// A white page with a black block on its left (one sharp vertical edge at x = 150) and a black
// band along the top of its right part (a horizontal edge at y = 60, right of the dialog).
const char* kPage = R"(
import QtQuick
import Velmora
Rectangle {
    id: page
    anchors.fill: parent
    color: "white"
    property int answers: 0
    Rectangle { x: 0; y: 0; width: 150; height: parent.height; color: "black" }
    Rectangle { x: 520; y: 0; width: 80; height: 60; color: "black" }
    function confirm() {
        AppDialogs.showConfirmDialog(page, "Clear history?", "All results go.", "Clear", "trash-2", false)
            .then(function(v) { page.answers++ })
    }
}
)";

constexpr int kEdge = 150;
constexpr int kBandEdge = 60;
constexpr int kBandColumn = 560;

struct Profile {
  double dark = 0;    // well left of the edge
  double light = 0;   // well right of the edge
  int rampWidth = 0;  // pixels strictly between 10 % and 90 % of the step
};

// Looks across an edge at `edge` along x (down: along y) at line `at`, averaging a few lines
// to steady the figures.
Profile profileAt(const QImage& img, int at, int edge = kEdge, bool down = false) {
  auto grey = [&](int along) {
    double s = 0;
    for (int d = -2; d <= 2; ++d) s += qGray(down ? img.pixel(at + d, along) : img.pixel(along, at + d));
    return s / 5;
  };
  Profile p;
  const int outside = down ? 40 : 50;  // the band is 60 high
  p.dark = grey(edge - outside);
  p.light = grey(edge + outside);
  const double lo = p.dark + 0.1 * (p.light - p.dark);
  const double hi = p.dark + 0.9 * (p.light - p.dark);
  for (int x = edge - 40; x < edge + 40; ++x) {
    const double g = grey(std::max(0, x));
    if (g > lo && g < hi) ++p.rampWidth;
  }
  return p;
}

class DialogBlurTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlm::app::loadBundledFonts();
    engine.addImportPath("qrc:/qt/qml");
    window.resize(600, 700);
    window.setColor(Qt::white);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QQmlComponent c(&engine);
    c.setData(kPage, QUrl("qrc:/test/BlurPage.qml"));
    page = qobject_cast<QQuickItem*>(c.create());
    ASSERT_NE(page, nullptr) << c.errorString().toStdString();
    page->setParentItem(window.contentItem());
  }
  void TearDown() override { delete page; }

  QObject* dialog() {
    for (QObject* o : window.contentItem()->children())
      if (o->objectName() == "app-dialog") return o;
    return nullptr;
  }
  QImage grab() {
    QTest::qWait(60);  // a few frames
    return window.grabWindow().convertToFormat(QImage::Format_RGB32);
  }

  QQmlEngine engine;
  QQuickWindow window;
  QQuickItem* page = nullptr;
};

TEST_F(DialogBlurTest, PageBehindIsDimmedAndBlurredWhileOpenAndSharpAfter) {
  // A blur built for each strength wrote a compiled shader per frame of every opening here.
  QTemporaryDir cache;
  ASSERT_TRUE(cache.isValid());
  const QByteArray cacheWas = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  const auto restoreCache = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", cacheWas); });

  const QImage before = grab();
  ASSERT_FALSE(before.isNull());
  const double scale = before.width() / 600.0;
  ASSERT_EQ(scale, 1.0) << "expects an unscaled window";

  // Rows above and below the card, where only the backdrop is seen.
  const int rows[] = {20, 680};
  for (int y : rows) {
    const Profile p = profileAt(before, y);
    EXPECT_LT(p.dark, 10) << y;
    EXPECT_GT(p.light, 245) << y;
    EXPECT_LE(p.rampWidth, 1) << "the page edge starts sharp, row " << y;
  }
  EXPECT_LE(profileAt(before, kBandColumn, kBandEdge, true).rampWidth, 1) << "the band's edge starts sharp";

  QMetaObject::invokeMethod(page, "confirm");
  ASSERT_TRUE(vlm::testing::spinUntil(
      [&] {
        QObject* d = dialog();
        return d && d->property("opened").toBool() && d->property("t").toDouble() == 1.0;
      },
      20000));
  const QImage open = grab();
  QObject* d = dialog();
  const QRectF card(d->property("x").toDouble(), d->property("y").toDouble(), d->property("width").toDouble(),
                    d->property("height").toDouble());
  for (int y : rows) {
    SCOPED_TRACE(::testing::Message() << "row " << y);
    ASSERT_FALSE(card.adjusted(0, -3, 0, 3).contains(QPointF(kEdge, y))) << "row must be outside the card";
    const Profile p = profileAt(open, y);
    // Dimmed once by black at 35 %: white becomes about 166, never twice darker.
    EXPECT_NEAR(p.light, 255 * 0.65, 12);
    EXPECT_LT(p.dark, 10);
    // A Gaussian of sigma 6 spreads the 10-90 % rise over about 15 pixels.
    EXPECT_GE(p.rampWidth, 8) << "the edge behind the dialog is not blurred";
    EXPECT_LE(p.rampWidth, 30);
  }
  ASSERT_FALSE(card.adjusted(-3, 0, 3, 0).contains(QPointF(kBandColumn, kBandEdge)))
      << "column must be beside the card";
  const Profile band = profileAt(open, kBandColumn, kBandEdge, true);
  EXPECT_GE(band.rampWidth, 8) << "the band's edge behind the dialog is not blurred downwards";
  EXPECT_LE(band.rampWidth, 30);
  // Qt keeps its GL programs there, one per kind of drawing: that cache does not grow.
  QStringList written;
  for (QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString file = it.next();
    if (!file.contains("/qtshadercache-")) written << file;
  }
  EXPECT_TRUE(written.isEmpty()) << "opening the dialog wrote " << written.size() << " files to the cache, "
                                 << written.value(0).toStdString();

  // A tap on the backdrop closes it (no window manager here to give keyboard focus).
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
  ASSERT_TRUE(vlm::testing::spinUntil([&] { return page->property("answers").toInt() == 1 && !dialog(); }, 20000));
  const QImage after = grab();
  for (int y : rows) {
    const Profile p = profileAt(after, y);
    EXPECT_GT(p.light, 245) << y;
    EXPECT_LE(p.rampWidth, 1) << "sharp again after closing, row " << y;
  }
  EXPECT_LE(profileAt(after, kBandColumn, kBandEdge, true).rampWidth, 1) << "the band is sharp again";
}

}  // namespace
