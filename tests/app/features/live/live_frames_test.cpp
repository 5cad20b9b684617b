// What the frames of the live chart's slide render on the live page. Between two samples the
// page moves only: the chart's picture slides as a whole and the rolling figures count on;
// every other item keeps the scene graph content it had. An item marked dirty in content or
// size at a frame's synchronisation gets its paint node updated (a painted item paints again,
// a text lays out again), so that mark is what these tests watch; a mere move is not one.
#include <gtest/gtest.h>

#include <QScopeGuard>
// The private animation header still says `emit`, which QT_NO_KEYWORDS takes away.
#define emit
#include <QtCore/private/qabstractanimation_p.h>
#undef emit
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "../meter_page_rig.h"
#include "features/live/live_controller.h"
#include "widgets/charts.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::MeterPageRig;
using vlm::testing::settleFor;
using vlm::testing::spinUntil;

namespace {

constexpr int kEth = 6;

// A rolling figure (or anything inside one): these count on through the slide by design.
bool insideFigure(const QQuickItem* item) {
  for (const QQuickItem* i = item; i; i = i->parentItem()) {
    const QByteArray type = i->metaObject()->className();
    if (type.startsWith("SpeedText") || type.startsWith("AnimatedValue")) return true;
    // Today's usage texts are figures of the sample too; the meter's usage reply that carries
    // them may land a frame after the sample's own.
    if (i->objectName().startsWith(QLatin1String("usage-tile-"))) return true;
  }
  return false;
}

QString describe(const QQuickItem* item) {
  QString path;
  for (const QQuickItem* i = item; i; i = i->parentItem()) {
    const QString name =
        i->objectName().isEmpty() ? QString::fromLatin1(i->metaObject()->className()) : i->objectName();
    path = path.isEmpty() ? name : name + QStringLiteral(" / ") + path;
  }
  return path;
}

void contentDirty(QQuickItem* item, std::vector<QQuickItem*>& out) {
  // Only items with contents of their own have a paint node to update.
  const bool drawn = item->flags() & QQuickItem::ItemHasContents;
  if (drawn && (QQuickItemPrivate::get(item)->dirtyAttributes & QQuickItemPrivate::ContentUpdateMask))
    out.push_back(item);
  for (QQuickItem* child : item->childItems()) contentDirty(child, out);
}

// Records, at each synchronisation of the window, the items whose content is to be rebuilt.
struct SyncRecorder {
  std::vector<std::vector<QQuickItem*>> frames;
  QMetaObject::Connection connection;
  explicit SyncRecorder(QQuickWindow& window) {
    connection = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [this, &window] {
          frames.emplace_back();
          contentDirty(window.contentItem(), frames.back());
        },
        Qt::DirectConnection);
  }
  ~SyncRecorder() { QObject::disconnect(connection); }
};

struct LiveFrames : MeterPageRig {
  int64_t rx = 0, tx = 0;
  using MeterPageRig::MeterPageRig;
  LiveController* live() const { return qobject_cast<LiveController*>(app->live()); }
  AreaChart* chart() const { return qobject_cast<AreaChart*>(find(QStringLiteral("live-chart"))); }
  void tickAt(int64_t down, int64_t up) {
    rx += down;
    tx += up;
    meter.host.setInterfaces({{1, kEth, rx, tx}});
    meter.tick();
    ASSERT_TRUE(spinUntil([&] { return live()->rx() == down && page->property("rx").toDouble() == down; }));
  }
  void slideEnds() {
    ASSERT_TRUE(spinUntil([&] { return !chart()->slideAnimation().isAnimating(); }, 5000));
    settle();
  }
  // Priming, then traffic that sets the scale top; the samples below stay under it so the
  // scale rests and each slide takes the raster path. Then the page settles: the cards' faces
  // move to their layer (a frame of its own, which must not fall among a sample's).
  void primed() {
    tickAt(1, 1);
    tickAt(3'000'000, 800'000);
    slideEnds();
    QQuickItem* still = item(QStringLiteral("live-still-layer"));
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(spinUntil([&] { return still->isVisible(); }, 5000)) << "the faces move to their layer once settled";
    settle();
  }
};

constexpr int64_t kSamples[][2] = {{1'200'000, 300'000}, {2'600'000, 700'000}, {400'000, 2'000'000}};

TEST(LiveFramesTest, ASlideFrameRendersOnlyTheFiguresAndMovesTheChartsPicture) {
  LiveFrames rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  AreaChart* chart = rig.chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_NO_FATAL_FAILURE(rig.primed());
  settleFor(600);  // the page's entrance has played
  const int uploadsBefore = chart->slideLayer().uploads();
  const int rendersBefore = chart->rasterRenders();

  // Three samples; the frames of each slide after the update's own are checked.
  int slideFrames = 0;
  for (const auto& s : kSamples) {
    SCOPED_TRACE(s[0]);
    const int paintsBefore = chart->paints();
    SyncRecorder recorder(rig.window);
    rig.tickAt(s[0], s[1]);
    ASSERT_DOUBLE_EQ(chart->scaleStart(), chart->scaleTarget()) << "the scale rests for this sample";
    ASSERT_TRUE(chart->slideAnimation().isAnimating());
    std::set<double> positions;
    while (chart->slideAnimation().isAnimating()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      positions.insert(chart->slideLayer().x());
    }
    rig.settle();
    EXPECT_LE(chart->paints() - paintsBefore, 1) << "the chart item is painted at most once per update";
    ASSERT_GE(recorder.frames.size(), 2u);
    // The synchronisation that carries the update itself (new data, a new picture, new texts)
    // is the one that renders the chart; on a loaded machine a frame of the figures' roll may
    // come before it. Every frame after it is a slide frame.
    size_t update = 0;
    while (update < recorder.frames.size() && std::find(recorder.frames[update].begin(), recorder.frames[update].end(),
                                                        chart) == recorder.frames[update].end())
      ++update;
    ASSERT_LT(update, recorder.frames.size()) << "the update renders the chart";
    for (size_t f = 0; f < update; ++f) {
      for (QQuickItem* item : recorder.frames[f]) {
        EXPECT_TRUE(insideFigure(item)) << "rendered before the update: " << describe(item).toStdString();
      }
    }
    for (size_t f = update + 1; f < recorder.frames.size(); ++f) {
      for (QQuickItem* item : recorder.frames[f]) {
        EXPECT_TRUE(insideFigure(item)) << "rendered again on a slide frame: " << describe(item).toStdString();
      }
    }
    slideFrames += int(recorder.frames.size() - update) - 1;
    EXPECT_GE(positions.size(), 5u) << "the picture moves across the slide";
  }
  EXPECT_GE(slideFrames, 15) << "frames were drawn while the chart slid";
  EXPECT_EQ(chart->rasterRenders() - rendersBefore, 3) << "one picture per sample";
  EXPECT_EQ(chart->slideLayer().uploads() - uploadsBefore, 3) << "one texture per sample";
}

// The glass cards shown on the page, in any layout.
void cardsIn(QQuickItem* item, std::vector<QQuickItem*>& out) {
  for (QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    if (child->property("faceElsewhere").isValid()) {
      out.push_back(child);
    } else {
      cardsIn(child, out);
    }
  }
}

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Items under `root` (itself included) with anything to synchronise: a layer holding one of
// them is rendered again in that frame.
void anyDirty(QQuickItem* item, std::vector<QQuickItem*>& out) {
  if (QQuickItemPrivate::get(item)->dirtyAttributes) out.push_back(item);
  for (QQuickItem* child : item->childItems()) anyDirty(child, out);
}

// Once the page has settled, every card's face lies in the still layer, exactly under its card,
// and the card draws only its content; in each layout the page takes.
TEST(LiveFramesTest, ASettledPageDrawsEveryCardsFaceInTheStillLayerUnderItsCard) {
  const QSize sizes[] = {{1120, 760}, {800, 760}, {420, 760}, {1120, 760}};
  LiveFrames rig;
  ASSERT_NE(rig.open("LiveScreen", sizes[0]), nullptr);
  rig.tickAt(1, 1);
  rig.tickAt(3'000'000, 800'000);
  for (const QSize& size : sizes) {
    SCOPED_TRACE(size.width());
    rig.resize(size);
    QQuickItem* still = rig.item(QStringLiteral("live-still-layer"));
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(spinUntil([&] { return still->isVisible(); }, 5000)) << "the faces move to the layer once settled";
    rig.settle();
    std::vector<QQuickItem*> cards;
    cardsIn(rig.page, cards);
    ASSERT_GE(cards.size(), 4u);
    std::vector<QQuickItem*> faces;
    for (QQuickItem* child : still->childItems())
      if (child->isVisible() && child->property("shadowBlur").isValid()) faces.push_back(child);
    EXPECT_EQ(faces.size(), cards.size()) << "one face for each card shown";
    for (QQuickItem* card : cards) {
      EXPECT_TRUE(card->property("faceElsewhere").toBool()) << describe(card).toStdString();
      const QRectF want = sceneRect(card);
      const bool matched = std::any_of(faces.begin(), faces.end(), [&](QQuickItem* f) {
        const QRectF got = sceneRect(f);
        return std::abs(got.x() - want.x()) < 0.01 && std::abs(got.y() - want.y()) < 0.01 &&
               std::abs(got.width() - want.width()) < 0.01 && std::abs(got.height() - want.height()) < 0.01;
      });
      EXPECT_TRUE(matched) << "no face under " << describe(card).toStdString();
    }
  }
}

// The page's entrances (found by their own properties), in any layout.
void entrancesIn(QQuickItem* item, std::vector<QQuickItem*>& out) {
  for (QQuickItem* child : item->childItems()) {
    if (child->property("played").isValid() && child->property("order").isValid()) out.push_back(child);
    entrancesIn(child, out);
  }
}

// The faces are taken once every entrance has played, however long the entrances take: with
// animations five times slower, no frame shows the layer while a block still fades and rises.
TEST(LiveFramesTest, TheFacesMoveToTheirLayerOnlyOnceEveryEntranceHasPlayed) {
  QUnifiedTimer::instance()->setSlowModeEnabled(true);
  const auto restore = qScopeGuard([] { QUnifiedTimer::instance()->setSlowModeEnabled(false); });
  for (const QSize& size : {QSize(1120, 760), QSize(420, 760)}) {
    SCOPED_TRACE(size.width());
    LiveFrames rig;
    int framesLayerShown = 0, framesMidEntrance = 0;
    std::vector<QQuickItem*> entrances;
    const auto conn = QObject::connect(
        &rig.window, &QQuickWindow::beforeSynchronizing, &rig.window,
        [&] {
          QQuickItem* still = rig.scope ? rig.item(QStringLiteral("live-still-layer")) : nullptr;
          if (!still || !still->isVisible()) return;
          ++framesLayerShown;
          entrances.clear();
          entrancesIn(rig.page, entrances);
          for (QQuickItem* e : entrances) {
            // A block that is not shown (the mobile tile on a Wi-Fi link) has no entrance to wait for.
            const auto* target = e->property("target").value<QQuickItem*>();
            if (!target || !target->isVisible()) continue;
            if (!e->property("played").toBool() || e->property("t").toDouble() < 1) {
              ++framesMidEntrance;
              break;
            }
          }
        },
        Qt::DirectConnection);
    ASSERT_NE(rig.open("LiveScreen", size), nullptr);
    QQuickItem* still = rig.item(QStringLiteral("live-still-layer"));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(spinUntil([&] { return still->isVisible(); }, 15000)) << "the faces move once the entrances end";
    EXPECT_TRUE(spinUntil([&] { return framesLayerShown > 0; })) << "a frame shows the layer";
    QObject::disconnect(conn);
    entrances.clear();
    entrancesIn(rig.page, entrances);
    EXPECT_GE(entrances.size(), 6u);
    EXPECT_EQ(framesMidEntrance, 0) << "frames that drew the layer while an entrance still played";
  }
}

// The still layer is rendered once and then left alone: samples and the frames of their slides
// change nothing inside it.
TEST(LiveFramesTest, NoFrameOfASlideRendersTheStillLayerAgain) {
  LiveFrames rig;
  ASSERT_NE(rig.open("LiveScreen"), nullptr);
  AreaChart* chart = rig.chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_NO_FATAL_FAILURE(rig.primed());
  QQuickItem* still = rig.item(QStringLiteral("live-still-layer"));
  settleFor(100);

  std::vector<std::vector<QQuickItem*>> frames;
  const auto conn = QObject::connect(
      &rig.window, &QQuickWindow::beforeSynchronizing, &rig.window,
      [&] {
        frames.emplace_back();
        anyDirty(still, frames.back());
      },
      Qt::DirectConnection);
  for (const auto& s : kSamples) {
    rig.tickAt(s[0], s[1]);
    ASSERT_TRUE(chart->slideAnimation().isAnimating());
    while (chart->slideAnimation().isAnimating()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    rig.settle();
  }
  QObject::disconnect(conn);
  EXPECT_GE(frames.size(), 15u) << "frames were drawn while the chart slid";
  for (size_t f = 0; f < frames.size(); ++f) {
    for (QQuickItem* item : frames[f])
      ADD_FAILURE() << "frame " << f << " renders the still layer for " << describe(item).toStdString();
  }
  EXPECT_TRUE(still->isVisible()) << "the faces stayed in the layer";
}

}  // namespace
