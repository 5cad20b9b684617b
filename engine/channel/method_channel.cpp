/*
 * Turns method calls and their answers into codec bytes and back on top of a BinaryMessenger. An
 * outgoing call is encoded and sent under the channel's name, and its reply is decoded into a
 * MethodResponse; an incoming call is decoded and handed to the handler with a MethodResult that
 * wraps the message's Responder. The channel keeps only a reference to the messenger, which must
 * outlive a channel with a handler set.
 */
#include "channel/method_channel.h"

namespace vlm {

void MethodResult::success(const EncodableValue& result) {
  responder_.reply(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const std::string& code, const std::optional<std::string>& message,
                         const EncodableValue& details) {
  responder_.reply(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() { responder_.reply(StandardMethodCodec::encodeNotImplemented()); }

void MethodResult::replyEncoded(ByteList envelope) { responder_.reply(std::move(envelope)); }

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
  // A channel that only sends must not clear a handler that another channel set under the same
  // name.
  if (hasHandler_) messenger_.setMessageHandler(name_, {});
}

MethodResponse MethodResponse::of(const std::optional<ByteList>& reply) {
  MethodResponse response;
  if (!reply) {
    response.kind = Kind::NoAnswer;
    return response;
  }
  auto env = StandardMethodCodec::decodeEnvelope(*reply);
  if (!env) {
    // A reply that arrived but cannot be decoded counts as Error, not NoAnswer; `result` stays
    // null.
    response.kind = Kind::Error;
    response.error.code = "malformed-reply";
    response.error.message = env.error.what;
    return response;
  }
  switch (env.value->kind) {
    case MethodEnvelope::Kind::Success:
      response.kind = Kind::Success;
      response.result = std::move(env.value->result);
      break;
    case MethodEnvelope::Kind::Error:
      response.kind = Kind::Error;
      response.error = std::move(env.value->error);
      break;
    case MethodEnvelope::Kind::NotImplemented:
      response.kind = Kind::NotImplemented;
      break;
  }
  return response;
}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 MethodResponseCallback onResponse) {
  ReplyCallback reply;
  // Without a callback `reply` stays empty, and the messenger then posts no task for the answer.
  if (onResponse) {
    reply = [onResponse = std::move(onResponse)](std::optional<ByteList> bytes) {
      onResponse(MethodResponse::of(bytes));
    };
  }
  invokeMethodForReply(method, arguments, std::move(reply));
}

void MethodChannel::invokeMethodForReply(const std::string& method, const EncodableValue& arguments,
                                         ReplyCallback onReply) {
  messenger_.send(name_, StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments}), std::move(onReply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    messenger_.setMessageHandler(name_, {});
    hasHandler_ = false;
    return;
  }
  hasHandler_ = true;
  // The closure owns the handler and does not capture `this`, so a call under way does not depend
  // on the channel.
  messenger_.setMessageHandler(name_, [handler = std::move(handler)](ByteList message, Responder responder) {
    auto call = StandardMethodCodec::decodeMethodCall(message);
    // Built before the check so that an undecodable call is still answered, without reaching the
    // handler.
    MethodResult result(std::move(responder));
    if (!call) {
      result.error("malformed-call", call.error.what);
      return;
    }
    handler(*call.value, std::move(result));
  });
}

}  // namespace vlm
