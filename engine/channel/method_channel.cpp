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
  if (hasHandler_) messenger_.setMessageHandler(name_, {});
}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 MethodResponseCallback onResponse) {
  ByteList message = StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments});
  ReplyCallback reply;
  if (onResponse) {
    reply = [onResponse = std::move(onResponse)](std::optional<ByteList> bytes) {
      MethodResponse response;
      if (!bytes) {
        response.kind = MethodResponse::Kind::NoAnswer;
      } else {
        auto env = StandardMethodCodec::decodeEnvelope(*bytes);
        if (!env) {
          response.kind = MethodResponse::Kind::Error;
          response.error.code = "malformed-reply";
          response.error.message = env.error.what;
        } else {
          switch (env.value->kind) {
            case MethodEnvelope::Kind::Success:
              response.kind = MethodResponse::Kind::Success;
              response.result = std::move(env.value->result);
              break;
            case MethodEnvelope::Kind::Error:
              response.kind = MethodResponse::Kind::Error;
              response.error = std::move(env.value->error);
              break;
            case MethodEnvelope::Kind::NotImplemented:
              response.kind = MethodResponse::Kind::NotImplemented;
              break;
          }
        }
      }
      onResponse(std::move(response));
    };
  }
  messenger_.send(name_, std::move(message), std::move(reply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    messenger_.setMessageHandler(name_, {});
    hasHandler_ = false;
    return;
  }
  hasHandler_ = true;
  messenger_.setMessageHandler(name_, [handler = std::move(handler)](ByteList message, Responder responder) {
    auto call = StandardMethodCodec::decodeMethodCall(message);
    MethodResult result(std::move(responder));
    if (!call) {
      result.error("malformed-call", call.error.what);
      return;
    }
    handler(*call.value, std::move(result));
  });
}

}  // namespace vlm
