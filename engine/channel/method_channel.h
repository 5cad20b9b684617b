#pragma once
// Named method calls over a BinaryMessenger with the standard method codec. Qt-free.
#include <functional>
#include <memory>
#include <string>

#include "channel/binary_messenger.h"
#include "codec/standard_codec.h"

namespace vlm {

// The answer to one incoming call. Answers once; later calls are ignored.
class MethodResult {
 public:
  explicit MethodResult(Responder responder) : responder_(std::move(responder)) {}
  MethodResult(MethodResult&&) noexcept = default;
  MethodResult& operator=(MethodResult&&) noexcept = default;

  void success(const EncodableValue& result = {});
  void error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const EncodableValue& details = {});
  void notImplemented();
  // Answers with an envelope the handler encoded itself (StandardMethodCodec's form), for a
  // reply written without building its value.
  void replyEncoded(ByteList envelope);
  bool answered() const { return responder_.answered(); }

 private:
  Responder responder_;
};

// What came back from an outgoing call.
struct MethodResponse {
  enum class Kind { Success, Error, NotImplemented, NoAnswer };
  Kind kind = Kind::NoAnswer;
  EncodableValue result;
  MethodError error;

  bool ok() const { return kind == Kind::Success; }

  // A reply as it came (nullopt: nobody answered), decoded.
  static MethodResponse of(const std::optional<ByteList>& reply);
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;
using MethodResponseCallback = std::function<void(MethodResponse response)>;

class MethodChannel {
 public:
  MethodChannel(BinaryMessenger& messenger, std::string name);
  ~MethodChannel();

  const std::string& name() const { return name_; }

  void invokeMethod(const std::string& method, const EncodableValue& arguments = {},
                    MethodResponseCallback onResponse = {});
  // As invokeMethod, with the reply's envelope left undecoded, for a caller that reads only
  // part of a large reply (MethodResponse::of decodes it as invokeMethod would).
  void invokeMethodForReply(const std::string& method, const EncodableValue& arguments, ReplyCallback onReply);
  // An empty handler removes it; calls then get "no answer".
  void setMethodCallHandler(MethodCallHandler handler);

 private:
  BinaryMessenger& messenger_;
  std::string name_;
  bool hasHandler_ = false;
};

}  // namespace vlm
