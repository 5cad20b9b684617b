/*
 * Reduces Qt's application state to an in-front flag, where only ApplicationActive counts, and
 * holds the reduced-motion request, signalling followers on changes.
 */
#include "core/app_lifecycle.h"

#include <QGuiApplication>

namespace vlm::app {

AppLifecycle::AppLifecycle(QObject* parent) : QObject(parent) {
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
  // The first report is emitted even when it says false and resumed_ already is, because known_
  // has just changed.
  if (wasKnown && resumed == resumed_) return;
  resumed_ = resumed;
  Q_EMIT stateChanged(resumed);
}

void AppLifecycle::setReducedMotion(bool on) {
  if (on == reducedMotion_) return;
  reducedMotion_ = on;
  Q_EMIT reducedMotionChanged();
}

}  // namespace vlm::app
