/*
 * Keeps three states: rest, cycling and settling. setMoving stores the flag and calls update,
 * which starts the cycle from rest or, from cycling, keeps the current value in from_ and starts
 * the settling run. onSettle returns to rest once that run reaches 1.
 */
#include "features/live/arrow_motion.h"

namespace vlm::app {

ArrowMotion::ArrowMotion(QQuickItem* parent)
    : QQuickItem(parent),
      cycle_(kCycleMs, true),
      settle_(kSettleMs, true),
      cycleFollower_(this, cycle_.ticker()),
      settleFollower_(this, settle_.ticker()) {
  connect(&cycle_, &PacedAnimation::valueChanged, this, &ArrowMotion::valueChanged);
  connect(&settle_, &PacedAnimation::valueChanged, this, &ArrowMotion::onSettle);
}

double ArrowMotion::value() const {
  switch (mode_) {
    case Mode::cycling:
      return cycle_.value();
    case Mode::settling:
      // With from_ at 0.6 and the settling run at 0.25 this gives 0.6 * 0.75 = 0.45.
      return from_ * (1.0 - settle_.value());
    case Mode::rest:
      break;
  }
  return 0;
}

void ArrowMotion::setMoving(bool on) {
  if (on == moving_) return;
  moving_ = on;
  Q_EMIT movingChanged();
  update();
}

void ArrowMotion::update() {
  if (moving_ && mode_ == Mode::rest) {
    mode_ = Mode::cycling;
    cycle_.repeat();
    Q_EMIT valueChanged();
  } else if (!moving_ && mode_ == Mode::cycling) {
    // Read before stop(), so the glide starts from the value last shown.
    from_ = cycle_.value();
    cycle_.stop();
    mode_ = Mode::settling;
    settle_.forward();
    Q_EMIT valueChanged();
  }
}

void ArrowMotion::onSettle() {
  if (mode_ != Mode::settling) return;
  if (settle_.value() >= 1.0) mode_ = Mode::rest;
  Q_EMIT valueChanged();
}

void ArrowMotion::componentComplete() {
  QQuickItem::componentComplete();
  cycleFollower_.follow();
  settleFollower_.follow();
}

}  // namespace vlm::app
