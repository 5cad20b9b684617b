#pragma once
// Helpers for tests of coroutine code: run a task to completion on a nested event loop, and
// let the event loop run until a condition holds (bounded, so a fault fails instead of hanging).
#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace vlm::testing {

template <typename T>
T run(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

// Spins the event loop until `done` returns true or `timeoutMs` passes; returns done().
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!done()) QThread::yieldCurrentThread();
  }
  return done();
}

// One pass over the events that are already queued (timers due now included).
inline void turnEventLoop() {
  for (int k = 0; k < 3; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vlm::testing
