#pragma once
// Which tickers run: an AnimationScope item switches the tickers below it on or off,
// AmbientMotion is a scope that is on only while the app is in front and motion is allowed,
// and a ScopeFollower mutes one ticker while its item's nearest scope is off. Main thread.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

class FrameTicker;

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

}  // namespace vlm::app
