#pragma once
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace vlm::app {

// A one-shot value that one coroutine awaits. The waiter is always resumed on a later turn
// of the event loop of the thread that completes it, never inside the completing call, so a
// completion from inside a curl callback cannot re-enter curl.
template <typename T>
class Deferred {
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool done = false;
  };

 public:
  Deferred() : s_(std::make_shared<State>()) {}
  bool isDone() const { return s_->done; }
  void resolve(T value) {
    if (s_->done) return;
    s_->value = std::move(value);
    finish();
  }
  void fail(std::exception_ptr e) {
    if (s_->done) return;
    s_->error = std::move(e);
    finish();
  }
  template <typename E>
  void fail(E e) {
    fail(std::make_exception_ptr(std::move(e)));
  }

  struct Awaiter {
    std::shared_ptr<State> s;
    bool await_ready() const noexcept { return s->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { s->waiter = h; }
    T await_resume() {
      if (s->error) std::rethrow_exception(s->error);
      return std::move(*s->value);
    }
  };
  Awaiter operator co_await() const { return Awaiter{s_}; }

 private:
  void finish() {
    s_->done = true;
    if (auto h = std::exchange(s_->waiter, nullptr)) {
      QTimer::singleShot(0, [h] { h.resume(); });
    }
  }
  std::shared_ptr<State> s_;
};

}  // namespace vlm::app
