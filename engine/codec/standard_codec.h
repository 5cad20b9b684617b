#pragma once
// The standard message and method codecs: a compact tagged binary form.
#include <cstddef>
#include <string>

#include "codec/encodable_value.h"

namespace vlm {

struct DecodeError {
  std::string what;
};

// Decoding never reads past the buffer and never throws: failures come back as an error.
template <typename T>
struct Decoded {
  std::optional<T> value;
  DecodeError error;
  explicit operator bool() const { return value.has_value(); }
};

class StandardMessageCodec {
 public:
  static ByteList encode(const EncodableValue& value);
  static void encodeInto(const EncodableValue& value, ByteList& out);
  // For writers that encode a list or a map without building it: the tag and the count, to be
  // followed by that many values (a map's as key, value pairs in the keys' order).
  static void encodeListHeaderInto(size_t count, ByteList& out);
  static void encodeMapHeaderInto(size_t count, ByteList& out);
  // The buffer's size once `value` is encoded at offset `at` (alignment depends on it).
  static size_t encodedEnd(const EncodableValue& value, size_t at = 0);
  // The whole buffer must hold exactly one value.
  static Decoded<EncodableValue> decode(const uint8_t* data, size_t size);
  static Decoded<EncodableValue> decode(const ByteList& bytes) { return decode(bytes.data(), bytes.size()); }

  // Deeper nesting than this is refused rather than risking the stack.
  static constexpr int kMaxDepth = 128;
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

struct MethodError {
  std::string code;
  std::optional<std::string> message;
  EncodableValue details;
};

// A decoded reply envelope. An empty reply means the peer has no such method.
struct MethodEnvelope {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  EncodableValue result;
  MethodError error;
};

class StandardMethodCodec {
 public:
  static ByteList encodeMethodCall(const MethodCall& call);
  static Decoded<MethodCall> decodeMethodCall(const uint8_t* data, size_t size);
  static Decoded<MethodCall> decodeMethodCall(const ByteList& b) { return decodeMethodCall(b.data(), b.size()); }

  static ByteList encodeSuccessEnvelope(const EncodableValue& result);
  static ByteList encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                                      const EncodableValue& details = {});
  static ByteList encodeNotImplemented() { return {}; }
  static Decoded<MethodEnvelope> decodeEnvelope(const uint8_t* data, size_t size);
  static Decoded<MethodEnvelope> decodeEnvelope(const ByteList& b) { return decodeEnvelope(b.data(), b.size()); }
};

}  // namespace vlm
