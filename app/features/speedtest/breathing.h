#pragma once
// A slow, endless in-and-out value for decorative motion (the GO button's breathing): `value`
// goes 0 -> 1 -> 0 with an ease-in-out curve, one way in `halfPeriod` ms. It runs on the
// shared frame pacing and stops with the animation scope it sits in. UI thread.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/animation_scope.h"
#include "core/paced_animation.h"

namespace vlm::app {

// 0..1 over a whole period (there and back) to the eased 0..1..0 position.
double breathPosition(double t);

class Breathing : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(bool running READ running NOTIFY valueChanged)
  // How far, in pixels, the farthest edge of what breathes moves over the whole 0..1 swing.
  // The value is then published only in steps of a quarter pixel: a slow swing of a few
  // pixels needs a few frames a second, not one per paced tick. 0 publishes every tick.
  Q_PROPERTY(double travel READ travel WRITE setTravel NOTIFY travelChanged)
 public:
  static constexpr int kHalfPeriodMs = 1800;
  static constexpr double kStepPx = 0.25;
  explicit Breathing(QQuickItem* parent = nullptr);
  double value() const { return shown_; }
  double travel() const { return travel_; }
  void setTravel(double px);
  bool running() const { return anim_.isAnimating(); }

 Q_SIGNALS:
  void valueChanged();
  void travelChanged();

 protected:
  void componentComplete() override;

 private:
  void onTick();
  PacedAnimation anim_;
  ScopeFollower follower_;
  double travel_ = 0;
  double shown_ = 0;
};

}  // namespace vlm::app
