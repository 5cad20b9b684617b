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
  showing_ = true;
  ++serial_;
  timer_.start();
  emit changed();
}

void Toasts::hide() {
  timer_.stop();
  if (!showing_) return;
  showing_ = false;
  emit changed();
  emit hidden(text_);
}

}  // namespace vlm::app
