// The "getInterfaces" reply both hosts send, from the rows they read.
#include <gtest/gtest.h>

#include "codec/standard_codec.h"
#include "common/interface_reply.h"

using namespace vlm;
using namespace vlm::host;

namespace {

// Builds a row from positional values. The three flags and the two counters have matching types,
// so swapping neighbours would compile without complaint.
InterfaceRow row(uint64_t luid, uint32_t index, const char* name, int32_t type, bool hardware, bool filter, bool up,
                 uint64_t rx, uint64_t tx) {
  InterfaceRow r;
  r.luid = luid;
  r.index = index;
  r.name = name;
  r.type = type;
  r.hardware = hardware;
  r.filter = filter;
  r.up = up;
  r.rx = rx;
  r.tx = tx;
  return r;
}

const InterfaceRow kLoopback =
    row(0x0018000000000000ull, 1, "Loopback Pseudo-Interface 1", 24, false, false, true, 0, 0);
// The name holds a three-byte UTF-8 hyphen. The literal is split after \x91 because a hex escape
// takes every hex digit that follows, and the F of "Fi" is one. The received count is above
// 4294967295, so it cannot pass through 32 bits unnoticed.
const InterfaceRow kWifi = row(0x0047000000000001ull, 7,
                               "Wi\xE2\x80\x91"
                               "Fi",
                               71, true, false, true, 5'000'000'000ull, 42);
// Shares index 7 with kWifi but has its own LUID, which makes a lookup by index depend on row
// order.
const InterfaceRow kFilter = row(0x0047000000000002ull, 7, "", 71, false, true, false, 1, 2);

}  // namespace

TEST(InterfaceReply, BestIsTheFirstRowWithTheRoutesIndex) {
  const std::vector<InterfaceRow> rows{kLoopback, kWifi, kFilter};
  EXPECT_EQ(LuidOfIndex(rows, 7), kWifi.luid);
  EXPECT_EQ(LuidOfIndex(rows, 1), kLoopback.luid);
  // An index that no row has gives no value rather than a zero LUID.
  EXPECT_EQ(LuidOfIndex(rows, 9), std::nullopt);
  EXPECT_EQ(LuidOfIndex({}, 1), std::nullopt);
}

TEST(InterfaceReply, RowsKeepTableOrderWithEveryKey) {
  InterfaceTable table;
  table.read = true;
  table.rows = {kLoopback, kWifi, kFilter};
  table.best = kWifi.luid;
  const EncodableValue reply = InterfaceTableValue(table);
  // This reference points into reply, so reply has to stay a named value for as long as the map
  // and its rows are read.
  const auto& map = *reply.get<EncodableMap>();
  ASSERT_EQ(map.size(), 2u);
  const auto& rows = *map.at(EncodableValue("rows")).get<EncodableList>();
  ASSERT_EQ(rows.size(), 3u);
  // The best route is named by LUID, not by index, since index 7 would fit two of these rows.
  EXPECT_EQ(map.at(EncodableValue("best")), EncodableValue(int64_t{0x0047000000000001ll}));
  const auto& second = *rows[1].get<EncodableMap>();
  // The eight keys are the ones looked up on the second row below; the row's index is not sent.
  EXPECT_EQ(second.size(), 8u);
  EXPECT_EQ(second.at(EncodableValue("luid")), EncodableValue(int64_t{0x0047000000000001ll}));
  EXPECT_EQ(second.at(EncodableValue("name")), EncodableValue("Wi\xE2\x80\x91"
                                                              "Fi"));
  EXPECT_EQ(second.at(EncodableValue("type")), EncodableValue(int32_t{71}));
  EXPECT_EQ(second.at(EncodableValue("hardware")), EncodableValue(true));
  EXPECT_EQ(second.at(EncodableValue("filter")), EncodableValue(false));
  EXPECT_EQ(second.at(EncodableValue("up")), EncodableValue(true));
  // Counters beyond 32 bits travel as 64-bit integers.
  EXPECT_EQ(second.at(EncodableValue("rx")), EncodableValue(int64_t{5'000'000'000ll}));
  EXPECT_EQ(second.at(EncodableValue("tx")), EncodableValue(int64_t{42}));
  const auto& third = *rows[2].get<EncodableMap>();
  EXPECT_EQ(third.at(EncodableValue("name")), EncodableValue(""));
  EXPECT_EQ(third.at(EncodableValue("filter")), EncodableValue(true));
  EXPECT_EQ(third.at(EncodableValue("up")), EncodableValue(false));
}

TEST(InterfaceReply, UnreadTableGivesNoRowsAndNullBest) {
  // The read flag keeps its default here. The row and best LUID are filled in on purpose, to show
  // that they are withheld until the table is marked as read.
  InterfaceTable unread;
  unread.rows = {kWifi};
  unread.best = kWifi.luid;
  // The map is copied because the value it comes from is a temporary that is gone after this
  // statement.
  const auto map = *InterfaceTableValue(unread).get<EncodableMap>();
  EXPECT_TRUE(map.at(EncodableValue("best")).isNull());
  EXPECT_TRUE(map.at(EncodableValue("rows")).get<EncodableList>()->empty());
  InterfaceTable noRoute;
  noRoute.read = true;
  noRoute.rows = {kWifi};
  const auto routeless = *InterfaceTableValue(noRoute).get<EncodableMap>();
  EXPECT_TRUE(routeless.at(EncodableValue("best")).isNull());
  EXPECT_EQ(routeless.at(EncodableValue("rows")).get<EncodableList>()->size(), 1u);
}

// The reply is written straight from the table: it must be the very bytes that answering
// with the table's value sends.
TEST(InterfaceReply, EnvelopeIsTheEncodedValueByteForByte) {
  // This LUID has its top bit set, so it exceeds the largest signed 64-bit integer, the type in
  // which LUIDs are sent.
  InterfaceRow eth = row(0x8000000000000001u, 2, "eth0", 6, true, false, true, 123, uint64_t(1) << 40);
  // The received count is 2^31, one more than a signed 32-bit integer can hold, which probes the
  // edge between the two integer widths.
  InterfaceRow wifi = row(77, 3, "wlp0s20f3-with-a-long-name", 71, false, true, false, 2147483648u, 0);
  InterfaceTable unread;
  unread.rows = {eth};
  unread.best = 77;
  InterfaceTable empty;
  empty.read = true;
  InterfaceTable noRoute;
  noRoute.read = true;
  noRoute.rows = {eth, wifi};
  InterfaceTable routed = noRoute;
  routed.best = eth.luid;
  InterfaceTable many;
  many.read = true;
  many.rows.assign(300, wifi);  // more rows than a one-byte count holds
  many.best = 77;
  const std::pair<const char*, InterfaceTable> cases[] = {
      {"unread", unread}, {"empty", empty}, {"no route", noRoute}, {"routed", routed}, {"300 rows", many}};
  for (const auto& [name, table] : cases) {
    // Comparing bytes instead of decoded values also fixes the key order and the width chosen for
    // each integer, so a change to the value builder must be matched in the direct writer.
    EXPECT_EQ(InterfaceTableReply(table), StandardMethodCodec::encodeSuccessEnvelope(InterfaceTableValue(table)))
        << name;
  }
}
