#pragma once
// Byte messages between the host and the app, on named channels. Qt-free.
//
// Everything runs on one thread: the UI thread's event loop. Handlers and replies are
// always delivered on a later turn of that loop through the poster, never inside send().
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "codec/encodable_value.h"

namespace vlm {

// Runs a task on a later turn of the owning event loop.
using Poster = std::function<void(std::function<void()>)>;

// nullopt: nobody answered (no handler, or the handler dropped its responder).
using ReplyCallback = std::function<void(std::optional<ByteList>)>;

// Answers one message. Only the first call counts; dropping it unanswered yields "no answer".
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::function<void(std::optional<ByteList>)> deliver);
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  ~Responder();

  void reply(ByteList bytes);
  bool answered() const { return !state_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

using MessageHandler = std::function<void(ByteList message, Responder responder)>;

class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  virtual void send(const std::string& channel, ByteList message, ReplyCallback reply = {}) = 0;
  // An empty handler removes the channel's handler.
  virtual void setMessageHandler(const std::string& channel, MessageHandler handler) = 0;
};

// Two connected endpoints: what one side sends reaches the other side's handlers.
class MessengerPair {
 public:
  explicit MessengerPair(Poster poster);
  ~MessengerPair();
  MessengerPair(const MessengerPair&) = delete;
  MessengerPair& operator=(const MessengerPair&) = delete;

  BinaryMessenger& host();
  BinaryMessenger& app();

 private:
  struct Shared;
  class Endpoint;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Endpoint> host_;
  std::unique_ptr<Endpoint> app_;
};

}  // namespace vlm
