#pragma once
// Painted pieces of the usage page: the summary ring, a chart bar, and PacedProgress, a 0..1 ease-out
// value that the ring, the bar chart's growth and the live page's entrances run on. Both stop
// where the page's animation scope is off. UI thread only.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "core/animation_scope.h"
#include "core/easing.h"
#include "core/paced_animation.h"

namespace vlm::app {

// Runs from 0 to 1 over `duration` on the paced ticker when restart() is called; `value` is
// eased (ease-out cubic), `linear` is not.
class PacedProgress : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(double value READ value NOTIFY valueChanged)
  Q_PROPERTY(double linear READ linear NOTIFY valueChanged)
  Q_PROPERTY(bool running READ running NOTIFY valueChanged)
 public:
  explicit PacedProgress(QQuickItem* parent = nullptr);
  int duration() const { return anim_.duration(); }
  void setDuration(int ms);
  double linear() const { return anim_.value(); }
  double value() const { return easeOutCubic(anim_.value()); }
  bool running() const { return anim_.isAnimating(); }
  Q_INVOKABLE void restart() { anim_.forward(); }
  PacedAnimation& animation() { return anim_; }

 Q_SIGNALS:
  void durationChanged();
  void valueChanged();

 protected:
  void componentComplete() override;

 private:
  PacedAnimation anim_;
  ScopeFollower follower_;
};

// The summary ring: a track, then the first value's arc from 12 o'clock clockwise and the
// second's after it, each cut short by a small gap when both are present.
class UsageRing : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double first READ first WRITE setFirst NOTIFY changed)
  Q_PROPERTY(double second READ second WRITE setSecond NOTIFY changed)
  Q_PROPERTY(QColor firstColor READ firstColor WRITE setFirstColor NOTIFY changed)
  Q_PROPERTY(QColor secondColor READ secondColor WRITE setSecondColor NOTIFY changed)
  Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
 public:
  static constexpr double kStroke = 14;
  static constexpr double kGap = 0.18;  // radians left open after each part when both show

  explicit UsageRing(QQuickItem* parent = nullptr);
  double first() const { return a_; }
  void setFirst(double v);
  double second() const { return b_; }
  void setSecond(double v);
  QColor firstColor() const { return ca_; }
  void setFirstColor(const QColor& c);
  QColor secondColor() const { return cb_; }
  void setSecondColor(const QColor& c);
  QColor trackColor() const { return track_; }
  void setTrackColor(const QColor& c);
  double progress() const { return t_; }
  void setProgress(double t);

  // The arcs to draw as (start, sweep) in radians clockwise from 12 o'clock; a sweep of 0
  // means the arc is not drawn.
  struct Arcs {
    double aStart = 0, aSweep = 0, bStart = 0, bSweep = 0;
  };
  static Arcs arcs(double a, double b, double t);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  double a_ = 0, b_ = 0, t_ = 1;
  QColor ca_, cb_, track_;
};

// A chart bar: a track with fully rounded ends, the first part at its bottom and the second
// above it, both clipped to the track's rounded outline (a part lower than the corner radius
// follows the curve rather than showing square corners outside it). Heights in pixels.
class UsageBar : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double firstHeight READ firstHeight WRITE setFirstHeight NOTIFY changed)
  Q_PROPERTY(double secondHeight READ secondHeight WRITE setSecondHeight NOTIFY changed)
  Q_PROPERTY(QColor firstColor READ firstColor WRITE setFirstColor NOTIFY changed)
  Q_PROPERTY(QColor secondColor READ secondColor WRITE setSecondColor NOTIFY changed)
  Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
 public:
  explicit UsageBar(QQuickItem* parent = nullptr);
  double firstHeight() const { return first_; }
  void setFirstHeight(double v);
  double secondHeight() const { return second_; }
  void setSecondHeight(double v);
  QColor firstColor() const { return firstColor_; }
  void setFirstColor(const QColor& c);
  QColor secondColor() const { return secondColor_; }
  void setSecondColor(const QColor& c);
  QColor trackColor() const { return track_; }
  void setTrackColor(const QColor& c);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  double first_ = 0, second_ = 0;
  QColor firstColor_, secondColor_, track_;
};

}  // namespace vlm::app
