#pragma once
// runInBackground: runs a plain function on Qt's global thread pool and resumes the awaiting
// coroutine on its own thread's event loop with the result (or the exception) of the function.
// The function must not touch objects of the calling thread.
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vlm::app {

namespace detail {

template <typename R>
struct BackgroundState {
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  std::exception_ptr error;
  QPromise<void> promise;
};

template <typename R>
QCoro::Task<R> awaitBackground(std::shared_ptr<BackgroundState<R>> state, QFuture<void> done) {
  co_await done;
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*state->value);
}

}  // namespace detail

// Not a coroutine itself: the function object never lives in a coroutine frame.
template <typename F, typename R = std::invoke_result_t<F>>
QCoro::Task<R> runInBackground(F fn) {
  auto state = std::make_shared<detail::BackgroundState<R>>();
  QFuture<void> done = state->promise.future();
  state->promise.start();
  QThreadPool::globalInstance()->start([state, fn = std::move(fn)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
      } else {
        state->value.emplace(fn());
      }
    } catch (...) {
      state->error = std::current_exception();
    }
    state->promise.finish();
  });
  return detail::awaitBackground<R>(std::move(state), std::move(done));
}

}  // namespace vlm::app
