#pragma once
// Work on Qt's global thread pool, awaited from a coroutine.
//
// runInBackground(fn): runs fn on a pool thread and resumes the awaiting coroutine on its own
// thread's event loop (a later turn) with fn's result or exception. fn must not touch
// objects of the calling thread.
//
// BackgroundCompletion: the one-shot signal behind it, also usable on its own: the pool side
// calls finish(), the coroutine side co_awaits it (resumed exactly once) or wait()s blocking.
#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>
#include <QCoroTask>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vlm::app {

class BackgroundCompletion {
 public:
  void finish() {
    std::coroutine_handle<> waiter;
    QObject* waker = nullptr;
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      waiter = std::exchange(waiter_, {});
      waker = std::exchange(waker_, nullptr);
    }
    cv_.notify_all();
    if (waiter) {
      QMetaObject::invokeMethod(
          waker,
          [waiter, waker] {
            waker->deleteLater();
            waiter.resume();
          },
          Qt::QueuedConnection);
    }
  }

  bool done() const {
    std::lock_guard lock(mutex_);
    return done_;
  }

  void wait() const {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
  }

  struct Awaiter {
    BackgroundCompletion& c;
    bool await_ready() const { return c.done(); }
    bool await_suspend(std::coroutine_handle<> h) {
      std::lock_guard lock(c.mutex_);
      if (c.done_) return false;
      c.waiter_ = h;
      c.waker_ = new QObject();  // lives in the awaiting thread: the resume runs there
      return true;
    }
    void await_resume() const {}
  };
  Awaiter operator co_await() { return Awaiter{*this}; }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool done_ = false;
  std::coroutine_handle<> waiter_;
  QObject* waker_ = nullptr;
};

namespace detail {

template <typename R>
struct BackgroundState {
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  std::exception_ptr error;
  BackgroundCompletion completion;
};

template <typename R>
QCoro::Task<R> awaitBackground(std::shared_ptr<BackgroundState<R>> state) {
  co_await state->completion;
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*state->value);
}

}  // namespace detail

// Not a coroutine itself: the function object never lives in a coroutine frame.
template <typename F, typename R = std::invoke_result_t<F>>
QCoro::Task<R> runInBackground(F fn) {
  auto state = std::make_shared<detail::BackgroundState<R>>();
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
    state->completion.finish();
  });
  return detail::awaitBackground<R>(std::move(state));
}

}  // namespace vlm::app
