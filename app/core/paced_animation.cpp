/*
 * Turns a ticker's elapsed milliseconds into a 0..1 value and signals each step. The ticker calls
 * onTick(), where repeating_, set by forward() or repeat(), decides between a single run and a
 * loop.
 */
#include "core/paced_animation.h"

#include <algorithm>
#include <cmath>

namespace vlm::app {

// ---- PacedAnimation ---------------------------------------------------------------------

PacedAnimation::PacedAnimation(int durationMs, bool paced, QObject* parent) : QObject(parent), durationMs_(durationMs) {
  auto cb = [this](qint64 elapsed) { onTick(elapsed); };
  if (paced) {
    ticker_ = std::make_unique<PacedTicker>(cb);
  } else {
    ticker_ = std::make_unique<FrameTicker>(cb);
  }
}

// Ends the ticker first, because its callback captures this.
PacedAnimation::~PacedAnimation() { ticker_.reset(); }

void PacedAnimation::forward() {
  repeating_ = false;
  ticker_->stop();
  value_ = 0;
  Q_EMIT valueChanged();
  ticker_->start();
}

void PacedAnimation::repeat() {
  repeating_ = true;
  if (!ticker_->isActive()) {
    value_ = 0;
    Q_EMIT valueChanged();
    ticker_->start();
  }
}

void PacedAnimation::stop() { ticker_->stop(); }

void PacedAnimation::finish() {
  repeating_ = false;
  ticker_->stop();
  if (value_ == 1.0) return;
  value_ = 1.0;
  Q_EMIT valueChanged();
}

void PacedAnimation::onTick(qint64 elapsedMs) {
  const double d = std::max(1, durationMs_);
  if (repeating_) {
    // Wraps the elapsed time: with 900 ms, a tick at 2250 leaves 450 and gives 0.5.
    value_ = std::fmod(static_cast<double>(elapsedMs), d) / d;
    Q_EMIT valueChanged();
    return;
  }
  value_ = std::clamp(static_cast<double>(elapsedMs) / d, 0.0, 1.0);
  // Stopped before the signal, so listeners at value 1 already see isAnimating() as false.
  if (value_ >= 1.0) ticker_->stop();
  Q_EMIT valueChanged();
}

}  // namespace vlm::app
