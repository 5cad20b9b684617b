/*
 * Blends from_ and to_ by the eased progress of anim_, whose ticks are passed on as shownChanged.
 * setValue() picks the end points and restarts the animation.
 */
#include "core/rolling_value.h"

#include "core/easing.h"

namespace vlm::app {

// ---- RollingValue -----------------------------------------------------------------------

RollingValue::RollingValue(QQuickItem* parent) : QQuickItem(parent), anim_(900, true), follower_(this, anim_.ticker()) {
  connect(&anim_, &PacedAnimation::valueChanged, this, &RollingValue::shownChanged);
}

double RollingValue::shown() const { return from_ + (to_ - from_) * easeOutCubic(anim_.value()); }

void RollingValue::setValue(double value) {
  const bool changed = !(value == value_);
  value_ = value;
  if (!started_) {
    // The first value shows at once, without rolling.
    started_ = true;
    from_ = to_ = value;
    if (changed) Q_EMIT valueChanged();
    Q_EMIT shownChanged();
    return;
  }
  if (changed) Q_EMIT valueChanged();
  if (value == to_) return;  // same target: a roll under way goes on (NaN never matches)
  // Must come before to_ changes, since shown() uses both: a roll from 0 to 100 redirected to 50
  // while showing 40 continues from 40.
  from_ = shown();
  to_ = value;
  // A new duration takes effect here, at the next roll.
  anim_.setDuration(duration_);
  anim_.forward();
}

void RollingValue::setDuration(int ms) {
  if (ms == duration_) return;
  duration_ = ms;
  Q_EMIT durationChanged();
}

void RollingValue::componentComplete() {
  QQuickItem::componentComplete();
  // From now on even a first value rolls, starting at 0.
  started_ = true;
  follower_.follow();
}

}  // namespace vlm::app
