#pragma once
// Helpers for tests of coroutine code: run a task to completion on a nested event loop, and
// let the event loop run until a condition holds (bounded, so a fault fails instead of hanging).
#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <exception>
#include <functional>
#include <optional>

namespace vlm::testing {

namespace detail {
// QCoro::waitFor never leaves its loop when the task throws; catch inside, rethrow outside.
template <typename T>
QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr* error) {
  try {
    co_return co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
  co_return std::nullopt;
}
inline QCoro::Task<bool> captureVoid(QCoro::Task<> task, std::exception_ptr* error) {
  try {
    co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
  co_return true;
}
}  // namespace detail

// Runs the task to its end on a nested event loop; its exception, if any, is rethrown here.
template <typename T>
T run(QCoro::Task<T>&& task) {
  std::exception_ptr error;
  std::optional<T> value = QCoro::waitFor(detail::capture(std::move(task), &error));
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}
inline void run(QCoro::Task<>&& task) {
  std::exception_ptr error;
  QCoro::waitFor(detail::captureVoid(std::move(task), &error));
  if (error) std::rethrow_exception(error);
}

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

// Lets the event loop run for `ms` milliseconds, deferred deletions included: for animations
// and transitions to play out where no state says they have.
inline void settleFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// One pass over the events that are already queued (timers due now included).
inline void turnEventLoop() {
  for (int k = 0; k < 3; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vlm::testing
