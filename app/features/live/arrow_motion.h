#pragma once
// ArrowMotion: the value v (0..1) behind the live page's bouncing arrows. While traffic moves
// it repeats 0..1 every 900 ms; when traffic stops it glides back to 0 in 200 ms; traffic
// that comes back during that glide starts it again at the first update after the glide.
// Both runs are paced tickers and stand still where the page's animation scope is off.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/animation_scope.h"
#include "core/paced_animation.h"

namespace vlm::app {

class ArrowMotion : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(bool running READ running NOTIFY valueChanged)
 public:
  static constexpr int kCycleMs = 900;
  static constexpr int kSettleMs = 200;
  enum class Mode { rest, cycling, settling };

  explicit ArrowMotion(QQuickItem* parent = nullptr);
  bool moving() const { return moving_; }
  void setMoving(bool on);
  double value() const;
  bool running() const { return mode_ != Mode::rest; }
  Mode mode() const { return mode_; }
  // One update of the page (a live sample): applies `moving` again.
  Q_INVOKABLE void update();
  PacedAnimation& cycle() { return cycle_; }
  PacedAnimation& settle() { return settle_; }

 Q_SIGNALS:
  void movingChanged();
  void valueChanged();

 protected:
  void componentComplete() override;

 private:
  void onSettle();
  bool moving_ = false;
  Mode mode_ = Mode::rest;
  double from_ = 0;
  PacedAnimation cycle_;
  PacedAnimation settle_;
  ScopeFollower cycleFollower_;
  ScopeFollower settleFollower_;
};

}  // namespace vlm::app
