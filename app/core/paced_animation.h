#pragma once
// A 0..1 value over a duration, advanced by a (paced) frame ticker. Main thread.
#include <QObject>
#include <memory>

#include "core/frame_pacing.h"

namespace vlm::app {

// A 0..1 animation driven by a ticker (paced unless told otherwise). Starts finished (1).
class PacedAnimation : public QObject {
  Q_OBJECT
 public:
  explicit PacedAnimation(int durationMs, bool paced = true, QObject* parent = nullptr);
  ~PacedAnimation() override;
  double value() const { return value_; }
  int duration() const { return durationMs_; }
  void setDuration(int ms) { durationMs_ = ms; }
  // Runs from 0 to 1.
  void forward();
  // Repeats 0..1 until stopped.
  void repeat();
  void stop();
  // Jumps to the end (1) at once, without frames.
  void finish();
  bool isAnimating() const { return ticker_->isActive(); }
  FrameTicker* ticker() { return ticker_.get(); }

 Q_SIGNALS:
  void valueChanged();

 private:
  void onTick(qint64 elapsedMs);
  std::unique_ptr<FrameTicker> ticker_;
  int durationMs_;
  double value_ = 1.0;
  bool repeating_ = false;
};

}  // namespace vlm::app
