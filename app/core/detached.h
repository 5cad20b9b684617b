#pragma once
// runDetached: starts a task without awaiting it. The task runs to its first suspension at
// once and finishes on later turns of the event loop; an exception that escapes it is written
// to the app log as "Uncaught error" instead of vanishing with the task. Use it for every task
// that is not awaited.
#include <QCoroTask>
#include <exception>
#include <utility>

namespace vlm::app {

// Writes the exception in flight (or `error`) to the app log as an uncaught error.
void reportUncaught(std::exception_ptr error);

namespace detail {
template <typename T>
QCoro::Task<> guard(QCoro::Task<T> task) {
  try {
    co_await task;
  } catch (...) {
    reportUncaught(std::current_exception());
  }
}
}  // namespace detail

inline void runDetached(QCoro::Task<> task) { detail::guard(std::move(task)); }

// The value, if any, is dropped.
template <typename T>
void runDetached(QCoro::Task<T> task) {
  detail::guard(std::move(task));
}

}  // namespace vlm::app
