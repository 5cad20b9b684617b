#include "core/animation_scope.h"

#include <QQuickWindow>
#include <QSet>

#include "core/app_lifecycle.h"
#include "core/frame_pacing.h"

namespace vlm::app {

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

// ---- AmbientMotion -----------------------------------------------------------------------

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

}  // namespace vlm::app
