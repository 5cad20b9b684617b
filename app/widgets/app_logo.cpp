/*
 * Paints a rounded-square picture from vector shapes whose measures scale with the side, and keeps
 * the result as an image for a Qt Quick item. paint takes the largest square that fits the item,
 * has render make a new image when the cached one no longer matches, and otherwise just copies the
 * cache. render and paintLogo are static and touch no item state, so they also work without an
 * item. In paintLogo the drawing order is the depth order: background, gauge, then arrows, with
 * blurred layers placed before the crisp strokes they belong to.
 */
#include "widgets/app_logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <cmath>

#include "core/brand.h"
#include "widgets/blur.h"

namespace vlm::app {
namespace {

// Draws `paint` into a layer, blurs it by sigma (logical px) and composes it over p.
template <typename F>
void blurredLayer(QPainter& p, double s, double dpr, double sigma, F paint) {
  // Rounds up so that a fractional size still gets a full last pixel: 36.5 logical at ratio 1.25
  // is 45.625, so 46 pixels.
  const int px = static_cast<int>(std::ceil(s * dpr));
  QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    // The inner scope ends this painter before blurImage works on the same pixels.
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.scale(dpr, dpr);
    paint(lp);
  }
  blurImage(layer, sigma * dpr);
  // Set only after painting: lp already scales by dpr, and a ratio set on the image earlier would
  // scale the drawing twice. From here on the image measures about s logical units when drawn onto
  // p.
  layer.setDevicePixelRatio(dpr);
  p.drawImage(QPointF(0, 0), layer);
}

void arrowPath(QPainterPath& path, QPointF centre, double len, double wing, bool down) {
  const double top = centre.y() - len / 2, bottom = centre.y() + len / 2;
  path.moveTo(centre.x(), top);
  path.lineTo(centre.x(), bottom);
  if (down) {
    path.moveTo(centre.x() - wing, bottom - wing);
    path.lineTo(centre.x(), bottom);
    path.lineTo(centre.x() + wing, bottom - wing);
  } else {
    path.moveTo(centre.x() - wing, top + wing);
    path.lineTo(centre.x(), top);
    path.lineTo(centre.x() + wing, top + wing);
  }
}

}  // namespace

AppLogo::AppLogo(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitSize(size_, size_);
  setAntialiasing(true);
}

// Changes the implicit size only. paint works from the real width and height, so an explicit size
// given to the item still decides how large the picture is.
void AppLogo::setSize(double size) {
  if (qFuzzyCompare(size, size_)) return;
  size_ = size;
  setImplicitSize(size, size);
  Q_EMIT sizeChanged();
  update();
}

void AppLogo::paintLogo(QPainter& p, double s, double dpr) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, s, s), 0.28 * s, 0.28 * s);
  p.setClipPath(clip);

  // Background: diagonal orange gradient, a soft highlight top-left, a shade bottom-right.
  QLinearGradient bg(0, 0, s, s);
  bg.setColorAt(0, QColor::fromRgba(0xFFFFA445));
  bg.setColorAt(0.5, QColor::fromRgba(kDefaultAccent));
  bg.setColorAt(1, QColor::fromRgba(0xFFE53A1E));
  p.fillRect(QRectF(0, 0, s, s), bg);
  // Maps alignment coordinates from -1..1 to 0..s, with (0, 0) as the centre: (-0.65, -0.75)
  // becomes (0.175 s, 0.125 s), near the top left.
  auto at = [s](double ax, double ay) { return QPointF((ax + 1) / 2 * s, (ay + 1) / 2 * s); };
  QRadialGradient hi(at(-0.65, -0.75), 0.95 * s);
  hi.setColorAt(0, QColor(255, 255, 255, qRound(0.26 * 255)));
  hi.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(QRectF(0, 0, s, s), hi);
  QRadialGradient shade(at(0.8, 1.0), 0.9 * s);
  shade.setColorAt(0, QColor(0, 0, 0, qRound(0.28 * 255)));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(0, 0, s, s), shade);

  // Gauge.
  const QPointF c(s / 2, s / 2);
  const double a = 0.285 * s, b = 0.07 * s;
  const QRectF ring(c.x() - a, c.y() - a, 2 * a, 2 * a);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, qRound(0.24 * 255)), b));
  p.drawEllipse(ring);
  // Qt angles: 1/16 degree, counter-clockwise from 3 o'clock. From the top, clockwise.
  const int startAngle = 90 * 16, span = -qRound(259.2 * 16);
  QColor glow = QColor::fromRgba(0xFFFFF1C9);
  glow.setAlphaF(0.55);
  blurredLayer(p, s, dpr, 0.7 * b, [&](QPainter& lp) {
    lp.setPen(QPen(glow, 1.6 * b, Qt::SolidLine, Qt::RoundCap));
    lp.drawArc(ring, startAngle, span);
  });
  p.setPen(QPen(Qt::white, b, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(ring, startAngle, span);
  // The arc covers 259.2 degrees from the top, and the top is at -90 in this measure, so its end
  // lies at 259.2 - 90 = 169.2. Changing the span means changing this angle too, or the dot leaves
  // the arc's end.
  const double endRad = 169.2 * M_PI / 180.0;  // clockwise from +x, so y grows downward
  const QPointF dot(c.x() + a * std::cos(endRad), c.y() + a * std::sin(endRad));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xFFFF7A1A));
  p.drawEllipse(dot, 0.32 * b, 0.32 * b);

  // Arrows, each over its own blurred shadow.
  const double len = 0.25 * s, wing = 0.062 * s, stroke = 0.062 * s, off = 0.082 * s;
  QPainterPath down, up;
  arrowPath(down, QPointF(c.x() - off, c.y()), len, wing, true);
  arrowPath(up, QPointF(c.x() + off, c.y()), len, wing, false);
  QColor shadow = QColor::fromRgba(0xFF7A1800);
  shadow.setAlphaF(0.32);
  for (const auto& [path, colour] :
       {std::pair{down, QColor(Qt::white)}, std::pair{up, QColor(255, 255, 255, qRound(0.72 * 255))}}) {
    blurredLayer(p, s, dpr, 0.022 * s, [&](QPainter& lp) {
      lp.setPen(QPen(shadow, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      lp.setBrush(Qt::NoBrush);
      lp.drawPath(path.translated(0, 0.012 * s));
    });
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  p.restore();
}

QImage AppLogo::render(double side, double dpr) {
  const int px = static_cast<int>(std::ceil(side * dpr));
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // Here the ratio is set before the painter opens, so the painter itself works in logical units
  // and paintLogo needs no scale of its own. paintLogo still takes dpr to size its blurred layers.
  img.setDevicePixelRatio(dpr);
  QPainter p(&img);
  paintLogo(p, side, dpr);
  return img;
}

void AppLogo::paint(QPainter* painter) {
  const double s = std::min(width(), height());
  if (s <= 0) return;
  const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Constant picture: paint once per size and pixel ratio.
  if (cache_.isNull() || !qFuzzyCompare(cache_.devicePixelRatio(), dpr) ||
      cache_.width() != static_cast<int>(std::ceil(s * dpr))) {
    // The width is compared in whole device pixels, so sizes that round up to the same count, such
    // as 35.6 and 36 at ratio 1, share one image.
    cache_ = render(s, dpr);
  }
  painter->drawImage(QPointF((width() - s) / 2, (height() - s) / 2), cache_);
}

}  // namespace vlm::app
