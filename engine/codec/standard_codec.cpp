/*
 * Turns EncodableValue trees into a tagged byte form and back, and wraps method calls and replies
 * in the same form. Writing goes through encodeInto, which appends a tag, a size where needed and
 * the payload, recursing into lists and maps; encodedEnd repeats the same layout as arithmetic so
 * that buffers can be reserved first. Reading goes through StandardReader, whose position only
 * moves forward and whose first error is kept for the decode functions to return. Doubles are
 * padded to multiples of eight counted from the start of the buffer, so both sides must start at
 * the message's first byte. A change to the layout has to be made in the writer, the size
 * arithmetic and the reader together.
 */
#include "codec/standard_codec.h"

#include <cstring>
#include <limits>

namespace vlm {
namespace {

// These numbers are the bytes in the message itself, so renumbering one breaks exchange with any
// peer that keeps the old value. A number not listed here ends in value()'s "unknown type tag".
enum Tag : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kUint8List = 8,
  kList = 12,
  kMap = 13,
};

template <typename T>
void putRaw(ByteList& out, T v) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));  // little-endian on every target we build for
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Sizes below 254 take one byte; 254 and 255 announce a 16-bit or 32-bit size. So 253 is written
// as 253, 254 as 254, 254, 0, and 300 as 254, 44, 1.
void putSize(ByteList& out, size_t size) {
  if (size < 254) {
    out.push_back(static_cast<uint8_t>(size));
  } else if (size <= 0xffff) {
    out.push_back(254);
    putRaw<uint16_t>(out, static_cast<uint16_t>(size));
  } else {
    out.push_back(255);
    putRaw<uint32_t>(out, static_cast<uint32_t>(size));
  }
}

// Counts from the start of `out`, so `out` must hold the message from its first byte. At size 9 it
// adds seven zeros, at size 16 none.
void align(ByteList& out, size_t to) {
  while (out.size() % to) out.push_back(0);
}

// The number of bytes putSize writes for the same size; the thresholds must stay equal to those
// there.
size_t sizeBytes(size_t size) { return size < 254 ? 1 : size <= 0xffff ? 3 : 5; }

}  // namespace

template <typename T>
bool StandardReader::raw(T& v) {
  if (remaining() < sizeof(T)) return fail("truncated");
  // The position may be unaligned for T, since only doubles are padded; memcpy copes with that
  // where a cast pointer would not.
  std::memcpy(&v, data_ + pos_, sizeof(T));
  pos_ += sizeof(T);
  return true;
}

bool StandardReader::byte(uint8_t& v) {
  if (remaining() < 1) return fail("truncated");
  v = data_[pos_++];
  return true;
}

// The inverse of putSize. It also accepts a longer form than needed: 254, 5, 0 reads as 5.
bool StandardReader::size(size_t& v) {
  uint8_t b;
  if (!byte(b)) return false;
  if (b < 254) {
    v = b;
  } else if (b == 254) {
    uint16_t s;
    if (!raw(s)) return false;
    v = s;
  } else {
    uint32_t s;
    if (!raw(s)) return false;
    v = s;
  }
  return true;
}

bool StandardReader::alignTo(size_t to) {
  // The outer modulo turns a full step into none: at position 9 the pad is 7, at 16 it is (8 - 0)
  // % 8 = 0.
  size_t pad = (to - pos_ % to) % to;
  if (remaining() < pad) return fail("truncated");
  pos_ += pad;
  return true;
}

bool StandardReader::bytes(size_t n, const uint8_t*& at) {
  // Compared with what is left rather than by adding n to the position, which could overflow for a
  // huge n.
  if (remaining() < n) return fail("length beyond end of message");
  at = data_ + pos_;
  pos_ += n;
  return true;
}

// Keeps the first reason, so later failures on the way out do not hide it. Returns false so that a
// caller can fail and return in one statement.
bool StandardReader::fail(const char* why) {
  if (error_.empty()) error_ = why;
  return false;
}

// Takes the next value's tag when it is `tag`. False without a failure when it is another.
bool StandardReader::take(uint8_t tag, int depth) {
  if (depth > StandardMessageCodec::kMaxDepth) return fail("nesting too deep");
  if (remaining() < 1) return fail("truncated");
  if (data_[pos_] != tag) return false;
  ++pos_;
  return true;
}

// The head of a list or a map, read as value() reads it.
std::optional<size_t> StandardReader::head(uint8_t tag, int depth) {
  size_t n;
  // nullopt covers two cases: another tag, with nothing read and no error set, and a real failure.
  // failed() tells them apart.
  if (!take(tag, depth) || !size(n)) return std::nullopt;
  // Every element takes at least one byte, a map's entry two: refuse counts the rest cannot hold.
  if (n > (tag == kMap ? remaining() / 2 : remaining())) {
    fail("length beyond end of message");
    return std::nullopt;
  }
  return n;
}

std::optional<size_t> StandardReader::listHead(int depth) { return head(kList, depth); }

std::optional<std::string_view> StandardReader::text(int depth) {
  size_t n;
  const uint8_t* at;
  // The view points into the message and copies nothing.
  if (!take(kString, depth) || !size(n) || !bytes(n, at)) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(at), n);
}

std::optional<size_t> StandardReader::mapHead(int depth) { return head(kMap, depth); }

bool StandardReader::value(EncodableValue& out, int depth) {
  if (depth > StandardMessageCodec::kMaxDepth) return fail("nesting too deep");
  // Only peeks at the tag, because head() takes it itself. With no bytes left this falls through
  // to byte(), which reports the truncation.
  if (remaining() >= 1 && (data_[pos_] == kList || data_[pos_] == kMap)) {
    const bool isList = data_[pos_] == kList;
    const std::optional<size_t> n = head(data_[pos_], depth);
    if (!n) return false;
    if (isList) {
      EncodableList list;
      list.reserve(*n);
      for (size_t i = 0; i < *n; ++i) {
        EncodableValue item;
        // A failed item abandons the whole list; `out` is assigned only once every item has been
        // read.
        if (!value(item, depth + 1)) return false;
        list.push_back(std::move(item));
      }
      out = EncodableValue(std::move(list));
    } else {
      EncodableMap map;
      for (size_t i = 0; i < *n; ++i) {
        EncodableValue key, val;
        if (!value(key, depth + 1) || !value(val, depth + 1)) return false;
        // A repeated key keeps the value read last, so the map can end up with fewer entries than
        // its head announced.
        map.insert_or_assign(std::move(key), std::move(val));
      }
      out = EncodableValue(std::move(map));
    }
    return true;
  }
  uint8_t tag;
  if (!byte(tag)) return false;
  switch (tag) {
    case kNull:
      out = EncodableValue();
      return true;
    case kTrue:
      out = EncodableValue(true);
      return true;
    case kFalse:
      out = EncodableValue(false);
      return true;
    case kInt32: {
      int32_t v;
      if (!raw(v)) return false;
      out = EncodableValue(v);
      return true;
    }
    case kInt64: {
      int64_t v;
      if (!raw(v)) return false;
      out = EncodableValue(v);
      return true;
    }
    case kFloat64: {
      double v;
      // The padding sits between the tag and the number: with the tag at offset 0, offsets 1 to 7
      // are skipped and the double fills 8 to 15. The skipped bytes are not looked at.
      if (!alignTo(8) || !raw(v)) return false;
      out = EncodableValue(v);
      return true;
    }
    case kString:
    case kUint8List: {
      size_t n;
      const uint8_t* at;
      if (!size(n) || !bytes(n, at)) return false;
      if (tag == kString)
        out = EncodableValue(std::string(reinterpret_cast<const char*>(at), n));
      else
        out = EncodableValue(ByteList(at, at + n));
      return true;
    }
    default:
      return fail("unknown type tag");
  }
}

namespace {

template <typename T>
Decoded<T> failed(const std::string& why) {
  return Decoded<T>{std::nullopt, DecodeError{why}};
}

// Meant for temporaries and std::move: given an lvalue, T would be deduced as a reference type
// instead of the value's own.
template <typename T>
Decoded<T> decoded(T&& value) {
  return Decoded<T>{std::optional<T>(std::move(value)), DecodeError{}};
}

}  // namespace

void StandardMessageCodec::encodeInto(const EncodableValue& value, ByteList& out) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.push_back(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.push_back(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          out.push_back(kInt32);
          putRaw<int32_t>(out, v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          // Values that fit go out in the short form, so an int64_t of 5 comes back from decode as
          // an int32_t. Readers of 64-bit fields must accept both types; 2147483648 is the first
          // positive value to keep the long form.
          if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            out.push_back(kInt32);
            putRaw<int32_t>(out, static_cast<int32_t>(v));
          } else {
            out.push_back(kInt64);
            putRaw<int64_t>(out, v);
          }
        } else if constexpr (std::is_same_v<T, double>) {
          out.push_back(kFloat64);
          align(out, 8);
          putRaw<double>(out, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.push_back(kString);
          putSize(out, v.size());
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, ByteList>) {
          out.push_back(kUint8List);
          putSize(out, v.size());
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out.push_back(kList);
          putSize(out, v.size());
          for (const auto& item : v) encodeInto(item, out);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          out.push_back(kMap);
          putSize(out, v.size());
          for (const auto& [key, val] : v) {
            encodeInto(key, out);
            encodeInto(val, out);
          }
        }
      },
      value.variant());
}

// The caller must append exactly `count` values afterwards, as the reader takes that many whatever
// follows.
void StandardMessageCodec::encodeListHeaderInto(size_t count, ByteList& out) {
  out.push_back(kList);
  putSize(out, count);
}

void StandardMessageCodec::encodeMapHeaderInto(size_t count, ByteList& out) {
  out.push_back(kMap);
  putSize(out, count);
}

// Follows encodeInto branch by branch, but returns the offset after the value, not its length, so
// results can be chained from one value to the next.
size_t StandardMessageCodec::encodedEnd(const EncodableValue& value, size_t at) {
  return std::visit(
      [at](const auto& v) -> size_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, bool>) {
          return at + 1;
        } else if constexpr (std::is_same_v<T, int32_t>) {
          return at + 5;
        } else if constexpr (std::is_same_v<T, int64_t>) {
          const bool narrow = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
          return at + (narrow ? 5 : 9);
        } else if constexpr (std::is_same_v<T, double>) {
          // Steps over the tag, rounds up to a multiple of eight and adds the number: from 0 or 7
          // the end is 16, from 8 it is 24.
          return (at + 1 + 7) / 8 * 8 + 8;
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, ByteList>) {
          return at + 1 + sizeBytes(v.size()) + v.size();
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          size_t end = at + 1 + sizeBytes(v.size());
          for (const auto& item : v) end = encodedEnd(item, end);
          return end;
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          size_t end = at + 1 + sizeBytes(v.size());
          // The value starts where its key ends, and that offset decides the padding of any double
          // inside it.
          for (const auto& [key, val] : v) end = encodedEnd(val, encodedEnd(key, end));
          return end;
        }
      },
      value.variant());
}

// The encoders size their buffer first: grown byte by byte, a table of a few interfaces
// would be copied a dozen times on its way out.
ByteList StandardMessageCodec::encode(const EncodableValue& value) {
  ByteList out;
  out.reserve(encodedEnd(value));
  encodeInto(value, out);
  return out;
}

Decoded<EncodableValue> StandardMessageCodec::decode(const uint8_t* data, size_t size) {
  if (size == 0 || data == nullptr) return failed<EncodableValue>("empty message");
  StandardReader r(data, size);
  EncodableValue v;
  if (!r.value(v, 0)) return failed<EncodableValue>(r.error());
  // Bytes left over after one complete value make the whole message an error.
  if (r.remaining() != 0) return failed<EncodableValue>("trailing bytes");
  return decoded(std::move(v));
}

ByteList StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  const EncodableValue method(call.method);
  ByteList out;
  // The arguments' size is worked out from the method name's end, since their padding depends on
  // where they start.
  out.reserve(StandardMessageCodec::encodedEnd(call.arguments, StandardMessageCodec::encodedEnd(method)));
  StandardMessageCodec::encodeInto(method, out);
  StandardMessageCodec::encodeInto(call.arguments, out);
  return out;
}

Decoded<MethodCall> StandardMethodCodec::decodeMethodCall(const uint8_t* data, size_t size) {
  if (size == 0 || data == nullptr) return failed<MethodCall>("empty message");
  StandardReader r(data, size);
  EncodableValue name, args;
  if (!r.value(name, 0)) return failed<MethodCall>(r.error());
  if (!name.is<std::string>()) return failed<MethodCall>("method name is not text");
  // A call may end after its name; the arguments then stay a default, null value.
  if (r.remaining() > 0 && !r.value(args, 0)) return failed<MethodCall>(r.error());
  if (r.remaining() != 0) return failed<MethodCall>("trailing bytes");
  return decoded(MethodCall{std::move(*name.get<std::string>()), std::move(args)});
}

ByteList StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result) {
  ByteList out;
  // The result starts at offset 1, behind the kind byte. A double result therefore has its tag at
  // 1, padding from 2 to 7, and ends at 16.
  out.reserve(StandardMessageCodec::encodedEnd(result, 1));
  out.push_back(0);
  StandardMessageCodec::encodeInto(result, out);
  return out;
}

ByteList StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                                                  const EncodableValue& details) {
  // The braces give a buffer holding the single byte 1, the kind that decodeEnvelope reads as an
  // error.
  ByteList out{1};
  StandardMessageCodec::encodeInto(EncodableValue(code), out);
  // An absent message is still written, as null, because the reader expects three values in a
  // fixed order.
  StandardMessageCodec::encodeInto(message ? EncodableValue(*message) : EncodableValue(), out);
  StandardMessageCodec::encodeInto(details, out);
  return out;
}

Decoded<MethodEnvelope> StandardMethodCodec::decodeEnvelope(const uint8_t* data, size_t size) {
  // An empty reply is valid here, unlike in the other decoders: it is what encodeNotImplemented
  // sends, and the default kind already says so.
  if (size == 0) return decoded(MethodEnvelope{});
  StandardReader r(data, size);
  uint8_t kind;
  r.byte(kind);
  MethodEnvelope env;
  if (kind == 0) {
    env.kind = MethodEnvelope::Kind::Success;
    if (!r.value(env.result, 0)) return failed<MethodEnvelope>(r.error());
  } else if (kind == 1) {
    env.kind = MethodEnvelope::Kind::Error;
    EncodableValue code, message;
    // All three values must be present, even when the message or the details are null.
    if (!r.value(code, 0) || !r.value(message, 0) || !r.value(env.error.details, 0))
      return failed<MethodEnvelope>(r.error());
    if (!code.is<std::string>()) return failed<MethodEnvelope>("error code is not text");
    env.error.code = *code.get<std::string>();
    if (auto m = message.get<std::string>())
      env.error.message = *m;
    else if (!message.isNull())
      return failed<MethodEnvelope>("error message is not text");
  } else {
    return failed<MethodEnvelope>("unknown envelope kind");
  }
  if (r.remaining() != 0) return failed<MethodEnvelope>("trailing bytes");
  return decoded(std::move(env));
}

}  // namespace vlm
