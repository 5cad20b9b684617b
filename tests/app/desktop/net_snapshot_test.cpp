// The host's interface table to a snapshot: which rows count, their kind, the current network.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "channel/method_channel.h"
#include "desktop/net_snapshot.h"

using namespace vlm;
using namespace vlm::app;

namespace {

// Builds a row that counts, then applies `extra`: a null value removes the field, any other value
// replaces it. So {"up", EncodableValue()} tests a missing field, not a field that holds null.
EncodableValue row(int64_t luid, int type, std::initializer_list<std::pair<const char*, EncodableValue>> extra = {}) {
  EncodableMap m{{"luid", luid},    {"name", "n"}, {"type", int32_t(type)}, {"hardware", true},
                 {"filter", false}, {"up", true},  {"rx", int64_t(10)},     {"tx", int64_t(20)}};
  for (const auto& [k, v] : extra) {
    if (v.isNull())
      m.erase(EncodableValue(k));
    else
      m[EncodableValue(k)] = v;
  }
  return m;
}

// Unlike row(), a null `best` is kept in the map as a null value.
EncodableValue reply(EncodableList rows, EncodableValue best) { return EncodableMap{{"rows", rows}, {"best", best}}; }

QStringList ids(const NetSnapshot& s) {
  QStringList out;
  for (const auto& c : s.counters) out << c.luid;
  return out;
}

// A flag that is missing or not a bool reads as false and does not fail the reading. That drops
// row 3 (no `up`) and row 7 (`up` is text), but keeps row 4, whose missing `filter` means it is no
// filter.
TEST(NetSnapshotTest, WhichRowsCount) {
  const NetSnapshot s = snapshotFromReply(
      reply({row(1, 6), row(2, 24), row(3, 71, {{"up", EncodableValue()}}), row(4, 71, {{"filter", EncodableValue()}}),
             row(5, 6, {{"hardware", false}}), row(6, 6, {{"filter", true}}), row(7, 6, {{"up", "true"}}), row(8, 243)},
            int64_t(1)));
  EXPECT_EQ(ids(s), (QStringList{"1", "4", "8"}))
      << "loopback, missing up, software, filters and non-bool up do not count";
  // Index 2 is the third row that counted, luid 8, not the third row of the reply.
  EXPECT_EQ(s.counters[2].kind, LinkKind::mobile);
  EXPECT_EQ(s.counters[0].toString(), "IfCounters(1, ethernet, rx: 10, tx: 20)");
}

TEST(NetSnapshotTest, KindsAndTheCurrentNetwork) {
  const std::pair<int, const char*> kinds[] = {{71, "wifi"}, {6, "ethernet"}, {243, "mobile"}, {244, "mobile"},
                                               {23, "vpn"},  {53, "vpn"},     {131, "vpn"},    {1, "other"}};
  for (const auto& [type, word] : kinds) EXPECT_EQ(netName(linkKindOfType(type)), word) << type;

  // A tunnel that is down is not counted but is the network in use.
  NetSnapshot s = snapshotFromReply(reply({row(1, 6), row(9, 131, {{"up", false}})}, int64_t(9)));
  EXPECT_EQ(ids(s), QStringList{"1"});
  EXPECT_EQ(s.net, "vpn");
  // A `best` that names no row still means there is a network, of unknown kind; a null `best`
  // means there is none.
  EXPECT_EQ(snapshotFromReply(reply({row(1, 6)}, int64_t(77))).net, "other") << "best not among the rows";
  EXPECT_EQ(snapshotFromReply(reply({row(1, 6)}, EncodableValue())).net, "none");
  // A map without `rows` is a valid reading with no interfaces, not a failure.
  EXPECT_EQ(snapshotFromReply(EncodableMap{{"best", int32_t(5)}}).counters.size(), 0u) << "no rows: an empty reading";
  // Ids above 2^32 compare by their decimal text.
  const int64_t big = (int64_t(1) << 40) + 3;
  // `big` is 1099511627779. Cut to 32 bits it would be 3, so both the stored id and the match with
  // `best` need the full width.
  s = snapshotFromReply(reply({row(big, 71)}, big));
  EXPECT_EQ(s.counters[0].luid, QString::number(big));
  EXPECT_EQ(s.net, "wifi");
}

TEST(NetSnapshotTest, MalformedRepliesFailTheWholeReading) {
  // A null reply is a logic_error. invalid_argument derives from it and would pass here as well;
  // outcomeOf() below is what tells the two apart.
  EXPECT_THROW(snapshotFromReply(EncodableValue()), std::logic_error);
  EXPECT_THROW(snapshotFromReply(EncodableList{}), std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(EncodableMap{{"rows", "none"}}), std::invalid_argument);
  // One element that is not a map is enough to lose the reading, although row 1 is good.
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6), int32_t(3)}, EncodableValue())), std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{"rx", "10"}})}, EncodableValue())), std::invalid_argument);
  // The null removes `tx`. A missing counter fails the reading, whereas a missing flag merely
  // reads as false.
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{"tx", EncodableValue()}})}, EncodableValue())),
               std::invalid_argument);
  // `name` may be absent, but when it is there it must be text.
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{"name", int32_t(4)}})}, EncodableValue())), std::invalid_argument);
  EXPECT_NO_THROW(snapshotFromReply(reply({row(1, 6, {{"name", EncodableValue()}})}, EncodableValue())));
  // A fractional count is cut, not rounded: 12.9 becomes 12.
  const NetSnapshot s = snapshotFromReply(reply({row(1, 6, {{"rx", 12.9}})}, EncodableValue()));
  EXPECT_EQ(s.counters[0].rx, 12);
}

// A counter is a whole number of bytes in 0..2^63-1; a host reply outside that is a malformed
// row, never a negative count.
TEST(NetSnapshotTest, CountersOutOfRangeFailTheReading) {
  // Each value sits alone in an otherwise good row. -0.5 would be cut to 0, so the sign has to be
  // judged before the fraction is dropped. 9223372036854775808.0 is 2^63, the first double past
  // INT64_MAX, and converting it to int64_t would be undefined.
  const std::pair<const char*, EncodableValue> bad[] = {
      {"rx", 1e20},         {"tx", 1e20},     {"rx", -1e30},
      {"rx", int64_t(-1)},  {"tx", -0.5},     {"rx", 9223372036854775808.0},
      {"rx", std::nan("")}, {"tx", HUGE_VAL},
  };
  for (const auto& [key, value] : bad) {
    EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{key, value}})}, EncodableValue())), std::invalid_argument)
        << key << " = " << (value.is<double>() ? *value.get<double>() : double(*value.asInteger()));
  }
  // Both ends of what is still accepted: INT64_MAX sent as an integer, and 2^63 - 1024, the
  // largest double below 2^63. INT64_MAX itself has no exact double and would round up to 2^63.
  const NetSnapshot top = snapshotFromReply(
      reply({row(1, 6, {{"rx", int64_t(INT64_MAX)}, {"tx", 9223372036854774784.0}})}, EncodableValue()));
  EXPECT_EQ(top.counters[0].rx, INT64_MAX);
  EXPECT_EQ(top.counters[0].tx, 9223372036854774784);
}

// The reply read from its bytes must end exactly as the decoded reply does: the same reading,
// or the same failure with the same words.
struct Outcome {
  std::optional<NetSnapshot> snapshot;
  std::string failure;  // kind and message

  // Failure texts are compared only when both sides failed. Snapshots are compared field by field,
  // so a field added to NetSnapshot must be added here too or a difference in it goes unnoticed.
  bool operator==(const Outcome& o) const {
    if (snapshot.has_value() != o.snapshot.has_value()) return false;
    if (!snapshot) return failure == o.failure;
    return snapshot->counters == o.snapshot->counters && snapshot->net == o.snapshot->net;
  }
};

// gtest prints both outcomes through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (!o.snapshot) return out << o.failure;
  out << "net " << o.snapshot->net.toStdString() << ":";
  for (const IfCounters& c : o.snapshot->counters) out << " " << c.toString().toStdString();
  return out;
}

// Runs `read` and turns its exception into text, so that two ways of reading can be compared with
// ==. An exception of another family is not caught and fails the test.
Outcome outcomeOf(const std::function<NetSnapshot()>& read) {
  Outcome o;
  // invalid_argument is a logic_error, so its handler has to come first; the other way round both
  // would be labelled "logic_error: ".
  try {
    o.snapshot = read();
  } catch (const std::invalid_argument& e) {
    o.failure = std::string("invalid_argument: ") + e.what();
  } catch (const std::logic_error& e) {
    o.failure = std::string("logic_error: ") + e.what();
  } catch (const std::runtime_error& e) {
    o.failure = std::string("runtime_error: ") + e.what();
  }
  return o;
}

// What the meter did with every reply before: decode the envelope, then read the value.
Outcome viaDecodedReply(const ByteList& envelope) {
  return outcomeOf([&envelope] {
    MethodResponse r = MethodResponse::of(envelope);
    // An error envelope ends as a runtime_error that carries the message, or the code when there
    // is no message.
    if (r.kind == MethodResponse::Kind::Error)
      throw std::runtime_error(r.error.message ? *r.error.message : r.error.code);
    // An envelope that is neither success nor error is read as a null value, which
    // snapshotFromReply refuses with a logic_error.
    return snapshotFromReply(r.kind == MethodResponse::Kind::Success ? r.result : EncodableValue());
  });
}

// The reader under test: it goes from the bytes straight to a snapshot, and viaDecodedReply() is
// the reference for it.
Outcome viaBytes(const ByteList& envelope) {
  return outcomeOf([&envelope] { return snapshotFromSuccessEnvelope(envelope); });
}

ByteList envelopeOf(const EncodableValue& value) { return StandardMethodCodec::encodeSuccessEnvelope(value); }

// Maps written pair by pair, so that one may hold a key twice.
using Pairs = std::vector<std::pair<EncodableValue, EncodableValue>>;

// The header announces the number of pairs, and the keys and values must follow alternately in
// exactly that number, or the decoder would misread everything after them.
void putMap(ByteList& out, const Pairs& pairs) {
  StandardMessageCodec::encodeMapHeaderInto(pairs.size(), out);
  for (const auto& [key, value] : pairs) {
    StandardMessageCodec::encodeInto(key, out);
    StandardMessageCodec::encodeInto(value, out);
  }
}

ByteList tableEnvelope(const Pairs& table) {
  // The braces make a list of one byte with the value 0, the mark of a success envelope in the
  // standard method codec. Parentheses would make an empty list.
  ByteList out{0};
  putMap(out, table);
  return out;
}

// Writes {"rows": [row]} by hand down to the row, so that the row itself can hold a key twice.
// There is no `best`.
ByteList oneRowEnvelope(const Pairs& row) {
  ByteList out{0};
  StandardMessageCodec::encodeMapHeaderInto(1, out);
  StandardMessageCodec::encodeInto("rows", out);
  StandardMessageCodec::encodeListHeaderInto(1, out);
  putMap(out, row);
  return out;
}

// nestedLists(2) is [[1]]; with 0 levels it is the bare number 1.
EncodableValue nestedLists(int levels) {
  EncodableValue v = int32_t(1);
  for (int i = 0; i < levels; ++i) v = EncodableList{v};
  return v;
}

TEST(NetSnapshotTest, TheReplyReadFromItsBytesEndsAsTheDecodedReply) {
  const EncodableValue big = (int64_t(1) << 40) + 3;
  // A row's values sit at nesting level 3: these lists end at the decoder's limit and one past it.
  const int deepestAllowed = StandardMessageCodec::kMaxDepth - 3;
  // Good replies, wrong types at each level, odd counters, unknown keys and values around the
  // nesting limit. Only the agreement of the two readers is checked here; what several of these
  // replies must give is pinned by the tests above.
  const EncodableValue replies[] = {
      reply({row(1, 6), row(2, 24), row(3, 71, {{"up", EncodableValue()}}), row(5, 6, {{"hardware", false}}),
             row(8, 243)},
            int64_t(1)),
      reply({row(1, 6), row(9, 131, {{"up", false}})}, int64_t(9)),
      reply({row(1, 6)}, int64_t(77)),
      reply({row(1, 6)}, EncodableValue()),
      reply({row(big.asInteger().value(), 71)}, big),
      reply({row(1, 6)}, "1"),
      reply({row(1, 6)}, 1.0),
      reply({}, true),
      EncodableMap{{"best", int32_t(5)}},
      EncodableMap{{"rows", EncodableValue()}, {"best", int32_t(5)}},
      EncodableMap{},
      EncodableValue(),
      EncodableList{},
      "table",
      EncodableMap{{"rows", "none"}},
      EncodableMap{{"rows", EncodableMap{}}},
      reply({row(1, 6), int32_t(3)}, EncodableValue()),
      reply({row(1, 6, {{"rx", "10"}})}, EncodableValue()),
      reply({row(1, 6, {{"tx", EncodableValue()}})}, EncodableValue()),
      reply({row(1, 6, {{"type", EncodableValue()}})}, EncodableValue()),
      reply({row(1, 6, {{"type", 71.0}})}, int64_t(1)),
      reply({row(1, 6, {{"name", int32_t(4)}})}, EncodableValue()),
      reply({row(1, 6, {{"name", EncodableValue()}})}, EncodableValue()),
      reply({row(1, 6, {{"luid", EncodableValue()}})}, EncodableValue()),
      reply({row(1, 6, {{"luid", ByteList{1, 2}}})}, EncodableValue()),
      reply({row(1, 6, {{"rx", 12.9}})}, EncodableValue()),
      reply({row(1, 6, {{"rx", -1e30}})}, EncodableValue()),
      reply({row(1, 6, {{"tx", std::nan("")}})}, EncodableValue()),
      reply({row(1, 6, {{"rx", int64_t(INT64_MAX)}})}, EncodableValue()),
      reply({row(1, 6, {{"up", "true"}}), row(2, 6, {{"filter", int32_t(1)}})}, EncodableValue()),
      reply({row(1, 6, {{"extra", EncodableMap{{"rows", EncodableList{}}, {int32_t(1), 2.5}}}})}, int64_t(1)),
      reply({row(1, 6, {{"extra", nestedLists(deepestAllowed)}})}, int64_t(1)),
      reply({row(1, 6, {{"extra", nestedLists(deepestAllowed + 1)}})}, int64_t(1)),
      EncodableMap{{"rows", EncodableList{row(1, 6)}}, {"best", int64_t(1)}, {"more", nestedLists(126)}},
      EncodableMap{{"rows", EncodableList{row(1, 6)}}, {"best", int64_t(1)}, {"more", nestedLists(127)}},
      EncodableMap{{"rows", EncodableList{row(1, 6)}}, {int32_t(7), "rows"}, {EncodableList{"best"}, int32_t(1)}},
  };
  for (size_t i = 0; i < std::size(replies); ++i) {
    const ByteList bytes = envelopeOf(replies[i]);
    EXPECT_EQ(viaBytes(bytes), viaDecodedReply(bytes)) << "reply " << i;
  }

  // A key given twice: the last one holds, in the table and in a row.
  const Pairs fields = {{"luid", int32_t(1)}, {"type", int32_t(6)}, {"hardware", true}, {"filter", false},
                        {"up", true},         {"rx", int32_t(5)},   {"tx", int32_t(2)}};
  // The row starts with `rx` "bad" and gets `rx` 5 later, so a reader must not fail on a value
  // that a later pair may still replace. The second `luid`, 4, replaces 1 in the same way.
  Pairs badRxFirst = fields;
  badRxFirst.insert(badRxFirst.begin(), {"rx", "bad"});
  badRxFirst.push_back({"luid", int32_t(4)});
  // `up` is true first and false at the end, so the row must not count.
  Pairs downLast = fields;
  downLast.push_back({"up", false});
  // In the first case the second `rows` list replaces the first, so `best` 1 has to be looked up
  // among rows 2 and 3, where it is not found. In the third, the unusable "none" is replaced by a
  // good list. In the fourth, the null `best` replaces 1.
  const ByteList twice[] = {
      tableEnvelope(
          {{"rows", EncodableList{row(1, 6)}}, {"best", int32_t(1)}, {"rows", EncodableList{row(2, 71), row(3, 6)}}}),
      tableEnvelope({{"rows", EncodableList{row(1, 6)}}, {"rows", EncodableValue()}, {"best", int32_t(1)}}),
      tableEnvelope({{"rows", "none"}, {"rows", EncodableList{row(1, 6)}}}),
      tableEnvelope({{"best", int32_t(1)}, {"rows", EncodableList{row(1, 6)}}, {"best", EncodableValue()}}),
      oneRowEnvelope(badRxFirst),
      oneRowEnvelope(downLast),
  };
  for (size_t i = 0; i < std::size(twice); ++i)
    EXPECT_EQ(viaBytes(twice[i]), viaDecodedReply(twice[i])) << "key twice, case " << i;
}

// Every cut and every one-byte change of a real reply ends the same both ways: the bytes are
// read as the decoder reads them, with its limits and its messages.
TEST(NetSnapshotTest, DamagedRepliesEndAsTheDecodedReply) {
  // Mixes a fractional counter, an id above 2^32 and rows of three kinds, so that the damage below
  // hits values encoded in different ways.
  const ByteList good = envelopeOf(reply(
      {row(1, 6, {{"rx", 12.5}}), row((int64_t(1) << 40) + 3, 71, {{"name", "wlan0"}}), row(7, 243)}, int64_t(7)));
  ASSERT_EQ(viaBytes(good), viaDecodedReply(good));
  // The undamaged reply must succeed; otherwise the comparison above could hold merely because
  // both readers failed alike.
  ASSERT_TRUE(viaBytes(good).snapshot.has_value());

  const uint8_t replacements[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 20, 127, 253, 254, 255};
  // Starts at 1, so the first byte stays as it is and each damaged reply still begins as a success
  // envelope. The cut at 1 leaves that byte alone.
  for (size_t at = 1; at < good.size(); ++at) {
    const ByteList cut(good.begin(), good.begin() + at);
    ASSERT_EQ(viaBytes(cut), viaDecodedReply(cut)) << "cut at " << at;
    // The casts wrap around: 255 + 1 becomes 0 and 0 - 1 becomes 255.
    for (uint8_t b : {uint8_t(good[at] + 1), uint8_t(good[at] - 1)}) {
      ByteList bytes = good;
      bytes[at] = b;
      ASSERT_EQ(viaBytes(bytes), viaDecodedReply(bytes)) << "byte " << at << " = " << int(b);
    }
    for (uint8_t b : replacements) {
      ByteList bytes = good;
      // The same value would only repeat the undamaged reply.
      if (bytes[at] == b) continue;
      bytes[at] = b;
      ASSERT_EQ(viaBytes(bytes), viaDecodedReply(bytes)) << "byte " << at << " = " << int(b);
    }
  }
  ByteList longer = good;
  // One byte after a complete value is enough to fail, although everything before it reads well.
  longer.push_back(0);
  EXPECT_EQ(viaBytes(longer), viaDecodedReply(longer));
  EXPECT_EQ(viaBytes(longer).failure, "runtime_error: trailing bytes");
}

}  // namespace
