#pragma once
// Awaiting a method call on a channel, and the meter's rule for turning host failures into
// null: not implemented or not answered yields null silently; an error reply yields null
// and is reported through `onError` ("<method> failed: <message>").
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "channel/method_channel.h"

namespace vlm::app {

// co_await InvokeAwaiter{channel, method, args}: the response, on a later event-loop turn.
// `alive` guards the awaiting object: when it has gone, the coroutine is left suspended
// instead of resumed into freed memory. ReplyAwaiter gives the reply undecoded instead.
template <typename Reply>
struct ChannelAwaiter {
  MethodChannel& channel;
  std::string method;
  EncodableValue arguments;
  std::weak_ptr<void> alive;

  struct State {
    std::optional<Reply> response;
    std::coroutine_handle<> waiting;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    const bool guarded = !alive.expired();
    auto answered = [state = state, alive = alive, guarded](Reply r) {
      state->response = std::move(r);
      if (!state->waiting) return;
      if (guarded && alive.expired()) return;
      auto h = std::exchange(state->waiting, {});
      h.resume();
    };
    if constexpr (std::is_same_v<Reply, MethodResponse>)
      channel.invokeMethod(method, arguments, std::move(answered));
    else
      channel.invokeMethodForReply(method, arguments, std::move(answered));
    if (state->response) return false;  // answered inside the send: go on at once
    state->waiting = h;
    return true;
  }
  Reply await_resume() { return std::move(*state->response); }
};

using InvokeAwaiter = ChannelAwaiter<MethodResponse>;
using ReplyAwaiter = ChannelAwaiter<std::optional<ByteList>>;

// Null for "no answer" and "not implemented"; the value for success; for an error, calls
// onError with "<method> failed: <message or null>" and yields null.
inline EncodableValue hostResult(const std::string& method, MethodResponse r,
                                 const std::function<void(const std::string&)>& onError) {
  switch (r.kind) {
    case MethodResponse::Kind::Success:
      return std::move(r.result);
    case MethodResponse::Kind::Error:
      if (onError) onError(method + " failed: " + (r.error.message ? *r.error.message : std::string("null")));
      return {};
    case MethodResponse::Kind::NotImplemented:
    case MethodResponse::Kind::NoAnswer:
      break;
  }
  return {};
}

}  // namespace vlm::app
