/*
 * Draws the usage ring and the chart bars, and supplies a 0 to 1 progress value for their growth.
 * A setter stores a changed value, asks for a repaint and emits the item's one changed signal;
 * paint() later works out the geometry afresh from the stored values and the item's size.
 */
#include "features/usage/usage_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vlm::app {

// follower_ takes anim_'s ticker, so anim_ must stay declared before follower_ in the class.
PacedProgress::PacedProgress(QQuickItem* parent)
    : QQuickItem(parent), anim_(1000, true), follower_(this, anim_.ticker()) {
  connect(&anim_, &PacedAnimation::valueChanged, this, &PacedProgress::valueChanged);
}

void PacedProgress::setDuration(int ms) {
  if (ms == anim_.duration()) return;
  anim_.setDuration(ms);
  Q_EMIT durationChanged();
}

void PacedProgress::componentComplete() {
  QQuickItem::componentComplete();
  follower_.follow();
}

UsageRing::UsageRing(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

// A setter that repaints and notifies only on a change.
#define VLM_PAINTED_SET(Class, setter, member, Type) \
  void Class::setter(Type v) {                       \
    if (member == v) return;                         \
    member = v;                                      \
    update();                                        \
    Q_EMIT changed();                                \
  }
VLM_PAINTED_SET(UsageRing, setFirst, a_, double)
VLM_PAINTED_SET(UsageRing, setSecond, b_, double)
VLM_PAINTED_SET(UsageRing, setFirstColor, ca_, const QColor&)
VLM_PAINTED_SET(UsageRing, setSecondColor, cb_, const QColor&)
VLM_PAINTED_SET(UsageRing, setTrackColor, track_, const QColor&)
VLM_PAINTED_SET(UsageRing, setProgress, t_, double)

UsageRing::Arcs UsageRing::arcs(double a, double b, double t) {
  Arcs out;
  // Also catches NaN. The divisions below need a sum above zero; without one only the track is
  // drawn.
  if (!(a + b > 0)) return out;
  const double length = std::clamp(t, 0.0, 1.0) * 2 * std::numbers::pi;
  const double la = length * a / (a + b);
  const double lb = length * b / (a + b);
  if (la > 0) {
    out.aStart = 0;
    // With a = 3, b = 1 and t = 1 the first part spans 4.71 radians and sweeps 4.53 after the gap.
    // Early in the growth a part can be shorter than the gap; the 0.01 floor keeps its sweep above
    // 0, which would mean not drawn.
    out.aSweep = std::max(0.01, la - (lb > 0 ? kGap : 0));
  }
  if (lb > 0) {
    out.bStart = la;
    out.bSweep = std::max(0.01, lb - (la > 0 ? kGap : 0));
  }
  return out;
}

void UsageRing::paint(QPainter* p) {
  const double s = std::min(width(), height());
  if (s <= kStroke) return;
  p->setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the box's edge, so half a stroke comes off the radius.
  const double r = s / 2 - kStroke / 2;
  const QRectF box(width() / 2 - r, height() / 2 - r, 2 * r, 2 * r);
  QPen pen(track_, kStroke, Qt::SolidLine, Qt::RoundCap);
  p->setPen(pen);
  p->drawEllipse(box);
  const Arcs arc = arcs(a_, b_, t_);
  // QPainter angles: 1/16 degree, counter-clockwise from 3 o'clock.
  auto draw = [&](double start, double sweep, const QColor& c) {
    if (sweep <= 0) return;
    pen.setColor(c);
    p->setPen(pen);
    const double deg = 180.0 / std::numbers::pi;
    // A start of 0 becomes 90 degrees, or 1440, and the negative sweep turns clockwise.
    p->drawArc(box, int(std::lround((90 - start * deg) * 16)), int(std::lround(-sweep * deg * 16)));
  };
  draw(arc.aStart, arc.aSweep, ca_);
  draw(arc.bStart, arc.bSweep, cb_);
}

UsageBar::UsageBar(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

VLM_PAINTED_SET(UsageBar, setFirstHeight, first_, double)
VLM_PAINTED_SET(UsageBar, setSecondHeight, second_, double)
VLM_PAINTED_SET(UsageBar, setFirstColor, firstColor_, const QColor&)
VLM_PAINTED_SET(UsageBar, setSecondColor, secondColor_, const QColor&)
VLM_PAINTED_SET(UsageBar, setTrackColor, track_, const QColor&)
#undef VLM_PAINTED_SET

void UsageBar::paint(QPainter* p) {
  const double w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  p->setRenderHint(QPainter::Antialiasing);
  const double r = std::min(w, h) / 2;
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, w, h), r, r);
  p->fillPath(outline, track_);
  p->setClipPath(outline);
  const double first = std::clamp(first_, 0.0, h);
  // The first part has priority: with h = 40, first_ = 30 and second_ = 20, the second is cut to
  // 10.
  const double second = std::clamp(second_, 0.0, h - first);
  if (second > 0) p->fillRect(QRectF(0, h - first - second, w, second), secondColor_);
  if (first > 0) p->fillRect(QRectF(0, h - first, w, first), firstColor_);
}

}  // namespace vlm::app
