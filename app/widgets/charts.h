#pragma once
// The shared drawing elements: AreaChart (smoothed series over soft fills, sliding one step
// per update for live data), SpeedRing's painter, the idle Orbit comet, gaugeFraction.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "core/animation_scope.h"
#include "core/paced_animation.h"

namespace vlm::app {

// Lit fraction of the speed gauge for a speed in Mbps: eight equal steps over
// 0, 5, 10, 25, 50, 100, 250, 500, 1000.
double gaugeFraction(double mbps);

namespace chart {

struct SeriesPaths {
  QPainterPath line;
  QPainterPath area;
};

// The greatest of minMax and every value, times 1.15 (NaN propagates).
double computeMax(const std::vector<std::vector<double>>& series, double minMax);
// Horizontal distance between points: width / (n - 2) when sliding, else width / (n - 1).
double stepFor(double width, int n, bool scrolling);
// Points of one series in a box of width w and height h at scale top m.
std::vector<QPointF> seriesPoints(const std::vector<double>& values, double w, double h, double m, bool scrolling);
// The smooth curve through the points; no segment dips below the lower of its two ends.
QPainterPath smooth(const std::vector<QPointF>& points);
// Line and area path of one series; empty paths for fewer than 2 values.
std::optional<SeriesPaths> seriesPaths(const std::vector<double>& values, double w, double h, double m, bool scrolling);
// Size in device pixels of the slide's raster image, or nullopt when the raster path must be
// given up (too few values, empty box, unequal lengths, larger than 8192 on a side).
struct RasterPlan {
  QSize imageSize;
  double step = 0;
  double pad = 0;
};
std::optional<RasterPlan> rasterPlan(const std::vector<std::vector<double>>& series, double width, double height,
                                     double dpr);
constexpr int kMaxRasterSide = 8192;
// Where each series lies, in device pixels from the top, when every series is flat: all its
// points within one device pixel of each other in a box of height h at scale top m (a
// series of fewer than 2 values, which draws nothing, counts as flat at -1). nullopt when
// any series has a visible slope. A flat picture looks the same at every step of a slide.
std::optional<std::vector<int>> flatLevels(const std::vector<std::vector<double>>& series, double h, double m,
                                           double dpr);

}  // namespace chart

// The sliding chart's picture of one update: the image is turned into a texture once and then
// only moved, so a frame of the slide changes one node's position and paints nothing.
class SlideLayer : public QQuickItem {
  Q_OBJECT
 public:
  explicit SlideLayer(QQuickItem* parent = nullptr);
  // Shows `image` (device pixels at `dpr`); a texture is made from it at the next sync.
  void setImage(const QImage& image, double dpr);
  const QImage& image() const { return image_; }
  // How many textures were made (once per image).
  int uploads() const { return uploads_; }

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QImage image_;
  bool fresh_ = false;
  int uploads_ = 0;
};

class AreaChart : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList series READ series WRITE setSeries NOTIFY seriesChanged)
  Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
  Q_PROPERTY(bool scrolling READ scrolling WRITE setScrolling NOTIFY scrollingChanged)
  Q_PROPERTY(double minMax READ minMax WRITE setMinMax NOTIFY minMaxChanged)
  Q_PROPERTY(bool grid READ grid WRITE setGrid NOTIFY gridChanged)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
  Q_PROPERTY(QString semanticLabel READ semanticLabel WRITE setSemanticLabel NOTIFY semanticLabelChanged)
  Q_PROPERTY(double slide READ slide NOTIFY slideChanged)
  Q_PROPERTY(int rasterRenders READ rasterRenders NOTIFY slideChanged)
 public:
  explicit AreaChart(QQuickItem* parent = nullptr);
  ~AreaChart() override;

  QVariantList series() const { return seriesVar_; }
  void setSeries(const QVariantList& series);
  QVariantList colors() const { return colorsVar_; }
  void setColors(const QVariantList& colors);
  bool scrolling() const { return scrolling_; }
  void setScrolling(bool on);
  double minMax() const { return minMax_; }
  void setMinMax(double v);
  bool grid() const { return grid_; }
  void setGrid(bool on);
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& c);
  QString semanticLabel() const { return semanticLabel_; }
  void setSemanticLabel(const QString& label);
  double slide() const { return slide_.value(); }
  // How many times the raster image was rendered (once per update while the scale rests).
  int rasterRenders() const { return rasterRenders_; }
  double scaleStart() const { return start_; }
  double scaleTarget() const { return target_; }
  // The scale top shown at this moment.
  double shownTop() const;
  PacedAnimation& slideAnimation() { return slide_; }
  // The picture of a resting scale's slide (hidden while the series are painted directly).
  SlideLayer& slideLayer() { return layer_; }
  // How many times the item itself was painted.
  int paints() const { return paints_; }

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void seriesChanged();
  void colorsChanged();
  void scrollingChanged();
  void minMaxChanged();
  void gridChanged();
  void textColorChanged();
  void semanticLabelChanged();
  void slideChanged();

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void updatePolish() override;

 private:
  void rebuilt();
  // A setting that changes the picture's shape: a new value rebuilds the chart.
  template <class T>
  void reshape(T& field, const T& value, void (AreaChart::*changed)());
  // Settings other than the data changed: the picture on screen is no longer known.
  void forgetShownLevels() { shownLevels_.reset(); }
  void exposeLabel();
  QColor colorFor(size_t i) const;
  void paintSeries(QPainter& p, double top, double shift, double w, double h);
  double devicePixelRatio() const;
  // Shows the slide through the layer when the raster path applies, else hides it; true
  // when the layer shows the series.
  bool placeLayer();
  std::optional<chart::RasterPlan> layerPlan() const;
  // The layer's image is not the one of this update, size and pixel ratio.
  bool layerStale() const;
  // The series at rest, one step wider than the box, into the layer's image.
  void renderLayer(const chart::RasterPlan& plan);
  // A slide frame: the layer moves, or, while the series are painted directly, a repaint.
  void slideFrame();

  QVariantList seriesVar_;
  QVariantList colorsVar_;
  std::vector<std::vector<double>> series_;
  std::vector<QColor> colors_;
  bool scrolling_ = false;
  double minMax_ = 1;
  bool grid_ = false;
  QColor textColor_ = Qt::white;
  QString semanticLabel_;
  bool complete_ = false;
  bool started_ = false;
  double start_ = 0;
  double target_ = 0;
  PacedAnimation slide_;
  ScopeFollower follower_;
  // The flat levels on screen while the picture rests flat (see chart::flatLevels).
  std::optional<std::vector<int>> shownLevels_;
  // Path cache for one update, size and scale top.
  std::vector<std::optional<chart::SeriesPaths>> paths_;
  QSizeF pathsSize_;
  double pathsTop_ = -1;
  int pathsGeneration_ = -1;
  // Raster cache: one image per update (generation), size and pixel ratio, shown by the layer.
  SlideLayer layer_;
  int imageGeneration_ = -1;
  int generation_ = 0;
  QSizeF imageSize_;
  double imageDpr_ = 0;
  int rasterRenders_ = 0;
  int paints_ = 0;
};

// The painter of the speed test's ring: track, arc with glow and end dot, 60 gauge ticks.
// The transitions of progress, gauge and colour are done by the QML element around it.
class SpeedRingPainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // The glow reaches past the ring: a pen 1.6 strokes wide (0.8 stroke beyond the ring) blurred
  // with a sigma of 0.8 stroke, which fades out within three sigmas; with the stroke 0.045 of
  // the ring's side that is 0.1 of the side outside the ring's own square. The item is that
  // much larger on every side, so the glow is never cut off at the item's edge.
  Q_PROPERTY(double glowRoom MEMBER kGlowRoom CONSTANT)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
  Q_PROPERTY(double gauge READ gauge WRITE setGauge NOTIFY changed)
  Q_PROPERTY(QColor firstColor READ firstColor WRITE setFirstColor NOTIFY changed)
  Q_PROPERTY(QColor lastColor READ lastColor WRITE setLastColor NOTIFY changed)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY changed)
 public:
  static constexpr double kGlowRoom = 0.1;
  explicit SpeedRingPainter(QQuickItem* parent = nullptr);
  double progress() const { return progress_; }
  void setProgress(double v);
  double gauge() const { return gauge_; }
  void setGauge(double v);
  QColor firstColor() const { return first_; }
  void setFirstColor(const QColor& c);
  QColor lastColor() const { return last_; }
  void setLastColor(const QColor& c);
  QColor textColor() const { return text_; }
  void setTextColor(const QColor& c);
  void paint(QPainter* painter) override;
  // How many ticks are lit for a gauge value.
  static int litTicks(double gauge);

 Q_SIGNALS:
  void changed();

 private:
  double progress_ = 0;
  double gauge_ = 0;
  QColor first_ = Qt::white;
  QColor last_ = Qt::white;
  QColor text_ = Qt::white;
};

// The idle comet circling the ring once every 2.6 s (an ordinary, unpaced ticker that
// stands still where the animation scope is off).
class Orbit : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(double t READ t NOTIFY tChanged)
 public:
  explicit Orbit(QQuickItem* parent = nullptr);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  double t() const { return anim_.value(); }
  PacedAnimation& animation() { return anim_; }
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void colorChanged();
  void tChanged();

 protected:
  void componentComplete() override;

 private:
  QColor color_ = Qt::white;
  PacedAnimation anim_;
  ScopeFollower follower_;
};

}  // namespace vlm::app
