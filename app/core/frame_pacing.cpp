#include "core/frame_pacing.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace vlm::app {
namespace {

class QtPacingBackend final : public PacingBackend {
 public:
  QtPacingBackend() {
    clock_.start();
    gate_.setSingleShot(true);
    gate_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&gate_, &QTimer::timeout, [this] {
      FramePacing::releaseGate();
      // The released tickers tick now, together; whatever they change asks for one frame.
      runFrame();
    });
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame_, &QTimer::timeout, [this] { runFrame(); });
  }

  void setWindow(QQuickWindow* window) {
    QObject::disconnect(frameConn_);
    window_ = window;
    waitingForWindow_ = false;
    if (window) {
      frameConn_ = QObject::connect(
          window, &QQuickWindow::afterAnimating, window,
          [this] {
            if (!waitingForWindow_) return;
            waitingForWindow_ = false;
            runFrame();
          },
          Qt::DirectConnection);
    }
  }

  // Ticks run on a timer, not inside the window's frames: the window then draws only when a
  // tick changed something on screen. Asking the window for a frame per tick would redraw
  // the whole scene (on a software GL, most of a core) even when a roll or a slide changes
  // no pixel, and a tick run inside a frame makes its changes ask for a second frame.
  void requestFrame() override {
    if (waitForWindow()) return;
    if (!frame_.isActive()) frame_.start(frameInterval());
  }
  qint64 nowMs() const override { return clock_.elapsed(); }
  void startGate(int ms) override { gate_.start(ms); }
  void cancelGate() override { gate_.stop(); }

 private:
  // A hidden window draws nothing, so its tickers simply wait for it to be shown.
  bool waitForWindow() {
    if (!window_ || window_->isExposed()) return false;
    waitingForWindow_ = true;
    window_->update();
    return true;
  }

  void runFrame() {
    frame_.stop();
    if (!FrameScheduler::hasPending() || waitForWindow()) return;
    FrameScheduler::handleFrame(nowMs());
  }

  // One display refresh: what an ordinary ticker gets between two ticks.
  int frameInterval() const {
    const QScreen* screen = window_ ? window_->screen() : nullptr;
    const double hz = screen ? screen->refreshRate() : 60.0;
    return hz > 0 ? std::clamp(static_cast<int>(1000.0 / hz), 4, 33) : 16;
  }

  QElapsedTimer clock_;
  QTimer gate_;
  QTimer frame_;
  QPointer<QQuickWindow> window_;
  QMetaObject::Connection frameConn_;
  bool waitingForWindow_ = false;
};

QtPacingBackend& qtBackend() {
  static auto* backend = new QtPacingBackend();  // lives for the whole run
  return *backend;
}

PacingBackend* gBackend = nullptr;

struct SchedulerState {
  std::vector<FrameTicker*> pending;
  // The callbacks of the frame being handled; a ticker cancelled (disposed, muted, stopped)
  // by an earlier callback of the same frame is nulled out here so that it is not ticked.
  std::vector<FrameTicker*> running;
};
SchedulerState& scheduler() {
  static SchedulerState s;
  return s;
}

struct GateState {
  std::vector<PacedTicker*> waiting;  // insertion order, no duplicates
  bool timerPending = false;
  bool enabled = true;
};
GateState& gate() {
  static GateState g;
  return g;
}

}  // namespace

// ---- FrameScheduler ---------------------------------------------------------------------

void FrameScheduler::scheduleFrameCallback(FrameTicker* ticker) {
  auto& p = scheduler().pending;
  if (std::find(p.begin(), p.end(), ticker) == p.end()) p.push_back(ticker);
  backend().requestFrame();
}

void FrameScheduler::cancelFrameCallback(FrameTicker* ticker) {
  auto& s = scheduler();
  s.pending.erase(std::remove(s.pending.begin(), s.pending.end(), ticker), s.pending.end());
  std::replace(s.running.begin(), s.running.end(), ticker, static_cast<FrameTicker*>(nullptr));
}

void FrameScheduler::handleFrame(qint64 timestampMs) {
  auto& s = scheduler();
  // A nested call (a callback pumping events) would otherwise drop the outer frame's rest.
  if (!s.running.empty()) {
    if (!s.pending.empty()) backend().requestFrame();
    return;
  }
  s.running = std::move(s.pending);
  s.pending.clear();
  // Indexes, not iterators: cancelFrameCallback writes into the list while it is walked.
  for (size_t i = 0; i < s.running.size(); ++i) {
    FrameTicker* t = s.running[i];
    if (t) t->tick(timestampMs);
  }
  s.running.clear();
}

bool FrameScheduler::hasPending() { return !scheduler().pending.empty(); }

void FrameScheduler::setWindow(QQuickWindow* window) { qtBackend().setWindow(window); }

void FrameScheduler::setBackend(PacingBackend* backend) { gBackend = backend; }

PacingBackend& FrameScheduler::backend() { return gBackend ? *gBackend : qtBackend(); }

// ---- FrameTicker ------------------------------------------------------------------------

FrameTicker::FrameTicker(Callback callback) : callback_(std::move(callback)) {}

FrameTicker::~FrameTicker() {
  if (!disposed_) baseUnscheduleTick();
  // Whatever happened, never leave a dangling pointer in the frame list.
  FrameScheduler::cancelFrameCallback(this);
}

void FrameTicker::dispose() {
  if (disposed_) return;
  unscheduleTick();
  disposed_ = true;
}

void FrameTicker::start() {
  if (active_) return;
  active_ = true;
  hasStart_ = false;
  if (shouldScheduleTick()) scheduleTick(false);
}

void FrameTicker::stop() {
  if (!active_) return;
  active_ = false;
  hasStart_ = false;
  unscheduleTick();
}

void FrameTicker::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  if (muted) {
    unscheduleTick();
  } else if (shouldScheduleTick()) {
    scheduleTick(false);
  }
}

void FrameTicker::scheduleTick(bool) { baseScheduleTick(); }

void FrameTicker::baseScheduleTick() {
  scheduled_ = true;
  FrameScheduler::scheduleFrameCallback(this);
}

void FrameTicker::unscheduleTick() { baseUnscheduleTick(); }

void FrameTicker::baseUnscheduleTick() {
  if (!scheduled_) return;
  scheduled_ = false;
  FrameScheduler::cancelFrameCallback(this);
}

void FrameTicker::tick(qint64 timestampMs) {
  scheduled_ = false;
  if (!active_) return;
  if (!hasStart_) {
    hasStart_ = true;
    startMs_ = timestampMs;
  }
  callback_(timestampMs - startMs_);
  if (shouldScheduleTick()) scheduleTick(true);
}

// ---- PacedTicker ------------------------------------------------------------------------

PacedTicker::~PacedTicker() { dispose(); }

void PacedTicker::scheduleTick(bool rescheduling) {
  if (!rescheduling || !FramePacing::enabled()) {
    FrameTicker::scheduleTick(rescheduling);
    return;
  }
  waiting_ = true;
  FramePacing::wait(this);
}

void PacedTicker::unscheduleTick() {
  if (waiting_) {
    waiting_ = false;
    FramePacing::forget(this);
  }
  FrameTicker::unscheduleTick();
}

void PacedTicker::release() {
  waiting_ = false;
  if (baseShouldScheduleTick()) baseScheduleTick();
}

// ---- FramePacing ------------------------------------------------------------------------

bool FramePacing::enabled() { return gate().enabled; }

void FramePacing::setEnabled(bool enabled) { gate().enabled = enabled; }

bool FramePacing::gatePending() { return gate().timerPending; }

int FramePacing::waitingCount() { return static_cast<int>(gate().waiting.size()); }

void FramePacing::wait(PacedTicker* ticker) {
  auto& g = gate();
  if (std::find(g.waiting.begin(), g.waiting.end(), ticker) == g.waiting.end()) g.waiting.push_back(ticker);
  if (!g.timerPending) {
    g.timerPending = true;
    FrameScheduler::backend().startGate(kGateMs);
  }
}

void FramePacing::forget(PacedTicker* ticker) {
  auto& g = gate();
  g.waiting.erase(std::remove(g.waiting.begin(), g.waiting.end(), ticker), g.waiting.end());
  if (g.waiting.empty() && g.timerPending) {
    g.timerPending = false;
    FrameScheduler::backend().cancelGate();
  }
}

void FramePacing::releaseGate() {
  auto& g = gate();
  g.timerPending = false;
  // Work on a copy: anything that starts waiting during the release joins the next gate.
  const auto released = std::move(g.waiting);
  g.waiting.clear();
  for (PacedTicker* t : released) t->release();
}

}  // namespace vlm::app
