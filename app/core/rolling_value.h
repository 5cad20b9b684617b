#pragma once
// A number that rolls from the value on screen to a new one (QML: RollingValue), paused
// while its animation scope is off. Main thread.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/animation_scope.h"
#include "core/paced_animation.h"

namespace vlm::app {

class RollingValue : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
  Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(double shown READ shown NOTIFY shownChanged)
  Q_PROPERTY(bool rolling READ rolling NOTIFY shownChanged)
 public:
  explicit RollingValue(QQuickItem* parent = nullptr);
  double value() const { return value_; }
  void setValue(double value);
  int duration() const { return duration_; }
  void setDuration(int ms);
  double shown() const;
  bool rolling() const { return anim_.isAnimating(); }
  PacedAnimation& animation() { return anim_; }

 Q_SIGNALS:
  void valueChanged();
  void durationChanged();
  void shownChanged();

 protected:
  void componentComplete() override;

 private:
  double value_ = 0;
  int duration_ = 900;
  double from_ = 0;
  double to_ = 0;
  bool started_ = false;
  PacedAnimation anim_;
  ScopeFollower follower_;
};

}  // namespace vlm::app
