/*
 * Values, method calls and reply envelopes are encoded to bytes and read back, and damaged bytes
 * must give an error rather than a crash or a partial value. Two helpers carry much of this: one
 * sends a value through encode and decode, the other rebuilds a message with StandardReader so
 * that its outcome can be compared with decode. The exact wire layout is pinned as well, including
 * tags, size forms and the padding of doubles, which depends on the offset from the start of the
 * message. The last tests cover text construction, key lookup and the ordering that map keys rely
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "codec/standard_codec.h"

using namespace vlm;

namespace {

EncodableValue roundTrip(const EncodableValue& v) {
  auto bytes = StandardMessageCodec::encode(v);
  auto decoded = StandardMessageCodec::decode(bytes);
  // On a failed decode this records the error and returns a null value, so the caller's comparison
  // goes on without reading an empty optional.
  EXPECT_TRUE(decoded) << decoded.error.what;
  return decoded ? *decoded.value : EncodableValue();
}

// A message read through StandardReader's pieces: heads for lists and maps, views for texts,
// value() for the rest. It must end as decode() does.
bool readPiecewise(StandardReader& r, EncodableValue& out, int depth) {
  // A head returns no count both when the next value is of another kind and when the bytes are
  // bad. That is why failed() is checked before the next kind is tried; without it a broken list
  // would be tried as a map.
  if (std::optional<size_t> n = r.listHead(depth)) {
    EncodableList list;
    for (size_t i = 0; i < *n; ++i) {
      // The item is built in place in the list. The recursive call fills only that item and never
      // grows this list, so the reference stays valid.
      if (!readPiecewise(r, list.emplace_back(), depth + 1)) return false;
    }
    out = std::move(list);
    return true;
  }
  if (r.failed()) return false;
  if (std::optional<size_t> n = r.mapHead(depth)) {
    EncodableMap map;
    for (size_t i = 0; i < *n; ++i) {
      EncodableValue key, value;
      if (!readPiecewise(r, key, depth + 1) || !readPiecewise(r, value, depth + 1)) return false;
      // A key that occurs twice keeps its last value, as in decode(); a plain insert would keep
      // the first.
      map.insert_or_assign(std::move(key), std::move(value));
    }
    out = std::move(map);
    return true;
  }
  if (r.failed()) return false;
  if (std::optional<std::string_view> text = r.text(depth)) {
    // Copies the viewed characters so that the value owns its text.
    out = std::string(*text);
    return true;
  }
  return !r.failed() && r.value(out, depth);
}

Decoded<EncodableValue> decodePiecewise(const ByteList& bytes) {
  // The empty and trailing-byte checks are made here, outside the piecewise reading, and their
  // texts must match those of decode() exactly because the errors are compared word for word.
  if (bytes.empty()) return {std::nullopt, DecodeError{"empty message"}};
  StandardReader r(bytes.data(), bytes.size());
  EncodableValue v;
  if (!readPiecewise(r, v, 0)) return {std::nullopt, DecodeError{r.error()}};
  if (r.remaining() != 0) return {std::nullopt, DecodeError{"trailing bytes"}};
  return {std::move(v), DecodeError{}};
}

}  // namespace

TEST(StandardMessageCodec, RoundTripsEveryType) {
  // 1 << 40 does not fit in 32 bits, so this nested value also takes the 8-byte integer form.
  EncodableMap nested{{EncodableValue("rows"), EncodableList{EncodableMap{{"luid", int64_t{1} << 40}}}},
                      {EncodableValue("best"), EncodableValue()}};
  const EncodableValue cases[] = {
      EncodableValue(),
      EncodableValue(true),
      EncodableValue(false),
      EncodableValue(int32_t{-7}),
      EncodableValue(int64_t{1} << 40),
      EncodableValue(3.25),
      EncodableValue(-0.0),
      EncodableValue(std::numeric_limits<double>::infinity()),
      EncodableValue("Wi\u2011Fi \u2500\u2500 caf\u00e9"),
      EncodableValue(std::string()),
      EncodableValue(ByteList{0, 1, 2, 255}),
      EncodableValue(ByteList(70000, 0xab)),  // 4-byte size form
      EncodableValue(std::string(300, 'x')),  // 2-byte size form
      EncodableValue(EncodableList{1, "two", 3.0, EncodableValue()}),
      EncodableValue(nested),
  };
  for (const auto& v : cases) {
    EXPECT_EQ(roundTrip(v), v) << "type index " << v.index();
  }
}

// NaN is not equal to itself, so it cannot go in the table above, which compares with ==.
TEST(StandardMessageCodec, NaNSurvives) {
  auto v = roundTrip(EncodableValue(std::nan("")));
  ASSERT_TRUE(v.is<double>());
  EXPECT_TRUE(std::isnan(*v.get<double>()));
}

// The encoder picks the narrowest form by value, not by the type held: one tag byte plus 4 or 8
// bytes, hence sizes 5 and 9. The cases sit on both sides of each 32-bit limit. After decoding,
// small values are int32, so readers should use asInteger() when the width does not matter.
TEST(StandardMessageCodec, IntegersThatFitGoAsInt32) {
  struct Case {
    int64_t value;
    uint8_t tag;
    size_t size;
  };
  const Case cases[] = {
      {0, 3, 5},
      {std::numeric_limits<int32_t>::max(), 3, 5},
      {std::numeric_limits<int32_t>::min(), 3, 5},
      {int64_t{std::numeric_limits<int32_t>::max()} + 1, 4, 9},
      {int64_t{std::numeric_limits<int32_t>::min()} - 1, 4, 9},
      {std::numeric_limits<int64_t>::max(), 4, 9},
      {std::numeric_limits<int64_t>::min(), 4, 9},
  };
  for (const auto& c : cases) {
    auto bytes = StandardMessageCodec::encode(EncodableValue(c.value));
    ASSERT_EQ(bytes.size(), c.size) << c.value;
    EXPECT_EQ(bytes[0], c.tag) << c.value;
    auto back = StandardMessageCodec::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value->asInteger(), c.value);
    EXPECT_EQ(back.value->is<int32_t>(), c.tag == 3);
  }
}

TEST(StandardMessageCodec, WireFormIsLittleEndianWithAlignedDoubles) {
  EXPECT_EQ(StandardMessageCodec::encode(EncodableValue(int32_t{0x01020304})), (ByteList{3, 4, 3, 2, 1}));
  // A double after a tag pads to the next multiple of 8 from the start of the message.
  auto list = StandardMessageCodec::encode(EncodableValue(EncodableList{1.0}));
  // The list tag, the count and the double's tag take bytes 0 to 2, zeros pad bytes 3 to 7, and
  // the double fills 8 to 15. In little-endian order the last byte is the top one of 1.0, which is
  // 0x3f.
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[0], 12);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 6);
  EXPECT_EQ(list[7], 0);
  EXPECT_EQ(list[15], 0x3f);
  // Sizes: 253 in one byte, 254 takes the 2-byte form.
  EXPECT_EQ(StandardMessageCodec::encode(EncodableValue(std::string(253, 'a'))).size(), 2u + 253);
  auto s254 = StandardMessageCodec::encode(EncodableValue(std::string(254, 'a')));
  // 254 in the size position is a marker, not a length: two more bytes hold the real size, giving
  // 1 + 1 + 2 + 254 in all. This is why 253 is the largest length that fits in one byte.
  EXPECT_EQ(s254[1], 254);
  EXPECT_EQ(s254.size(), 4u + 254);
}

// The encoders size their buffer from encodedEnd before writing: it must match what encodeInto
// writes, from any starting offset (a double's padding depends on it).
TEST(StandardMessageCodec, EncodedEndIsWhereEncodingEndsFromAnyOffset) {
  EncodableMap row;
  row.emplace("luid", int64_t(1) << 40);
  row.emplace("rate", 2.5);
  row.emplace("name", "eth0");
  row.emplace(EncodableValue(1.5), EncodableList{true, EncodableValue(), 7.25});
  // The entries sit on both sides of each change of form: 253 and 254, 65535 and 65536, and the
  // largest int32 and the value after it. Doubles inside lists and maps show that the offset is
  // carried through nested values.
  const EncodableValue values[] = {
      EncodableValue(),
      EncodableValue(false),
      EncodableValue(int32_t{-7}),
      EncodableValue(int64_t{2147483647}),
      EncodableValue(int64_t{2147483648}),
      EncodableValue(-0.5),
      EncodableValue(std::string(253, 'a')),
      EncodableValue(std::string(254, 'a')),
      EncodableValue(std::string(65535, 'a')),
      EncodableValue(std::string(65536, 'a')),
      EncodableValue(ByteList(300, 9)),
      EncodableValue(EncodableList{int32_t{1}, 2.0, "x", EncodableList{3.0, EncodableList{}}}),
      EncodableValue(EncodableList(300, EncodableValue(1.0))),
      EncodableValue(row),
      EncodableValue(EncodableMap{{"rows", EncodableList{row, row}}, {"best", EncodableValue()}}),
  };
  for (size_t i = 0; i < std::size(values); ++i) {
    // Offsets 0 to 8 cover every alignment to 8. A lone double started at 0 has its tag there, is
    // padded to 8 and ends at 16; started at 7 it needs no padding and also ends at 16; started at
    // 8 it ends at 24.
    for (size_t at = 0; at < 9; ++at) {
      ByteList out(at, 0);
      StandardMessageCodec::encodeInto(values[i], out);
      EXPECT_EQ(StandardMessageCodec::encodedEnd(values[i], at), out.size()) << "value " << i << " at " << at;
    }
  }
}

// Every message, whole, cut short anywhere or padded, reads piece by piece to the same value or
// the same error as decode() gives.
TEST(StandardReader, ReadingPieceByPieceEndsAsDecode) {
  EncodableMap row;
  row.emplace("luid", int64_t(1) << 40);
  row.emplace("rate", 2.5);
  row.emplace(EncodableList{"k"}, "eth0");
  ByteList deep;
  // Each round opens a map with one entry whose key is "k" and whose value is the next map. The
  // loop runs kMaxDepth + 1 times, one level too deep; the last message drops the first five bytes
  // and so sits exactly at the limit.
  for (int i = 0; i <= StandardMessageCodec::kMaxDepth; ++i) deep.insert(deep.end(), {13, 1, 7, 1, 'k'});
  deep.push_back(0);
  std::vector<ByteList> messages = {
      StandardMessageCodec::encode(EncodableMap{{"rows", EncodableList{row, row}}, {"best", 3.0}}),
      StandardMessageCodec::encode(EncodableList{"", std::string(300, 'x'), ByteList(3, 1), int64_t(-1) << 40}),
      StandardMessageCodec::encode(EncodableMap{{EncodableMap{{"a", 1.5}}, EncodableList{}}}),
      {13, 2, 7, 1, 'a', 3, 1, 0, 0, 0, 7, 1, 'a', 1},  // a key twice: the last holds
      {12, 200, 0},
      {13, 3, 0, 0, 0, 0},  // three entries cannot fit in four bytes
      {13, 255, 0xff, 0xff, 0xff, 0x7f, 0, 0},
      deep,
      ByteList(deep.begin() + 5, deep.end()),
  };
  for (const ByteList& whole : messages) {
    // The cut runs one past the full length; that last round appends a zero byte instead and tests
    // trailing bytes.
    for (size_t cut = 0; cut <= whole.size() + 1; ++cut) {
      ByteList bytes(whole.begin(), whole.begin() + std::min(cut, whole.size()));
      if (cut > whole.size()) bytes.push_back(0);
      const auto expected = StandardMessageCodec::decode(bytes);
      const auto got = decodePiecewise(bytes);
      // Success must agree first, since the branches below read either both values or both errors.
      ASSERT_EQ(bool(got), bool(expected)) << "cut " << cut << ": " << expected.error.what;
      if (expected)
        EXPECT_EQ(StandardMessageCodec::encode(*got.value), StandardMessageCodec::encode(*expected.value));
      else
        EXPECT_EQ(got.error.what, expected.error.what) << "cut " << cut;
    }
  }
}

TEST(StandardMessageCodec, RejectsMalformedInput) {
  struct Case {
    const char* name;
    ByteList bytes;
  };
  // Counts and sizes have to be checked against the bytes that are left before anything is
  // allocated. A value takes at least one byte, so a list of 200 items with one byte left cannot
  // be real, and a size of 4 GB must be refused without reserving it.
  const Case cases[] = {
      {"empty", {}},
      {"unknown tag", {99}},
      {"typed list tags are not spoken", {9, 0}},
      {"truncated int32", {3, 1, 2}},
      {"truncated int64", {4, 1, 2, 3, 4, 5, 6, 7}},
      {"double missing its padding", {6, 0, 0}},
      {"truncated double", {6, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
      {"string longer than message", {7, 5, 'a', 'b'}},
      {"2-byte size truncated", {7, 254, 1}},
      {"4-byte size claims 4 GB", {8, 255, 0xff, 0xff, 0xff, 0xff, 1}},
      {"list claims more items than bytes", {12, 200, 0}},
      {"list item truncated", {12, 2, 0}},
      {"map missing value", {13, 1, 7, 1, 'k'}},
      {"map claims huge count", {13, 255, 0xff, 0xff, 0xff, 0x7f, 0, 0}},
      {"trailing bytes", {0, 0}},
  };
  for (const auto& c : cases) {
    auto d = StandardMessageCodec::decode(c.bytes);
    EXPECT_FALSE(d) << c.name;
    // A refusal must also say why; callers pass this text on.
    EXPECT_FALSE(d.error.what.empty()) << c.name;
  }
}

TEST(StandardMessageCodec, RefusesNestingTooDeepWithoutCrashing) {
  ByteList deep(100000, 12);  // a list holding a list holding ...
  // Setting every second byte to 1 turns the buffer into 50000 lists of one item each. The decoder
  // has to count levels and stop, since recursion this deep could exhaust the stack.
  for (size_t i = 1; i < deep.size(); i += 2) deep[i] = 1;
  EXPECT_FALSE(StandardMessageCodec::decode(deep));

  ByteList ok;
  // Exactly kMaxDepth lists around a null must still be read, which fixes the limit from the other
  // side.
  for (int i = 0; i < StandardMessageCodec::kMaxDepth; ++i) ok.insert(ok.end(), {12, 1});
  ok.push_back(0);
  EXPECT_TRUE(StandardMessageCodec::decode(ok));
}

TEST(StandardMethodCodec, CallsAndEnvelopesRoundTrip) {
  // The pixel data is 16 * 16 * 4 = 1024 bytes, so the call also carries a 2-byte size.
  MethodCall call{"setTrayIcon", EncodableMap{{"size", 16}, {"rgba", ByteList(16 * 16 * 4, 7)}}};
  auto decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.value->method, "setTrayIcon");
  EXPECT_EQ(decoded.value->arguments, call.arguments);

  auto ok = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(2.5));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value->kind, MethodEnvelope::Kind::Success);
  EXPECT_EQ(ok.value->result, EncodableValue(2.5));

  auto err = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope("E1", "bad", 42));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.value->kind, MethodEnvelope::Kind::Error);
  EXPECT_EQ(err.value->error.code, "E1");
  EXPECT_EQ(err.value->error.message, "bad");
  EXPECT_EQ(err.value->error.details, EncodableValue(42));

  auto noMessage = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeErrorEnvelope("E2", std::nullopt));
  ASSERT_TRUE(noMessage);
  // A missing message stays missing and does not turn into an empty text.
  EXPECT_FALSE(noMessage.value->error.message.has_value());

  // Zero bytes are a valid reply here, unlike for a message or a call: an empty envelope means the
  // method is not implemented.
  auto ni = StandardMethodCodec::decodeEnvelope(ByteList{});
  ASSERT_TRUE(ni);
  EXPECT_EQ(ni.value->kind, MethodEnvelope::Kind::NotImplemented);
}

// Most of these bytes are valid values in the wrong place. {3, 1, 0, 0, 0} is a proper int32 but
// no method name, and {7, 1, 'a', 0, 0} is a full call "a" with null arguments and one byte too
// many.
TEST(StandardMethodCodec, RejectsMalformedCallsAndEnvelopes) {
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{}));
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{3, 1, 0, 0, 0}));  // name is not text
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{7, 3, 'a', 'b'}));
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{7, 1, 'a', 0, 0}));  // trailing

  // The first byte of an envelope gives the kind: 0 for success with one value, 1 for an error
  // with code, message and details.
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{2, 0}));                    // unknown kind
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{0}));                       // success without value
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{1, 3, 1, 0, 0, 0, 0, 0}));  // code not text
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{1, 7, 1, 'c', 1, 0}));      // message is bool
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{0, 0, 0}));                 // trailing
}

TEST(EncodableValue, StringLiteralIsTextNotBoolAndFindKeyChecksTypes) {
  // In C++ a literal decays to a pointer, which converts to bool more readily than to std::string,
  // so the constructors have to steer it to text.
  EXPECT_TRUE(EncodableValue("x").is<std::string>());
  EncodableValue args = EncodableMap{{"visible", true}};
  ASSERT_NE(findKey(args, "visible"), nullptr);
  EXPECT_EQ(findKey(args, "missing"), nullptr);
  // Looking up a key in something that is not a map gives null, so arguments can be probed without
  // checking their type first.
  EXPECT_EQ(findKey(EncodableValue(EncodableList{}), "visible"), nullptr);
}

// Two equal values nested 100 deep, as a list and as a map key: ordering them must visit each
// level once (comparing both ways at every level took 2^100 steps: a hang on one message).
TEST(EncodableValue, OrderingOfDeeplyNestedValuesVisitsEachLevelOnce) {
  // Wraps the leaf in one-item lists from the inside out, so two results differ, if at all, only
  // at the very bottom. This forces a comparison to walk the full depth.
  auto nested = [](int depth, int32_t leaf) {
    EncodableValue v(leaf);
    for (int i = 0; i < depth; ++i) v = EncodableValue(EncodableList{v});
    return v;
  };
  const EncodableValue a = nested(100, 1), b = nested(100, 1), c = nested(100, 2);
  // Neither being less is what makes two keys equal for a map, so both directions have to be
  // cheap.
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);

  EncodableMap map;
  map.emplace(a, EncodableValue(1));
  map.emplace(b, EncodableValue(2));  // equal key: kept once
  map.emplace(c, EncodableValue(3));
  ASSERT_EQ(map.size(), 2u);
  // The map is ordered, so the key with leaf 1 comes first, and emplace has kept its first value
  // rather than the later 2.
  EXPECT_EQ(map.begin()->second, EncodableValue(1));
  const auto bytes = StandardMessageCodec::encode(EncodableValue(map));
  // Decoding rebuilds the map and so orders the deep keys again. It also needs kMaxDepth to admit
  // 101 levels: the map and the 100 lists inside a key.
  auto decoded = StandardMessageCodec::decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded.value, EncodableValue(map));
}
