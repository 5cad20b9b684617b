#pragma once
// A page as a keyboard and a screen reader meet it: real key events on the window, the item
// that holds the focus after each, and what the accessibility tree says about the page.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

#include "coro_test.h"

namespace vlm::testing {

// How a walk names the item with the focus: its object name, else what assistive technology
// calls it, else its type.
inline QString stopName(QQuickItem* item) {
  if (!item) return QStringLiteral("<none>");
  if (!item->objectName().isEmpty()) return item->objectName();
  if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item)) {
    const QString name = a->text(QAccessible::Name);
    if (!name.isEmpty()) return QStringLiteral("\"%1\"").arg(name);
  }
  return QString::fromLatin1(item->metaObject()->className());
}

inline void pressKey(QQuickWindow& window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(&window, key, mods);
  settleFor(30);
}

// Presses Tab until the focus returns to the first stop (or `limit` presses) and lists the
// stops in order. `atStop` runs at every stop, with the focused item.
inline QStringList tabCycle(QQuickWindow& window, int limit = 120,
                            const std::function<void(QQuickItem*)>& atStop = {}) {
  QStringList stops;
  QQuickItem* first = nullptr;
  for (int i = 0; i < limit; ++i) {
    pressKey(window, Qt::Key_Tab);
    QQuickItem* focused = window.activeFocusItem();
    if (!focused || focused == first) break;
    if (!first) first = focused;
    stops << stopName(focused);
    if (atStop) atStop(focused);
  }
  return stops;
}

// Whether the focused item's ring can be seen: a shown "focus-ring" inside it (its background
// included) that neither it nor any item above it fades out.
inline bool ringDrawn(QQuickItem* focused) {
  QList<QQuickItem*> todo{focused};
  while (!todo.isEmpty()) {
    QQuickItem* i = todo.takeFirst();
    if (!i) continue;
    if (i->objectName() == QLatin1String("focus-ring") && i->isVisible()) {
      qreal opacity = 1;
      for (QQuickItem* a = i; a; a = a->parentItem()) opacity *= a->opacity();
      if (opacity > 0.5) return true;
    }
    todo << i->childItems();
  }
  return false;
}

// Tabs until an item of that name has the focus; false when a whole cycle passes without it.
inline bool tabTo(QQuickWindow& window, const QString& name, int limit = 120) {
  for (int i = 0; i < limit; ++i) {
    pressKey(window, Qt::Key_Tab);
    if (window.activeFocusItem() && window.activeFocusItem()->objectName() == name) return true;
  }
  return false;
}

// The accessible nodes below `root` (not `root` itself), depth first, as assistive technology
// walks them: ignored items are left out by the tree itself.
inline void forEachAccessible(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit,
                              int depth = 0) {
  if (!root || depth > 60) return;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (!child) continue;
    visit(child);
    forEachAccessible(child, visit, depth + 1);
  }
}

// A control that a user presses or toggles: a button, a check box, a radio button or a link.
inline bool isPressable(QAccessibleInterface* a) {
  switch (a->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
      return true;
    default:
      return false;
  }
}

inline QAccessibleInterface* accessibleOf(QObject* o) { return o ? QAccessible::queryAccessibleInterface(o) : nullptr; }

// The names of the shown headings below `root`: each item asked as a screen reader asks it.
inline QStringList accessibleHeadings(QQuickItem* root) {
  QStringList out;
  if (!root) return out;
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible()) continue;
    QAccessibleInterface* a = accessibleOf(child);
    if (a && a->role() == QAccessible::Heading) out << a->text(QAccessible::Name);
    out << accessibleHeadings(child);
  }
  return out;
}

// Asks for the node's press action, as a screen reader's "activate" does; false when the node
// takes no actions at all.
inline bool accessiblePress(QObject* o) {
  QAccessibleInterface* a = accessibleOf(o);
  QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
  if (!actions) return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  settleFor(50);
  return true;
}

}  // namespace vlm::testing
