#pragma once
// Frame pacing: continuous animations advance at most once per shared 28 ms gate, all in
// the same frame, while their durations stay real time. The pieces:
//   FrameScheduler  per-frame callbacks for tickers (frames come from the window, or from a
//                   backend that tests drive by hand)
//   FrameTicker     a per-frame callback source with start, stop, mute and dispose rules
//   PacedTicker     a FrameTicker whose frames after the first wait for the shared gate
//   FramePacing     the gate itself: one one-shot 28 ms timer for every waiting ticker
// What drives them sits beside: animation_scope.h (which tickers run), paced_animation.h
// (a 0..1 value over a duration), rolling_value.h (a number rolling to a new one).
#include <QObject>
#include <QtGlobal>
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
  // On by default. Off, paced tickers behave like ordinary ones: what a process that drives
  // its frames by hand wants (the app's tests switch it off in their main).
  static bool enabled();
  static void setEnabled(bool enabled);
  static bool gatePending();
  static int waitingCount();
  // Called by the backend when the gate timer fires.
  static void releaseGate();

 private:
  friend class PacedTicker;
  static void wait(PacedTicker* ticker);
  static void forget(PacedTicker* ticker);
};

}  // namespace vlm::app
