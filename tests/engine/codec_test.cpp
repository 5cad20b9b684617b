#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codec/standard_codec.h"

using namespace vlm;

namespace {

EncodableValue roundTrip(const EncodableValue& v) {
  auto bytes = StandardMessageCodec::encode(v);
  auto decoded = StandardMessageCodec::decode(bytes);
  EXPECT_TRUE(decoded) << decoded.error.what;
  return decoded ? *decoded.value : EncodableValue();
}

}  // namespace

TEST(StandardMessageCodec, RoundTripsEveryType) {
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

TEST(StandardMessageCodec, NaNSurvives) {
  auto v = roundTrip(EncodableValue(std::nan("")));
  ASSERT_TRUE(v.is<double>());
  EXPECT_TRUE(std::isnan(*v.get<double>()));
}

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
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[0], 12);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 6);
  EXPECT_EQ(list[7], 0);
  EXPECT_EQ(list[15], 0x3f);
  // Sizes: 253 in one byte, 254 takes the 2-byte form.
  EXPECT_EQ(StandardMessageCodec::encode(EncodableValue(std::string(253, 'a'))).size(), 2u + 253);
  auto s254 = StandardMessageCodec::encode(EncodableValue(std::string(254, 'a')));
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
    for (size_t at = 0; at < 9; ++at) {
      ByteList out(at, 0);
      StandardMessageCodec::encodeInto(values[i], out);
      EXPECT_EQ(StandardMessageCodec::encodedEnd(values[i], at), out.size()) << "value " << i << " at " << at;
    }
  }
}

TEST(StandardMessageCodec, RejectsMalformedInput) {
  struct Case {
    const char* name;
    ByteList bytes;
  };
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
    EXPECT_FALSE(d.error.what.empty()) << c.name;
  }
}

TEST(StandardMessageCodec, RefusesNestingTooDeepWithoutCrashing) {
  ByteList deep(100000, 12);  // a list holding a list holding ...
  for (size_t i = 1; i < deep.size(); i += 2) deep[i] = 1;
  EXPECT_FALSE(StandardMessageCodec::decode(deep));

  ByteList ok;
  for (int i = 0; i < StandardMessageCodec::kMaxDepth; ++i) ok.insert(ok.end(), {12, 1});
  ok.push_back(0);
  EXPECT_TRUE(StandardMessageCodec::decode(ok));
}

TEST(StandardMethodCodec, CallsAndEnvelopesRoundTrip) {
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
  EXPECT_FALSE(noMessage.value->error.message.has_value());

  auto ni = StandardMethodCodec::decodeEnvelope(ByteList{});
  ASSERT_TRUE(ni);
  EXPECT_EQ(ni.value->kind, MethodEnvelope::Kind::NotImplemented);
}

TEST(StandardMethodCodec, RejectsMalformedCallsAndEnvelopes) {
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{}));
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{3, 1, 0, 0, 0}));  // name is not text
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{7, 3, 'a', 'b'}));
  EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(ByteList{7, 1, 'a', 0, 0}));  // trailing

  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{2, 0}));                    // unknown kind
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{0}));                       // success without value
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{1, 3, 1, 0, 0, 0, 0, 0}));  // code not text
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{1, 7, 1, 'c', 1, 0}));      // message is bool
  EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(ByteList{0, 0, 0}));                 // trailing
}

TEST(EncodableValue, StringLiteralIsTextNotBoolAndFindKeyChecksTypes) {
  EXPECT_TRUE(EncodableValue("x").is<std::string>());
  EncodableValue args = EncodableMap{{"visible", true}};
  ASSERT_NE(findKey(args, "visible"), nullptr);
  EXPECT_EQ(findKey(args, "missing"), nullptr);
  EXPECT_EQ(findKey(EncodableValue(EncodableList{}), "visible"), nullptr);
}

// Two equal values nested 100 deep, as a list and as a map key: ordering them must visit each
// level once (comparing both ways at every level took 2^100 steps: a hang on one message).
TEST(EncodableValue, OrderingOfDeeplyNestedValuesVisitsEachLevelOnce) {
  auto nested = [](int depth, int32_t leaf) {
    EncodableValue v(leaf);
    for (int i = 0; i < depth; ++i) v = EncodableValue(EncodableList{v});
    return v;
  };
  const EncodableValue a = nested(100, 1), b = nested(100, 1), c = nested(100, 2);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);

  EncodableMap map;
  map.emplace(a, EncodableValue(1));
  map.emplace(b, EncodableValue(2));  // equal key: kept once
  map.emplace(c, EncodableValue(3));
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->second, EncodableValue(1));
  const auto bytes = StandardMessageCodec::encode(EncodableValue(map));
  auto decoded = StandardMessageCodec::decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded.value, EncodableValue(map));
}
