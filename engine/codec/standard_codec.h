#pragma once
// The standard message and method codecs: a compact tagged binary form.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Reads a message one value at a time, for a reader that keeps only part of a large value.
// It reads as decode does, with the same limits and the same errors; alignment counts from
// `data`. Stop at the first failed read: error() says why.
class StandardReader {
 public:
  StandardReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next whole value; `depth` is its nesting level, as decode would count it.
  bool value(EncodableValue& out, int depth);
  // When the next value is a list (a map), reads its head and gives its count: the items
  // (the key, value pairs) follow. Otherwise reads nothing and gives nullopt, also on a failure.
  std::optional<size_t> listHead(int depth);
  std::optional<size_t> mapHead(int depth);
  // When the next value is a text, reads it and gives its bytes (valid as long as the
  // message); otherwise as listHead.
  std::optional<std::string_view> text(int depth);
  bool byte(uint8_t& v);

  size_t remaining() const { return size_ - pos_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  template <typename T>
  bool raw(T& v);
  bool size(size_t& v);
  bool alignTo(size_t to);
  bool bytes(size_t n, const uint8_t*& at);
  bool fail(const char* why);
  bool take(uint8_t tag, int depth);
  std::optional<size_t> head(uint8_t tag, int depth);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string error_;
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
  // Whether a reply's envelope says success, read from its first byte alone.
  static bool isSuccessEnvelope(const ByteList& b) { return !b.empty() && b.front() == 0; }
  static Decoded<MethodEnvelope> decodeEnvelope(const ByteList& b) { return decodeEnvelope(b.data(), b.size()); }
};

}  // namespace vlm
