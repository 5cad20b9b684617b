/*
 * Feeds each tick of a repeating animation through a cosine and publishes the result only once it
 * has moved far enough to show.
 */
#include "features/speedtest/breathing.h"

#include <cmath>
#include <numbers>

namespace vlm::app {

double breathPosition(double t) {
  // A cosine: eases in and out at both ends of each half.
  return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t);
}

Breathing::Breathing(QQuickItem* parent)
    : QQuickItem(parent), anim_(2 * kHalfPeriodMs), follower_(this, anim_.ticker()) {
  connect(&anim_, &PacedAnimation::valueChanged, this, &Breathing::onTick);
}

void Breathing::setTravel(double px) {
  if (px == travel_) return;
  travel_ = px;
  Q_EMIT travelChanged();
}

void Breathing::onTick() {
  const double v = breathPosition(anim_.value());
  // With travel_ at 10, a change below 0.025 is dropped. shown_ then keeps its value, so small
  // changes add up until one passes.
  if (v == shown_ || (travel_ > 0 && std::abs(v - shown_) * travel_ < kStepPx)) return;
  shown_ = v;
  Q_EMIT valueChanged();
}

void Breathing::componentComplete() {
  QQuickItem::componentComplete();
  follower_.follow();
  anim_.repeat();
}

}  // namespace vlm::app
