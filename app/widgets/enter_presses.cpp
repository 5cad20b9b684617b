#include "widgets/enter_presses.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

namespace vlm::app {

void EnterPresses::install() {
  static QPointer<EnterPresses> installed;
  auto* app = QCoreApplication::instance();
  if (!app || installed) return;
  installed = new EnterPresses(app);
  app->installEventFilter(installed);
}

bool EnterPresses::eventFilter(QObject* watched, QEvent* event) {
  if (resending_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // The keypad's Enter carries the keypad modifier; any other modifier is a shortcut (Ctrl+Enter
  // opens a history row's menu).
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* item = qobject_cast<QQuickItem*>(watched);
  if (!item || !item->hasActiveFocus() || !item->isEnabled() || !item->inherits("QQuickAbstractButton")) return false;

  // The item's own Enter handling comes first; only an Enter it leaves unused becomes a press.
  resending_ = true;
  key->setAccepted(true);
  QCoreApplication::sendEvent(item, key);
  resending_ = false;
  if (key->isAccepted()) return true;
  if (!key->isAutoRepeat()) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &press);
    QCoreApplication::sendEvent(item, &release);
  }
  key->setAccepted(true);
  return true;
}

}  // namespace vlm::app
