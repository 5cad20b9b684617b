// With a real GL renderer: once the live page has settled, its cards' faces are one still
// picture, drawn only where the faces and their shadows lie; the page looks exactly as it does
// with that picture drawn whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QQmlProperty>
#include <QRegion>
#include <QScopeGuard>

#include "../meter_page_rig.h"
#include "core/theme.h"
#include "messages.h"

using vlm::app::AppTheme;
using vlm::app::ThemeMode;
using vlm::testing::MeterPageRig;
using vlm::testing::settleFor;
using vlm::testing::spinUntil;

namespace {

QImage grab(MeterPageRig& rig) {
  settleFor(300);
  return rig.window.grabWindow().convertToFormat(QImage::Format_RGB32);
}

// The layer's picture drawn whole, as the layer itself draws it without an effect.
bool drawWhole(QQuickItem* layered) {
  return QQmlProperty::write(layered, QStringLiteral("layer.effect"), QVariant::fromValue<QQmlComponent*>(nullptr));
}

// Pixels whose colour differs by more than a few levels.
int differing(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 || std::abs(qBlue(p) - qBlue(q)) > 3)
        ++n;
    }
  }
  return n;
}

TEST(LiveStillAreasTest, TheStillPictureIsDrawnOnlyUnderTheFacesAndLooksTheSame) {
  for (const QSize size : {QSize(1120, 760), QSize(420, 760)}) {
    SCOPED_TRACE(size.width());
    MeterPageRig rig;
    ASSERT_NE(rig.open("LiveScreen", size), nullptr);
    rig.window.setColor(QColor(0xf4, 0xee, 0xea));
    QQuickItem* still = rig.item(QStringLiteral("live-still-layer"));
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(spinUntil([&] { return still->isVisible(); }, 10000)) << "the faces move to the layer once settled";
    QQuickItem* areas = rig.item(QStringLiteral("live-still-areas"));
    ASSERT_NE(areas, nullptr) << "the layer is drawn through its areas";
    const QImage layered = grab(rig);

    QRegion covered;
    for (const QRectF& r : areas->property("areas").value<QList<QRectF>>()) covered += r.toAlignedRect();
    qint64 pixels = 0;
    for (const QRect& r : covered) pixels += qint64(r.width()) * r.height();
    const qint64 page = qint64(still->width()) * still->height();
    EXPECT_GT(pixels, 0);
    EXPECT_LT(pixels, page * 9 / 10) << "the picture is drawn over the whole page";
    QQuickItem* header = rig.item(QStringLiteral("live-net-pill"))->parentItem();
    EXPECT_FALSE(
        covered.contains(header->mapToItem(still, QPointF(header->width() / 2, header->height() / 2)).toPoint()))
        << "drawn under the page's title, where no card is";

    // The same layer, its picture drawn whole.
    ASSERT_TRUE(drawWhole(still));
    const QImage whole = grab(rig);
    ASSERT_EQ(layered.size(), whole.size());
    EXPECT_LE(differing(layered, whole), 0) << "the page looks different drawn through the areas";
  }
}

// The page hands its faces back when it is hidden and takes them again when shown: the areas
// then hold what the new faces say, and nothing is printed about the old ones.
TEST(LiveStillAreasTest, HidingAndShowingThePageRenewsTheAreasQuietly) {
  MeterPageRig rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  QQuickItem* still = rig.item(QStringLiteral("live-still-layer"));
  ASSERT_NE(still, nullptr);
  ASSERT_TRUE(spinUntil([&] { return still->isVisible(); }, 10000));
  const QStringList printed = vlm::testing::collectMessages([&] {
    for (int round = 0; round < 3; ++round) {
      rig.page->setVisible(false);
      rig.settle();
      rig.page->setVisible(true);
      ASSERT_TRUE(spinUntil([&] { return still->isVisible(); }, 10000));
      settleFor(100);
    }
  });
  EXPECT_TRUE(printed.isEmpty()) << printed.join(QLatin1Char('\n')).toStdString();
  QQuickItem* areas = rig.item(QStringLiteral("live-still-areas"));
  ASSERT_NE(areas, nullptr);
  const auto rects = areas->property("areas").value<QList<QRectF>>();
  EXPECT_GE(rects.size(), 4);
  for (const QRectF& r : rects) EXPECT_FALSE(r.isEmpty());
}

// A change of theme while the faces are in the layer: the flat parts follow the faces' new
// colours (dark glass is not opaque), and the page still looks as the whole layer draws it.
TEST(LiveStillAreasTest, AThemeChangeWhileSettledKeepsThePictureTrue) {
  AppTheme& theme = AppTheme::instance();
  theme.setThemeMode(ThemeMode::Light);
  const auto restore = qScopeGuard([&] { theme.setThemeMode(ThemeMode::System); });
  MeterPageRig rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  QQuickItem* still = rig.item(QStringLiteral("live-still-layer"));
  ASSERT_NE(still, nullptr);
  ASSERT_TRUE(spinUntil([&] { return still->isVisible(); }, 10000));
  theme.setThemeMode(ThemeMode::Dark);
  ASSERT_TRUE(spinUntil([&] { return !theme.animating(); }, 5000));
  rig.window.setColor(theme.pageBackground());
  ASSERT_TRUE(still->isVisible()) << "a theme change keeps the faces in their layer";
  const QImage areas = grab(rig);
  ASSERT_TRUE(drawWhole(still));
  const QImage whole = grab(rig);
  EXPECT_LE(differing(areas, whole), 0) << "the page drawn through the areas is not the whole layer";
}

}  // namespace
