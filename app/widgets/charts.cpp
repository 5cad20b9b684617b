/*
 * Turns value series into smooth filled curves and draws the ring gauges and the circling comet.
 * AreaChart sends each change through rebuilt, which picks the vertical scale and decides between
 * a slide and a still picture. While a scrolling chart's scale rests, the curves are rendered once
 * into SlideLayer's texture and the frames merely move it; otherwise paint draws them anew for
 * each frame. A generation counter, raised by rebuilt, tells the cached paths and the layer image
 * when they are out of date. The ring items share ringIn for their geometry.
 */
#include "widgets/charts.h"

#include <QAccessible>
#include <QConicalGradient>
#include <QQmlContext>
#include <QQmlProperty>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <algorithm>
#include <cmath>

#include "core/easing.h"
#include "core/brand.h"
#include "widgets/blur.h"
#include "widgets/painted_value.h"

namespace vlm::app {

// Eight equal sections of the dial cover unequal ranges, linear within each. For 75 the section is
// 50 to 100, i is 4, and the result is (4 + 0.5) / 8 = 0.5625. Values from 1000 up, and NaN, give
// a full dial.
double gaugeFraction(double x) {
  static constexpr double b[] = {0, 5, 10, 25, 50, 100, 250, 500, 1000};
  if (std::isnan(x)) return 1;
  if (x <= 0) return 0;
  for (int i = 0; i < 8; ++i) {
    if (b[i] <= x && x < b[i + 1]) return (i + (x - b[i]) / (b[i + 1] - b[i])) / 8.0;
  }
  return 1;
}

namespace chart {

double computeMax(const std::vector<std::vector<double>>& series, double minMax) {
  double m = minMax;
  for (const auto& s : series) {
    for (double v : s) {
      // Needs its own test, since std::max(m, NaN) would return m and hide the value. A NaN scale
      // later puts every point on the base line.
      if (std::isnan(v)) return std::nan("");
      m = std::max(m, v);
    }
  }
  // Leaves headroom: a peak of 100 gives a top of 115, so the curve rises to about 87 % of the
  // usable height.
  return m * 1.15;
}

// A scrolling chart keeps one sample outside the left edge, so n samples span the width in n - 2
// steps: width 300 and n 32 give a step of 10. A fixed chart fits all its samples in n - 1 steps.
double stepFor(double width, int n, bool scrolling) { return scrolling ? width / (n - 2) : width / (n - 1); }

std::vector<QPointF> seriesPoints(const std::vector<double>& values, double w, double h, double m, bool scrolling) {
  std::vector<QPointF> pts;
  const int n = static_cast<int>(values.size());
  if (n < 2) return pts;
  const double step = stepFor(w, n, scrolling);
  pts.reserve(n);
  for (int k = 0; k < n; ++k) {
    // When scrolling, the first point lies at -step and the last at exactly w.
    const double x = scrolling ? step * (k - 1) : step * k;
    double r = values[k] / m;
    // NaN must be caught before the clamp, which would pass it on into the path. It arises from a
    // NaN scale, a NaN value or 0 / 0.
    r = std::isnan(r) ? 0 : std::clamp(r, 0.0, 1.0);
    // Zero lies at h - 2 and the top at 2. The two units of margin hold half of the 2.6 wide line,
    // which would otherwise be cut at the edges.
    pts.emplace_back(x, h - 2 - r * (h - 4));
  }
  return pts;
}

// Catmull-Rom spline written as cubic Bézier pieces: it passes through every point, and each
// handle is a sixth of the distance between the neighbours. The first and last points stand in for
// their missing neighbours.
QPainterPath smooth(const std::vector<QPointF>& p) {
  QPainterPath path;
  if (p.empty()) return path;
  path.moveTo(p[0]);
  const size_t n = p.size();
  for (size_t k = 0; k + 1 < n; ++k) {
    const QPointF& p0 = k == 0 ? p[k] : p[k - 1];
    const QPointF& p1 = p[k];
    const QPointF& p2 = p[k + 1];
    const QPointF& p3 = k + 2 < n ? p[k + 2] : p[k + 1];
    // y grows downward: "not below the lower end" means not larger than the larger y.
    const double floorY = std::max(p1.y(), p2.y());
    // The limit stops the curve from sagging under the base line after a drop. For y values 50,
    // 98, 98 the handle would be at 98 + 48 / 6 = 106; it is held at 98.
    const QPointF c1(p1.x() + (p2.x() - p0.x()) / 6, std::min(p1.y() + (p2.y() - p0.y()) / 6, floorY));
    const QPointF c2(p2.x() - (p3.x() - p1.x()) / 6, std::min(p2.y() - (p3.y() - p1.y()) / 6, floorY));
    path.cubicTo(c1, c2, p2);
  }
  return path;
}

std::optional<SeriesPaths> seriesPaths(const std::vector<double>& values, double w, double h, double m,
                                       bool scrolling) {
  if (values.size() < 2) return std::nullopt;
  const auto pts = seriesPoints(values, w, h, m, scrolling);
  SeriesPaths out;
  out.line = smooth(pts);
  out.area = out.line;
  // The area goes down to the full height h, below the base line at h - 2, so the fill reaches the
  // item's lower edge.
  out.area.lineTo(pts.back().x(), h);
  out.area.lineTo(pts.front().x(), h);
  out.area.closeSubpath();
  return out;
}

// Gives one level per series if each varies by less than one device pixel, and nullopt as soon as
// one does not. Equal levels let rebuilt recognise a picture that is already on screen. A smallest
// y of 40.1 at ratio 2 is stored as 321 quarter pixels.
std::optional<std::vector<int>> flatLevels(const std::vector<std::vector<double>>& series, double h, double m,
                                           double dpr) {
  std::vector<int> levels;
  for (const auto& s : series) {
    if (s.size() < 2) {
      // Keeps the list aligned with the series: a series too short to draw still takes a place,
      // with a value no drawn curve yields.
      levels.push_back(-1);
      continue;
    }
    // x does not matter for the heights; 1 keeps the point helper's arithmetic.
    const auto pts = seriesPoints(s, 1, h, m, false);
    const auto [lo, hi] =
        std::minmax_element(pts.begin(), pts.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    if ((hi->y() - lo->y()) * dpr >= 1.0) return std::nullopt;
    levels.push_back(static_cast<int>(std::lround(lo->y() * dpr * 4)));  // quarter device pixels
  }
  return levels;
}

std::optional<RasterPlan> rasterPlan(const std::vector<std::vector<double>>& series, double width, double height,
                                     double dpr) {
  const int n = series.empty() ? 0 : static_cast<int>(series.front().size());
  if (n <= 2 || width <= 0 || height <= 0) return std::nullopt;
  for (const auto& s : series) {
    // One picture moves as a whole, so every series must have the same step and hence the same
    // length.
    if (static_cast<int>(s.size()) != n) return std::nullopt;
  }
  RasterPlan plan;
  plan.step = width / (n - 2);
  // The strip for the sample left of the edge is rounded up to whole device pixels, so the chart's
  // origin falls on a pixel boundary in the image. Width 300 with 33 samples gives a step of
  // 9.677; at ratio 1.5 that is 14.52 pixels, rounded to 15, so pad is 10.
  plan.pad = std::ceil(plan.step * dpr) / dpr;
  const double iw = std::ceil((width + plan.pad) * dpr), ih = std::ceil(height * dpr);
  // Without a plan the chart falls back to painting its curves directly.
  if (iw > kMaxRasterSide || ih > kMaxRasterSide) return std::nullopt;
  plan.imageSize = QSize(static_cast<int>(iw), static_cast<int>(ih));
  return plan;
}

}  // namespace chart

// ---- AreaChart --------------------------------------------------------------------------

SlideLayer::SlideLayer(QQuickItem* parent) : QQuickItem(parent) {
  // Without this flag the scene graph would not call updatePaintNode. The layer stays hidden until
  // placeLayer has a plan for it.
  setFlag(ItemHasContents);
  setVisible(false);
}

void SlideLayer::setImage(const QImage& image, double dpr) {
  image_ = image;
  fresh_ = true;
  setSize(QSizeF(image.width() / dpr, image.height() / dpr));
  update();
}

// Runs in the scene graph's sync step, with the GUI thread held, so image_ and fresh_ can be read
// and written without a lock. The returned node replaces the old one, which is why the old one is
// deleted here.
QSGNode* SlideLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  if (image_.isNull() || !window()) {
    delete node;
    return nullptr;
  }
  if (fresh_ || !node) {
    // A new update's picture: a new texture once, then frames only move the item.
    delete node;
    node = window()->createImageNode();
    // Ties the texture to the node, so deleting the node for the next picture also frees its
    // texture.
    node->setOwnsTexture(true);
    // The image is made at device resolution, one texel per pixel, so no smoothing is wanted.
    node->setFiltering(QSGTexture::Nearest);
    node->setTexture(window()->createTextureFromImage(image_));
    fresh_ = false;
    ++uploads_;
  }
  node->setRect(boundingRect());
  return node;
}

AreaChart::AreaChart(QQuickItem* parent)
    : QQuickPaintedItem(parent), slide_(1000, true), follower_(this, slide_.ticker()), layer_(this) {
  setAntialiasing(true);
  // The layer is a child wider than the chart by the pad strip; clipping hides what sticks out.
  setClip(true);
  connect(&slide_, &PacedAnimation::valueChanged, this, [this] {
    Q_EMIT slideChanged();
    slideFrame();
  });
}

AreaChart::~AreaChart() = default;

// There is no test for equality: the same values set again still count as a new update and may
// start a slide. The shown levels are kept here on purpose, as rebuilt compares the new series
// against them.
void AreaChart::setSeries(const QVariantList& series) {
  seriesVar_ = series;
  series_.clear();
  for (const QVariant& s : series) {
    std::vector<double> values;
    for (const QVariant& v : s.toList()) values.push_back(v.toDouble());
    series_.push_back(std::move(values));
  }
  Q_EMIT seriesChanged();
  rebuilt();
}

void AreaChart::setColors(const QVariantList& colors) {
  // New colours change the picture but not its levels, so rebuilt would take the old picture for
  // the current one if the levels were kept.
  forgetShownLevels();
  colorsVar_ = colors;
  colors_.clear();
  for (const QVariant& c : colors) colors_.push_back(c.value<QColor>());
  Q_EMIT colorsChanged();
  rebuilt();
}

void AreaChart::setScrolling(bool on) { reshape(scrolling_, on, &AreaChart::scrollingChanged); }

void AreaChart::setMinMax(double v) { reshape(minMax_, v, &AreaChart::minMaxChanged); }

// Shared by the setters that change the curves' shape or scale. An unchanged value ends here; a
// real change drops the recorded levels first, so that rebuilt must draw.
template <class T>
void AreaChart::reshape(T& field, const T& value, void (AreaChart::*changed)()) {
  if (!setNotifying(this, field, value, changed)) return;
  forgetShownLevels();
  rebuilt();
}

void AreaChart::setGrid(bool on) { setPainted(this, grid_, on, &AreaChart::gridChanged); }

void AreaChart::setTextColor(const QColor& c) { setPainted(this, textColor_, c, &AreaChart::textColorChanged); }

void AreaChart::setSemanticLabel(const QString& label) {
  if (label == semanticLabel_) return;
  semanticLabel_ = label;
  Q_EMIT semanticLabelChanged();
  exposeLabel();
}

void AreaChart::exposeLabel() {
  // Through QML's Accessible attached properties, resolved in the context that made the
  // chart: with a label it is one picture with that name; without, it is left out.
  QQmlContext* context = qmlContext(this);
  // Labels set while the item is still being created are written later, when componentComplete
  // calls this again.
  if (!complete_ || !context) return;
  QQmlProperty(this, QStringLiteral("Accessible.role"), context).write(int(QAccessible::Graphic));
  QQmlProperty(this, QStringLiteral("Accessible.name"), context).write(semanticLabel_);
  QQmlProperty(this, QStringLiteral("Accessible.ignored"), context).write(semanticLabel_.isEmpty());
}

// Eases between two scales: from 115 to 230 with the eased value at 0.5, the top is 172.5. With
// equal finite ends it is constant, which is what lets the layer stand in for painting.
double AreaChart::shownTop() const { return start_ + (target_ - start_) * easeOut(slide_.value()); }

void AreaChart::rebuilt() {
  ++generation_;  // a new painter: the raster image is rendered anew once
  if (!complete_) return;
  const double dpr = devicePixelRatio();
  if (!started_) {
    started_ = true;
    // The first picture takes its scale at once, as there is no earlier one to ease from.
    start_ = target_ = chart::computeMax(series_, minMax_);
    if (scrolling_) shownLevels_ = chart::flatLevels(series_, height(), target_, dpr);
    placeLayer();
    update();
    return;
  }
  // Must come before target_ is overwritten and the slide restarts: it takes the scale visible at
  // this moment, so an update in the middle of a slide continues without a jump.
  start_ = shownTop();
  target_ = chart::computeMax(series_, minMax_);
  // A flat picture under a resting scale slides without changing a pixel (quiet traffic all
  // the time): it is drawn once, at rest, and not at all when it is the picture on screen.
  if (scrolling_ && start_ == target_) {
    if (auto levels = chart::flatLevels(series_, height(), target_, dpr)) {
      // A running slide may still show an in-between position, so equal levels count as the same
      // picture only at rest. The comparison also has to precede the move on the next line.
      const bool same = shownLevels_ && *shownLevels_ == *levels && !slide_.isAnimating();
      shownLevels_ = std::move(levels);
      if (!same) {
        slide_.finish();
        placeLayer();
        update();
      }
      return;
    }
  }
  // A moving curve has no fixed levels; clearing them makes the next flat picture be drawn at
  // least once.
  shownLevels_.reset();
  // Restarted before placeLayer, which takes the layer's position from the slide's value.
  slide_.forward();
  placeLayer();
  update();
}

void AreaChart::componentComplete() {
  QQuickPaintedItem::componentComplete();
  // Set before exposeLabel and rebuilt, since both do little or nothing until it is true.
  // Properties assigned during creation thus lead to a single first picture.
  complete_ = true;
  follower_.follow();
  exposeLabel();
  rebuilt();
}

void AreaChart::geometryChange(const QRectF& g, const QRectF& old) {
  QQuickPaintedItem::geometryChange(g, old);
  // The levels were measured against the old height. A mere move keeps them.
  if (g.size() != old.size()) forgetShownLevels();
  placeLayer();
  update();
}

void AreaChart::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickPaintedItem::itemChange(change, data);
  // A scene change without a window means the item is leaving its scene, so there is nothing to
  // draw for. Another pixel ratio invalidates both the levels and the layer image.
  if (change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && data.window)) {
    forgetShownLevels();
    placeLayer();
    update();
  }
}

double AreaChart::devicePixelRatio() const { return window() ? window()->effectiveDevicePixelRatio() : 1.0; }

QColor AreaChart::colorFor(size_t i) const {
  if (colors_.empty()) return textColor_;
  // Colours repeat when there are more series than colours: with two colours, the third series
  // gets the first one again.
  return colors_[i % colors_.size()];
}

void AreaChart::paintSeries(QPainter& p, double top, double shift, double w, double h) {
  // The paths belong to one update: new series under the same size and top need new ones.
  if (pathsGeneration_ != generation_ || QSizeF(w, h) != pathsSize_ || !(top == pathsTop_)) {
    // The top is compared as !(a == b), so a NaN top always rebuilds. While the scale eases, the
    // top changes and paths are made anew; at a resting scale just the translation below differs
    // between frames.
    paths_.clear();
    for (const auto& s : series_) paths_.push_back(chart::seriesPaths(s, w, h, top, scrolling_));
    pathsSize_ = QSizeF(w, h);
    pathsTop_ = top;
    pathsGeneration_ = generation_;
  }
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (!paths_[i]) continue;
    const int n = static_cast<int>(series_[i].size());
    const QColor c = colorFor(i);
    p.save();
    // shift counts in steps, from 1 down to 0. At 1, sample k stands at step * k, where the same
    // sample stood as number k + 1 before the update, so the slide begins without a jump.
    p.translate(chart::stepFor(w, n, scrolling_) * shift, 0);
    QLinearGradient fill(0, 0, 0, h);
    const QColor c0 = withOpacity(c, c.alphaF() * 0.35), c1 = withOpacity(c, 0);
    fill.setColorAt(0, c0);
    fill.setColorAt(1, c1);
    p.fillPath(paths_[i]->area, fill);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(paths_[i]->line);
    p.restore();
  }
}

std::optional<chart::RasterPlan> AreaChart::layerPlan() const {
  // A moving scale changes the curves' shape, which no shifted picture can show. NaN never equals
  // itself, so a NaN scale is painted directly as well.
  if (!complete_ || !scrolling_ || start_ != target_) return std::nullopt;
  return chart::rasterPlan(series_, width(), height(), devicePixelRatio());
}

bool AreaChart::layerStale() const {
  return layer_.image().isNull() || imageGeneration_ != generation_ || imageSize_ != size() ||
         imageDpr_ != devicePixelRatio();
}

// Shows, hides and moves the layer, and returns whether it stands in for the painted curves. It
// depends on start_, target_ and the slide's value, so callers set those first.
bool AreaChart::placeLayer() {
  const auto plan = layerPlan();
  if (!plan) {
    layer_.setVisible(false);
    return false;
  }
  if (layerStale()) {
    // A page may hand over its series one by one in one turn: the picture is made once,
    // before the next frame, from the last of them.
    if (window()) {
      polish();
    } else {
      renderLayer(*plan);
    }
  }
  const double shift = 1 - slide_.value();
  // The image begins pad to the left of the chart's origin. With step 9.677 and pad 10 it travels
  // from x = -0.323 at the start of the slide to -10 at its end.
  layer_.setPosition(QPointF(shift * plan->step - plan->pad, 0));
  layer_.setVisible(true);
  return true;
}

void AreaChart::updatePolish() {
  QQuickPaintedItem::updatePolish();
  // Checks the plan again, since the size, series or scale may have changed between the request
  // and this call.
  if (const auto plan = layerPlan(); plan && layerStale()) renderLayer(*plan);
}

void AreaChart::renderLayer(const chart::RasterPlan& plan) {
  const double dpr = devicePixelRatio();
  QImage img(plan.imageSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter ip(&img);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.scale(dpr, dpr);
    ip.translate(plan.pad, 0);
    // Drawn with shift 0, because the layer's position supplies the slide. The translation by pad
    // makes room for the sample that lies left of the edge.
    paintSeries(ip, target_, 0, width(), height());
  }
  layer_.setImage(img, dpr);
  // These three values are what layerStale compares; they must describe exactly the picture just
  // handed over, or it would be rendered again or kept too long.
  imageGeneration_ = generation_;
  imageSize_ = size();
  imageDpr_ = dpr;
  ++rasterRenders_;
}

void AreaChart::slideFrame() {
  // The scale rests: the picture of this update moves, nothing is painted.
  if (layer_.isVisible() && placeLayer()) return;
  // Reached when the curves are painted directly, or when the layer has just lost its plan and
  // paint has to take over.
  update();
}

void AreaChart::paint(QPainter* painter) {
  ++paints_;
  QPainter& p = *painter;
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(QRectF(0, 0, w, h));
  if (grid_) {
    p.setPen(QPen(withOpacity(textColor_, 0.06), 1));
    for (int i = 1; i <= 3; ++i) p.drawLine(QPointF(0, h * i / 4), QPointF(w, h * i / 4));
  }
  // Over the grid, the layer shows the series while the scale rests.
  if (layer_.isVisible()) return;
  // A fixed chart does not move sideways; its slide drives nothing but the easing of the scale.
  const double shift = scrolling_ ? 1 - slide_.value() : 0;
  paintSeries(p, shownTop(), shift, w, h);
}

// ---- SpeedRingPainter -------------------------------------------------------------------

namespace {

// Qt measures angles counter-clockwise from 3 o'clock; the ring measures clockwise from the top.
int qtAngle16(double clockwiseFromTopDeg) { return qRound((90.0 - clockwiseFromTopDeg) * 16); }

// The ring that the speed ring and the orbit both draw on: centred, its stroke 4.5 % of the
// smaller side, the stroke's middle one stroke width inside the edge. None in an empty item.
struct Ring {
  QPointF centre;
  double stroke = 0;
  double radius = 0;
  QRectF box() const { return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius); }
};

// `room`: the share of the ring's side kept free around it on every side.
std::optional<Ring> ringIn(const QQuickItem& item, double room = 0) {
  // Divides so that the ring plus its room on both sides fills the smaller side: 140 with room 0.2
  // gives a ring side of 100 and 20 free on each side.
  const double side = std::min(item.width(), item.height()) / (1 + 2 * room);
  if (side <= 0) return std::nullopt;
  // For side 100 the stroke is 4.5 and the radius 45.5, so the stroke's outer edge ends 2.25
  // inside the ring's square.
  const double stroke = 0.045 * side;
  return Ring{QPointF(item.width() / 2, item.height() / 2), stroke, side / 2 - stroke};
}

}  // namespace

SpeedRingPainter::SpeedRingPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

// One signal serves all five properties, so a binding on any of them is evaluated again when
// another changes.
void SpeedRingPainter::setProgress(double v) { setPainted(this, progress_, v, &SpeedRingPainter::changed); }
void SpeedRingPainter::setGauge(double v) { setPainted(this, gauge_, v, &SpeedRingPainter::changed); }
void SpeedRingPainter::setFirstColor(const QColor& c) { setPainted(this, first_, c, &SpeedRingPainter::changed); }
void SpeedRingPainter::setLastColor(const QColor& c) { setPainted(this, last_, c, &SpeedRingPainter::changed); }
void SpeedRingPainter::setTextColor(const QColor& c) { setPainted(this, text_, c, &SpeedRingPainter::changed); }

// Takes a dial fraction and limits it to 0..1 first. 0.5625 gives 33.75, so 34 of the 60 ticks are
// lit.
int SpeedRingPainter::litTicks(double gauge) { return static_cast<int>(std::lround(std::clamp(gauge, 0.0, 1.0) * 60)); }

void SpeedRingPainter::paint(QPainter* painter) {
  const auto shape = ringIn(*this, kGlowRoom);
  if (!shape) return;
  QPainter& p = *painter;
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = shape->centre;
  const double a = shape->stroke, R = shape->radius;
  const QRectF ring = shape->box();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(withOpacity(text_, 0.07), a));
  p.drawEllipse(ring);

  const double progress = std::clamp(progress_, 0.0, 1.0);
  // At zero progress the round cap and the white dot would still leave a mark at the top, so
  // nothing is drawn.
  if (progress > 0.001) {
    // Clockwise from the top: first colour, last at 0.6 of the turn, first again at the end.
    // Qt's conical gradient runs counter-clockwise, so the stops are mirrored.
    QConicalGradient sweep(c, 90);
    sweep.setColorAt(0, first_);
    sweep.setColorAt(0.4, last_);
    sweep.setColorAt(1, first_);
    // A negative span runs clockwise: progress 0.25 starts at 1440, the top, and spans -1440 to 3
    // o'clock.
    const int start = qtAngle16(0), span = -qRound(progress * 360 * 16);
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The layer covers the whole item, not just the ring, so the blur can spread into the free
    // room. It lies under the crisp arc, which is drawn afterwards.
    QImage glow(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)),
                QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
      QPainter gp(&glow);
      gp.setRenderHint(QPainter::Antialiasing);
      gp.scale(dpr, dpr);
      gp.setPen(QPen(QBrush(sweep), 1.6 * a, Qt::SolidLine, Qt::RoundCap));
      gp.drawArc(ring, start, span);
    }
    blurImage(glow, 0.8 * a * dpr);
    glow.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(0, 0), glow);
    p.setPen(QPen(QBrush(sweep), a, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, start, span);
    // Same end as the arc, now in radians clockwise from 3 o'clock: progress 0.25 gives 0 and puts
    // the dot at the right.
    const double endRad = (progress * 360 - 90) * M_PI / 180;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x() + R * std::cos(endRad), c.y() + R * std::sin(endRad)), 0.32 * a, 0.32 * a);
  }

  const int lit = litTicks(gauge_);
  for (int i = 0; i < 60; ++i) {
    const bool major = i % 5 == 0;
    const double rad = (i * 6.0 - 90) * M_PI / 180;
    // Ticks lie inside the ring and point to its centre. With R 45.5 and a 4.5 they start at
    // 36.95; every fifth one runs to 32.9, the others to about 34.5.
    const double r0 = R - 1.9 * a, r1 = r0 - (major ? 0.9 : 0.55) * a;
    // A lit tick's colour depends on its place on the dial and not on the gauge, so ticks keep
    // their colour as more light up.
    const QColor col = i < lit ? lerpColor(first_, last_, i / 60.0) : withOpacity(text_, 0.12);
    p.setPen(QPen(col, (major ? 0.22 : 0.16) * a, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() + r0 * std::cos(rad), c.y() + r0 * std::sin(rad)),
               QPointF(c.x() + r1 * std::cos(rad), c.y() + r1 * std::sin(rad)));
  }
}

// ---- Orbit ------------------------------------------------------------------------------

Orbit::Orbit(QQuickItem* parent) : QQuickPaintedItem(parent), anim_(2600, false), follower_(this, anim_.ticker()) {
  setAntialiasing(true);
  // The comet is painted once, head at the top, and turned about the centre on each frame:
  // the scene graph turns the finished picture instead of painting it anew 60 times a second.
  setTransformOrigin(QQuickItem::Center);
  connect(&anim_, &PacedAnimation::valueChanged, this, [this] {
    Q_EMIT tChanged();
    // A value of 0.25 turns the item by 90 degrees clockwise. Rotation triggers no repaint, so
    // paint runs again for a new colour or size but not for each frame.
    setRotation(anim_.value() * 360);
  });
}

void Orbit::setColor(const QColor& c) { setPainted(this, color_, c, &Orbit::colorChanged); }

void Orbit::componentComplete() {
  QQuickPaintedItem::componentComplete();
  follower_.follow();
  anim_.repeat();
}

void Orbit::paint(QPainter* painter) {
  const auto shape = ringIn(*this);
  if (!shape) return;
  QPainter& p = *painter;
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = shape->centre;
  const double a = shape->stroke;
  const double headDeg = 0;                     // the item's rotation carries it round
  const double lengthDeg = 5.0 * 180.0 / 11.0;  // 5π/11 rad
  // Counter-clockwise from the head runs back along the tail.
  QConicalGradient shade(c, 90 - headDeg);
  shade.setColorAt(0, color_);
  // The tail is 81.8 degrees long, so the colour has faded out at 0.227 of the turn. The clear
  // stop at 1 keeps the rest transparent, including the round cap beyond the tail's end.
  shade.setColorAt(lengthDeg / 360, withOpacity(color_, 0));
  shade.setColorAt(1, withOpacity(color_, 0));
  p.setPen(QPen(QBrush(shade), a, Qt::SolidLine, Qt::RoundCap));
  // The positive span of 1309 sixteenths runs counter-clockwise from the top, against the
  // direction of rotation, so the tail trails behind the head.
  p.drawArc(shape->box(), qtAngle16(headDeg), qRound(lengthDeg * 16));
}

}  // namespace vlm::app
