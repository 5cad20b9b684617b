#pragma once
// A slow, endless in-and-out value for decorative motion (the GO button's breathing): `value`
// goes 0 -> 1 -> 0 with an ease-in-out curve, one way in `halfPeriod` ms. It runs on the
// shared frame pacing and stops with the animation scope it sits in. UI thread.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/frame_pacing.h"

namespace vlm::app {

// 0..1 over a whole period (there and back) to the eased 0..1..0 position.
double breathPosition(double t);

class Breathing : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(bool running READ running NOTIFY valueChanged)
 public:
  static constexpr int kHalfPeriodMs = 1800;
  explicit Breathing(QQuickItem* parent = nullptr);
  double value() const { return breathPosition(anim_.value()); }
  bool running() const { return anim_.isAnimating(); }

 signals:
  void valueChanged();

 protected:
  void componentComplete() override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  PacedAnimation anim_;
  ScopeFollower follower_;
};

}  // namespace vlm::app
