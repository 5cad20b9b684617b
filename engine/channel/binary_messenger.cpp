/*
 * Carries each message to the opposite endpoint's handler and any answer back, each leg as its own
 * posted task. Both endpoints work on one Shared record owned by the pair; endpoints and queued
 * tasks refer to it weakly, so tasks still queued when the pair is destroyed do nothing. A
 * Responder keeps its State until it answers, and an empty state marks it as spent.
 */
#include "channel/binary_messenger.h"

namespace vlm {

struct Responder::State {
  std::function<void(std::optional<ByteList>)> deliver;
};

Responder::Responder(std::function<void(std::optional<ByteList>)> deliver)
    : state_(std::make_unique<State>(State{std::move(deliver)})) {}

Responder::Responder(Responder&&) noexcept = default;

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The message still held here gets its "no answer" before its state is overwritten.
    if (state_ && state_->deliver) state_->deliver(std::nullopt);
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() {
  if (state_ && state_->deliver) state_->deliver(std::nullopt);
}

void Responder::reply(ByteList bytes) {
  if (!state_) return;
  // The state leaves the member before the callback runs, so a nested reply() does nothing and the
  // destructor adds no second answer.
  auto state = std::move(state_);
  if (state->deliver) state->deliver(std::move(bytes));
}

struct MessengerPair::Shared {
  Poster poster;
  std::map<std::string, MessageHandler> hostHandlers;
  std::map<std::string, MessageHandler> appHandlers;
};

class MessengerPair::Endpoint : public BinaryMessenger {
 public:
  Endpoint(std::weak_ptr<Shared> shared, bool isHost) : shared_(std::move(shared)), isHost_(isHost) {}

  void send(const std::string& channel, ByteList message, ReplyCallback reply) override {
    auto shared = shared_.lock();
    // Once the pair is gone the message is dropped and `reply` is not called, not even with
    // nullopt.
    if (!shared) return;
    std::weak_ptr<Shared> weak = shared_;
    bool toApp = isHost_;
    shared->poster([weak, toApp, channel, message = std::move(message), reply = std::move(reply)]() mutable {
      auto s = weak.lock();
      if (!s) return;
      // Looked up at delivery: a handler set after send() but before this turn still gets the
      // message.
      auto& handlers = toApp ? s->appHandlers : s->hostHandlers;
      auto deliver = [weak, reply](std::optional<ByteList> bytes) {
        if (!reply) return;
        auto s2 = weak.lock();
        if (!s2) return;
        // Posted again: a message sent on turn 0 is handled on turn 1, and an immediate answer
        // arrives on turn 2.
        s2->poster([reply, bytes = std::move(bytes)]() mutable { reply(std::move(bytes)); });
      };
      auto it = handlers.find(channel);
      if (it == handlers.end() || !it->second) {
        deliver(std::nullopt);
        return;
      }
      // Copy: the handler may replace itself while it runs.
      MessageHandler handler = it->second;
      handler(std::move(message), Responder(deliver));
    });
  }

  void setMessageHandler(const std::string& channel, MessageHandler handler) override {
    auto shared = shared_.lock();
    if (!shared) return;
    auto& handlers = isHost_ ? shared->hostHandlers : shared->appHandlers;
    if (handler)
      handlers[channel] = std::move(handler);
    else
      handlers.erase(channel);
  }

 private:
  std::weak_ptr<Shared> shared_;
  bool isHost_;
};

MessengerPair::MessengerPair(Poster poster) : shared_(std::make_shared<Shared>()) {
  shared_->poster = std::move(poster);
  host_ = std::make_unique<Endpoint>(shared_, true);
  app_ = std::make_unique<Endpoint>(shared_, false);
}

MessengerPair::~MessengerPair() = default;

BinaryMessenger& MessengerPair::host() { return *host_; }
BinaryMessenger& MessengerPair::app() { return *app_; }

}  // namespace vlm
