// The host's interface table to a snapshot: which rows count, their kind, the current network.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "desktop/net_snapshot.h"

using namespace vlm;
using namespace vlm::app;

namespace {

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

EncodableValue reply(EncodableList rows, EncodableValue best) { return EncodableMap{{"rows", rows}, {"best", best}}; }

QStringList ids(const NetSnapshot& s) {
  QStringList out;
  for (const auto& c : s.counters) out << c.luid;
  return out;
}

TEST(NetSnapshotTest, WhichRowsCount) {
  const NetSnapshot s = snapshotFromReply(
      reply({row(1, 6), row(2, 24), row(3, 71, {{"up", EncodableValue()}}), row(4, 71, {{"filter", EncodableValue()}}),
             row(5, 6, {{"hardware", false}}), row(6, 6, {{"filter", true}}), row(7, 6, {{"up", "true"}}), row(8, 243)},
            int64_t(1)));
  EXPECT_EQ(ids(s), (QStringList{"1", "4", "8"}))
      << "loopback, missing up, software, filters and non-bool up do not count";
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
  EXPECT_EQ(snapshotFromReply(reply({row(1, 6)}, int64_t(77))).net, "other") << "best not among the rows";
  EXPECT_EQ(snapshotFromReply(reply({row(1, 6)}, EncodableValue())).net, "none");
  EXPECT_EQ(snapshotFromReply(EncodableMap{{"best", int32_t(5)}}).counters.size(), 0u) << "no rows: an empty reading";
  // Ids above 2^32 compare by their decimal text.
  const int64_t big = (int64_t(1) << 40) + 3;
  s = snapshotFromReply(reply({row(big, 71)}, big));
  EXPECT_EQ(s.counters[0].luid, QString::number(big));
  EXPECT_EQ(s.net, "wifi");
}

TEST(NetSnapshotTest, MalformedRepliesFailTheWholeReading) {
  EXPECT_THROW(snapshotFromReply(EncodableValue()), std::logic_error);
  EXPECT_THROW(snapshotFromReply(EncodableList{}), std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(EncodableMap{{"rows", "none"}}), std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6), int32_t(3)}, EncodableValue())), std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{"rx", "10"}})}, EncodableValue())), std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{"tx", EncodableValue()}})}, EncodableValue())),
               std::invalid_argument);
  EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{"name", int32_t(4)}})}, EncodableValue())), std::invalid_argument);
  EXPECT_NO_THROW(snapshotFromReply(reply({row(1, 6, {{"name", EncodableValue()}})}, EncodableValue())));
  const NetSnapshot s = snapshotFromReply(reply({row(1, 6, {{"rx", 12.9}})}, EncodableValue()));
  EXPECT_EQ(s.counters[0].rx, 12);
}

// A counter is a whole number of bytes in 0..2^63-1; a host reply outside that is a malformed
// row, never a negative count.
TEST(NetSnapshotTest, CountersOutOfRangeFailTheReading) {
  const std::pair<const char*, EncodableValue> bad[] = {
      {"rx", 1e20},         {"tx", 1e20},     {"rx", -1e30},
      {"rx", int64_t(-1)},  {"tx", -0.5},     {"rx", 9223372036854775808.0},
      {"rx", std::nan("")}, {"tx", HUGE_VAL},
  };
  for (const auto& [key, value] : bad) {
    EXPECT_THROW(snapshotFromReply(reply({row(1, 6, {{key, value}})}, EncodableValue())), std::invalid_argument)
        << key << " = " << (value.is<double>() ? *value.get<double>() : double(*value.asInteger()));
  }
  const NetSnapshot top = snapshotFromReply(
      reply({row(1, 6, {{"rx", int64_t(INT64_MAX)}, {"tx", 9223372036854774784.0}})}, EncodableValue()));
  EXPECT_EQ(top.counters[0].rx, INT64_MAX);
  EXPECT_EQ(top.counters[0].tx, 9223372036854774784);
}

}  // namespace
