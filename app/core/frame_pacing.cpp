#include "core/frame_pacing.h"

#include <QSet>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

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
  int enabledOverride = -1;
};
GateState& gate() {
  static GateState g;
  return g;
}

bool underTest() {
  static const bool v = qEnvironmentVariableIsSet("VELMORA_TEST");
  return v;
}

}  // namespace

double cubicBezierEase(double x1, double y1, double x2, double y2, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto at = [](double a, double b, double u) {
    const double v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
  };
  // x(u) rises monotonically for control x values in 0..1: bisect for x(u) = t.
  double lo = 0, hi = 1, u = t;
  for (int i = 0; i < 40; ++i) {
    u = (lo + hi) / 2;
    if (at(x1, x2, u) < t)
      lo = u;
    else
      hi = u;
  }
  return at(y1, y2, (lo + hi) / 2);
}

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

bool FramePacing::enabled() {
  const int o = gate().enabledOverride;
  return o >= 0 ? o != 0 : !underTest();
}

void FramePacing::setEnabledOverride(int enabled) { gate().enabledOverride = enabled; }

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

// ---- AnimationScope ---------------------------------------------------------------------

namespace {
// The scopes whose own destructor has not begun. A scope's base destructor still takes its
// children away and tells them of their new window; a child that then looks for its nearest
// scope must neither find nor read the one that is going, which is no scope any more.
QSet<const QQuickItem*>& liveScopes() {
  static QSet<const QQuickItem*> scopes;
  return scopes;
}
}  // namespace

AnimationScope::AnimationScope(QQuickItem* parent) : QQuickItem(parent) { liveScopes().insert(this); }

AnimationScope::~AnimationScope() { liveScopes().remove(this); }

bool AnimationScope::isLive(const AnimationScope* scope) { return scope && liveScopes().contains(scope); }

void AnimationScope::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Q_EMIT activeChanged();
  recompute();
}

AnimationScope* AnimationScope::nearest(const QQuickItem* item) {
  // Looked up by address, not cast: a cast asks the object for its type, and one half destroyed
  // may still answer with a scope's.
  for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
    if (liveScopes().contains(p)) return static_cast<AnimationScope*>(p);
  }
  return nullptr;
}

void AnimationScope::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemParentHasChanged || change == ItemSceneChange) followParent();
}

void AnimationScope::followParent() {
  AnimationScope* p = nearest(this);
  if (p != parentScope_ || !parentGuard_) {
    QObject::disconnect(parentConn_);
    parentScope_ = p;
    parentGuard_ = p;
    if (p) parentConn_ = connect(p, &AnimationScope::tickersEnabledChanged, this, &AnimationScope::recompute);
  }
  recompute();
}

void AnimationScope::recompute() {
  const bool v = ownActive() && (!parentGuard_ || !isLive(parentScope_) || parentScope_->tickersEnabled());
  if (v == tickersEnabled_) return;
  tickersEnabled_ = v;
  Q_EMIT tickersEnabledChanged();
}

// ---- AppLifecycle / AmbientMotion --------------------------------------------------------

AppLifecycle::AppLifecycle() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState s) { report(s); });
  }
}

AppLifecycle& AppLifecycle::instance() {
  static auto* lifecycle = new AppLifecycle();
  return *lifecycle;
}

void AppLifecycle::report(Qt::ApplicationState state) {
  const bool resumed = state == Qt::ApplicationActive;
  const bool wasKnown = known_;
  known_ = true;
  if (wasKnown && resumed == resumed_) return;
  resumed_ = resumed;
  Q_EMIT stateChanged(resumed);
}

void AppLifecycle::setReducedMotion(bool on) {
  if (on == reducedMotion_) return;
  reducedMotion_ = on;
  Q_EMIT reducedMotionChanged();
}

AmbientMotion::AmbientMotion(QQuickItem* parent) : AnimationScope(parent) {
  auto& life = AppLifecycle::instance();
  inFront_ = !life.known() || life.resumed();
  connect(&life, &AppLifecycle::stateChanged, this, [this](bool resumed) {
    if (resumed == inFront_) return;
    inFront_ = resumed;
    Q_EMIT inFrontChanged();
    recompute();
  });
  connect(&life, &AppLifecycle::reducedMotionChanged, this, &AmbientMotion::recompute);
  recompute();
}

bool AmbientMotion::ownActive() const { return inFront_ && !AppLifecycle::instance().reducedMotion() && active(); }

// ---- ScopeFollower ----------------------------------------------------------------------

ScopeFollower::ScopeFollower(QQuickItem* owner, FrameTicker* ticker) : owner_(owner), ticker_(ticker) {
  // The nearest scope changes when the owner moves in the tree or to another window.
  connect(owner, &QQuickItem::parentChanged, this, &ScopeFollower::follow);
  connect(owner, &QQuickItem::windowChanged, this, &ScopeFollower::follow);
}

void ScopeFollower::follow() {
  AnimationScope* s = AnimationScope::nearest(owner_);
  if (s != scope_ || !scopeGuard_) {
    QObject::disconnect(conn_);
    scope_ = s;
    scopeGuard_ = s;
    if (s) conn_ = connect(s, &AnimationScope::tickersEnabledChanged, this, &ScopeFollower::apply);
  }
  apply();
}

bool ScopeFollower::enabled() const {
  return !scopeGuard_ || !AnimationScope::isLive(scope_) || scope_->tickersEnabled();
}

void ScopeFollower::apply() {
  if (ticker_) ticker_->setMuted(!enabled());
}

// ---- PacedAnimation ---------------------------------------------------------------------

PacedAnimation::PacedAnimation(int durationMs, bool paced, QObject* parent) : QObject(parent), durationMs_(durationMs) {
  auto cb = [this](qint64 elapsed) { onTick(elapsed); };
  if (paced) {
    ticker_ = std::make_unique<PacedTicker>(cb);
  } else {
    ticker_ = std::make_unique<FrameTicker>(cb);
  }
}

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
    value_ = std::fmod(static_cast<double>(elapsedMs), d) / d;
    Q_EMIT valueChanged();
    return;
  }
  value_ = std::clamp(static_cast<double>(elapsedMs) / d, 0.0, 1.0);
  if (value_ >= 1.0) ticker_->stop();
  Q_EMIT valueChanged();
}

// ---- RollingValue -----------------------------------------------------------------------

RollingValue::RollingValue(QQuickItem* parent) : QQuickItem(parent), anim_(900, true), follower_(this, anim_.ticker()) {
  connect(&anim_, &PacedAnimation::valueChanged, this, &RollingValue::shownChanged);
}

double RollingValue::shown() const { return from_ + (to_ - from_) * easeOutCubic(anim_.value()); }

void RollingValue::setValue(double value) {
  const bool changed = !(value == value_);
  value_ = value;
  if (!started_) {
    // The first value shows at once, without rolling.
    started_ = true;
    from_ = to_ = value;
    if (changed) Q_EMIT valueChanged();
    Q_EMIT shownChanged();
    return;
  }
  if (changed) Q_EMIT valueChanged();
  if (value == to_) return;  // same target: a roll under way goes on (NaN never matches)
  from_ = shown();
  to_ = value;
  anim_.setDuration(duration_);
  anim_.forward();
}

void RollingValue::setDuration(int ms) {
  if (ms == duration_) return;
  duration_ = ms;
  Q_EMIT durationChanged();
}

void RollingValue::componentComplete() {
  QQuickItem::componentComplete();
  started_ = true;
  follower_.follow();
}

}  // namespace vlm::app
