/*
 * Keeps one message at a time in one process-wide object: show() hides the old message before it
 * takes the new text, and the single-shot timer, restarted for each message, ends in the same
 * hide().
 */
#include "widgets/toast.h"

#include <QQmlEngine>

namespace vlm::app {

Toasts::Toasts() {
  timer_.setSingleShot(true);
  timer_.setInterval(kShowMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Toasts::hide);
}

Toasts& Toasts::instance() {
  static auto* toasts = new Toasts();
  return *toasts;
}

Toasts* Toasts::create(QQmlEngine*, QJSEngine*) {
  QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
  return &instance();
}

void Toasts::show(const QString& text) {
  if (showing_) hide();
  text_ = text;
  action_.clear();
  showing_ = true;
  ++serial_;
  timer_.start();
  Q_EMIT changed();
}

int Toasts::showWithAction(const QString& text, const QString& action) {
  show(text);
  action_ = action;
  Q_EMIT changed();
  return serial_;
}

void Toasts::triggerAction() {
  if (!showing_ || action_.isEmpty()) return;
  // Copied before hide(), whose signals may reach a handler that shows a new message and so raises
  // serial_.
  const int serial = serial_;
  hide();
  Q_EMIT actionTriggered(serial);
}

void Toasts::hide() {
  timer_.stop();
  if (!showing_) return;
  showing_ = false;
  Q_EMIT changed();
  Q_EMIT hidden(text_);
}

}  // namespace vlm::app
