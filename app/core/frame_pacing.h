#pragma once
// Frame pacing: continuous animations advance at most once per shared 28 ms gate, all in
// the same frame, while their durations stay real time. The pieces:
//   FrameScheduler  per-frame callbacks for tickers (frames come from the window, or from a
//                   backend that tests drive by hand)
//   FrameTicker     a per-frame callback source with start, stop, mute and dispose rules
//   PacedTicker     a FrameTicker whose frames after the first wait for the shared gate
//   FramePacing     the gate itself: one one-shot 28 ms timer for every waiting ticker
//   AnimationScope  an item that switches paced and ordinary tickers below it on or off
//   AmbientMotion   a scope that is on only while the app is in front and motion is allowed
//   PacedAnimation  a 0..1 animation over a duration, driven by a PacedTicker
//   RollingValue    a number that rolls from the value on screen to a new one
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

class QQuickWindow;

namespace vlm::app {

class FrameTicker;
class PacedTicker;

// Where frames, time and the gate timer come from. The default backend ticks on a timer of
// one display refresh (the window draws only what the ticks changed; while the app's window
// is hidden, ticks wait for its next frame) and runs a gate's tickers as soon as it opens;
// tests install a manual one.
class PacingBackend {
 public:
  virtual ~PacingBackend() = default;
  // Ask for one frame; the backend later calls FrameScheduler::handleFrame.
  virtual void requestFrame() = 0;
  virtual qint64 nowMs() const = 0;
  // Start the one-shot gate timer; on expiry the backend calls FramePacing::releaseGate.
  virtual void startGate(int ms) = 0;
  virtual void cancelGate() = 0;
};

class FrameScheduler {
 public:
  FrameScheduler() = delete;
  static void scheduleFrameCallback(FrameTicker* ticker);
  static void cancelFrameCallback(FrameTicker* ticker);
  // Runs the pending frame callbacks in the order they were asked for.
  static void handleFrame(qint64 timestampMs);
  static bool hasPending();
  // The window whose frames drive the tickers (the app's main window).
  static void setWindow(QQuickWindow* window);
  // nullptr restores the default backend. The backend is not owned.
  static void setBackend(PacingBackend* backend);
  static PacingBackend& backend();
};

class FrameTicker {
 public:
  using Callback = std::function<void(qint64 elapsedMs)>;
  explicit FrameTicker(Callback callback);
  virtual ~FrameTicker();
  FrameTicker(const FrameTicker&) = delete;
  FrameTicker& operator=(const FrameTicker&) = delete;

  void start();
  void stop();
  bool isActive() const { return active_; }
  bool muted() const { return muted_; }
  void setMuted(bool muted);
  // A frame callback is pending.
  bool scheduled() const { return scheduled_; }
  // Whether the base rule would schedule a tick now: running, not muted, nothing pending.
  bool baseShouldScheduleTick() const { return !muted_ && active_ && !scheduled_; }

 protected:
  virtual bool shouldScheduleTick() const { return baseShouldScheduleTick(); }
  virtual void scheduleTick(bool rescheduling);
  virtual void unscheduleTick();
  // Cancels a pending frame callback without any override's bookkeeping.
  void baseUnscheduleTick();
  void baseScheduleTick();
  void dispose();

 private:
  friend class FrameScheduler;
  void tick(qint64 timestampMs);

  Callback callback_;
  bool active_ = false;
  bool muted_ = false;
  bool scheduled_ = false;
  bool disposed_ = false;
  bool hasStart_ = false;
  qint64 startMs_ = 0;
};

class PacedTicker : public FrameTicker {
 public:
  explicit PacedTicker(Callback callback) : FrameTicker(std::move(callback)) {}
  ~PacedTicker() override;
  bool waiting() const { return waiting_; }

 protected:
  bool shouldScheduleTick() const override { return !waiting_ && FrameTicker::shouldScheduleTick(); }
  void scheduleTick(bool rescheduling) override;
  void unscheduleTick() override;

 private:
  friend class FramePacing;
  void release();
  bool waiting_ = false;
};

class FramePacing {
 public:
  FramePacing() = delete;
  static constexpr int kGateMs = 28;
  // False while the app runs under its test runner (VELMORA_TEST present): tickers then
  // behave like ordinary ones.
  static bool enabled();
  // Tests of the gate itself switch it back on; nullopt-like -1 restores the detected value.
  static void setEnabledOverride(int enabled);
  static bool gatePending();
  static int waitingCount();
  // Called by the backend when the gate timer fires.
  static void releaseGate();

 private:
  friend class PacedTicker;
  static void wait(PacedTicker* ticker);
  static void forget(PacedTicker* ticker);
};

// An item that turns tickers below it on or off. Its own `active` combines with every
// scope above it.
class AnimationScope : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  Q_PROPERTY(bool tickersEnabled READ tickersEnabled NOTIFY tickersEnabledChanged)
 public:
  explicit AnimationScope(QQuickItem* parent = nullptr);
  ~AnimationScope() override;
  bool active() const { return active_; }
  void setActive(bool active);
  bool tickersEnabled() const { return tickersEnabled_; }

  // The nearest scope at or above `item`'s parent chain, if any. A scope whose destruction has
  // begun is never found.
  static AnimationScope* nearest(const QQuickItem* item);
  // Whether `scope` is a scope whose destruction has not begun.
  static bool isLive(const AnimationScope* scope);

 Q_SIGNALS:
  void activeChanged();
  void tickersEnabledChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  virtual bool ownActive() const { return active_; }
  void recompute();

 private:
  void followParent();
  bool active_ = true;
  bool tickersEnabled_ = true;
  // Watched as a plain object: see ScopeFollower's scope.
  QPointer<QObject> parentGuard_;
  AnimationScope* parentScope_ = nullptr;
  QMetaObject::Connection parentConn_;
};

// Tracks the app's lifecycle: "unknown" until the platform first reports a state.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  static AppLifecycle& instance();
  bool known() const { return known_; }
  bool resumed() const { return resumed_; }
  // Tests and the platform glue report states through this.
  void report(Qt::ApplicationState state);
  // The system's "reduce motion" request (absent counts as off).
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool on);

 Q_SIGNALS:
  void stateChanged(bool resumed);
  void reducedMotionChanged();

 private:
  AppLifecycle();
  bool known_ = false;
  bool resumed_ = false;
  bool reducedMotion_ = false;
};

// The base in full: Qt 6.4's type registrar finds a base only by its full name, and without
// it QML tools see no Item (no default property, no anchors) here.
class AmbientMotion : public vlm::app::AnimationScope {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool inFront READ inFront NOTIFY inFrontChanged)
 public:
  explicit AmbientMotion(QQuickItem* parent = nullptr);
  bool inFront() const { return inFront_; }

 Q_SIGNALS:
  void inFrontChanged();

 protected:
  bool ownActive() const override;

 private:
  bool inFront_ = true;
};

// Follows the nearest AnimationScope of an item and mutes a ticker while it is off; it looks
// again whenever the item moves to another parent or window. The item calls follow() once
// more when its component is complete.
class ScopeFollower : public QObject {
  Q_OBJECT
 public:
  ScopeFollower(QQuickItem* owner, FrameTicker* ticker);
  // Re-finds the scope (after the item moved in the tree) and applies it.
  void follow();
  bool enabled() const;

 private:
  void apply();
  QQuickItem* owner_;
  FrameTicker* ticker_;
  // A QPointer<AnimationScope> would cast a scope whose destruction has begun (its items
  // notify us from there): the guard watches the plain object, the pointer is read only while
  // the scope is live.
  QPointer<QObject> scopeGuard_;
  AnimationScope* scope_ = nullptr;
  QMetaObject::Connection conn_;
};

// The standard cubic-Bézier curves from (0, 0) to (1, 1) through (x1, y1) and (x2, y2).
double cubicBezierEase(double x1, double y1, double x2, double y2, double t);
// ease-out (0, 0, 0.58, 1), ease-in (0.42, 0, 1, 1), ease-out-back (0.175, 0.885, 0.32, 1.275).
inline double easeOut(double t) { return cubicBezierEase(0.0, 0.0, 0.58, 1.0, t); }
inline double easeIn(double t) { return cubicBezierEase(0.42, 0.0, 1.0, 1.0, t); }
inline double easeOutBack(double t) { return cubicBezierEase(0.175, 0.885, 0.32, 1.275, t); }

inline double easeOutCubic(double t) {
  const double u = 1.0 - t;
  return 1.0 - u * u * u;
}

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
