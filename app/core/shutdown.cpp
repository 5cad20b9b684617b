#include "core/shutdown.h"

#include <QCoreApplication>

namespace vlm::app {

QuitAnnouncer::QuitAnnouncer() {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &listening_,
                   [this] { heard_ = true; });
}

void QuitAnnouncer::announceUnlessHeard() {
  // A signal Qt keeps to itself in C++; its meta-object still delivers it to every listener.
  if (!heard_) QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
}

}  // namespace vlm::app
