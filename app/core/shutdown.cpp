#include "core/shutdown.h"

#include <QCoreApplication>
#include <atomic>

namespace vlm::app {

namespace {
std::atomic<bool> requested{false};
}

bool shutdownRequested() { return requested.load(std::memory_order_relaxed); }
void requestShutdown() { requested.store(true, std::memory_order_relaxed); }
void resetShutdownForTests() { requested.store(false, std::memory_order_relaxed); }

QuitAnnouncer::QuitAnnouncer() {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &listening_,
                   [this] { heard_ = true; });
}

void QuitAnnouncer::announceUnlessHeard() {
  // A signal Qt keeps to itself in C++; its meta-object still delivers it to every listener.
  if (!heard_) QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
}

}  // namespace vlm::app
