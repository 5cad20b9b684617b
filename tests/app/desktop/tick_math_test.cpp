// The tick's arithmetic on its own: one counter's move, a snapshot's bytes per bucket, and
// the seconds the rates divide by.
#include <gtest/gtest.h>

#include <limits>

#include "desktop/tick_math.h"

using namespace vlm::app;

namespace {

constexpr int64_t k2to32 = int64_t(1) << 32;
constexpr int64_t kTop = std::numeric_limits<int64_t>::max();

struct DeltaCase {
  const char* name;
  int64_t before;
  int64_t after;
  int64_t want;
};

// A move counts only when neither value is negative and `after` is not below `before`; otherwise
// the result is 0. A wrapped counter looks the same as a reset one, so 2^32 - 10 -> 5 gives 0 and
// not 15, while 2^32 - 10 -> 2^32 + 5 is a plain gain of 15. For -1 -> kTop the bare subtraction
// would overflow, so the sign has to be tested first.
const DeltaCase kDeltas[] = {
    {"no change", 1000, 1000, 0},
    {"no change at zero", 0, 0, 0},
    {"small change", 1000, 1001, 1},
    {"a second of 10 Gbit/s", 5'000'000, 5'000'000 + 1'250'000'000, 1'250'000'000},
    {"backwards: reset to zero", 50'000, 0, 0},
    {"backwards: reset, then traffic", 50'000, 700, 0},
    {"backwards by one", 1001, 1000, 0},
    {"32-bit top, no wrap yet", k2to32 - 10, k2to32 - 1, 9},
    {"32-bit counter wrapped: counts nothing", k2to32 - 10, 5, 0},
    {"past 2^32 on a 64-bit counter", k2to32 - 10, k2to32 + 5, 15},
    {"64-bit top reached", kTop - 100, kTop, 100},
    {"from zero to the 64-bit top", 0, kTop, kTop},
    {"64-bit counter wrapped: counts nothing", kTop - 10, 3, 0},
    {"not a count before", -5, 10, 0},
    {"not a count before, the top after", -1, kTop, 0},
    {"not a count after", 10, -5, 0},
};

TEST(CounterDelta, Table) {
  for (const DeltaCase& c : kDeltas) {
    EXPECT_EQ(counterDelta(c.before, c.after), c.want) << c.name << ": " << c.before << " -> " << c.after;
    EXPECT_GE(counterDelta(c.before, c.after), 0) << c.name;
  }
}

struct StepCase {
  const char* name;
  int64_t last;
  int64_t now;
  double want;
};

// Times are in microseconds, results in seconds. A step of 50'000 or less, a negative one
// included, counts as a full second, which keeps a rate from exploding or dividing by zero; 50'001
// is already used as it is. Long steps are not capped: an hour gives 3600. From the lowest to the
// highest int64_t is 2^64 - 1 microseconds, which does not fit in int64_t, so the difference
// cannot be taken as a plain signed subtraction.
const StepCase kSteps[] = {
    {"one second", 5'000'000, 6'000'000, 1.0},
    {"a late tick", 5'000'000, 6'250'000, 1.25},
    {"an early tick", 5'000'000, 5'700'000, 0.7},
    {"just over the shortest step", 0, 50'001, 0.050001},
    {"exactly the shortest step", 0, 50'000, 1.0},
    {"a very short step", 5'000'000, 5'010'000, 1.0},
    {"the same reading", 5'000'000, 5'000'000, 1.0},
    {"the clock went back", 6'000'000, 5'000'000, 1.0},
    {"four seconds after three failed readings", 5'000'000, 9'000'000, 4.0},
    {"an hour's pause (suspend)", 0, 3'600'000'000, 3600.0},
    {"the first tick of a clock that starts at zero", 0, 1'000'000, 1.0},
    {"readings at the ends of the range: no overflow", std::numeric_limits<int64_t>::min(), kTop,
     18446744073709.551615},
    {"readings at the ends of the range, backwards", kTop, std::numeric_limits<int64_t>::min(), 1.0},
};

TEST(TickSeconds, Table) {
  for (const StepCase& c : kSteps)
    EXPECT_DOUBLE_EQ(tickSeconds(c.last, c.now), c.want) << c.name << ": " << c.last << " -> " << c.now;
}

IfCounters counters(const char* id, LinkKind kind, int64_t rx, int64_t tx) {
  return IfCounters{QString::fromLatin1(id), kind, rx, tx};
}

// tickBytes() takes the previous reading keyed by luid and the new one as a list. If an id came
// twice, the last entry would stay.
QHash<QString, IfCounters> byId(const std::vector<IfCounters>& list) {
  QHash<QString, IfCounters> out;
  for (const IfCounters& c : list) out.insert(c.luid, c);
  return out;
}

struct SnapshotCase {
  const char* name;
  std::vector<IfCounters> prev;
  std::vector<IfCounters> now;
  TickBytes want;
};

// In the bucket case the gains are powers of two, so a kind left out or put in the wrong bucket
// changes the sum in a way that names it: 1 + 2 + 4 + 8 = 15 and 16 for mobile. In the reset case
// rx and tx are judged separately: interface 1 adds 0 received but 1500 sent, interface 2 adds 10
// and 20, which makes 10 and 1520. In the last case kTop + kTop stays at kTop instead of turning
// negative.
const std::vector<SnapshotCase> kSnapshots = {
    {"first reading: nothing to compare with", {}, {counters("1", LinkKind::ethernet, 9000, 900)}, {}},
    {"an interface seen for the first time counts nothing, the others count",
     {counters("1", LinkKind::ethernet, 1000, 100)},
     {counters("1", LinkKind::ethernet, 3000, 600), counters("2", LinkKind::wifi, 9'000'000, 9'000'000)},
     {2000, 500, 0, 0}},
    {"mobile goes to its own bucket; wifi, ethernet, vpn and other links share the other",
     {counters("1", LinkKind::wifi, 0, 0), counters("2", LinkKind::ethernet, 0, 0), counters("3", LinkKind::vpn, 0, 0),
      counters("4", LinkKind::other, 0, 0), counters("5", LinkKind::mobile, 0, 0)},
     {counters("1", LinkKind::wifi, 1, 10), counters("2", LinkKind::ethernet, 2, 20),
      counters("3", LinkKind::vpn, 4, 40), counters("4", LinkKind::other, 8, 80),
      counters("5", LinkKind::mobile, 16, 160)},
     {15, 150, 16, 160}},
    {"one interface reset, the other counts",
     {counters("1", LinkKind::ethernet, 50'000, 5000), counters("2", LinkKind::wifi, 10, 10)},
     {counters("1", LinkKind::ethernet, 100, 6500), counters("2", LinkKind::wifi, 20, 30)},
     {10, 1520, 0, 0}},
    {"an interface that vanished counts nothing", {counters("1", LinkKind::ethernet, 0, 0)}, {}, {}},
    {"sums stop at the largest count",
     {counters("1", LinkKind::ethernet, 0, 0), counters("2", LinkKind::ethernet, 0, 0)},
     {counters("1", LinkKind::ethernet, kTop, 1), counters("2", LinkKind::ethernet, kTop, 1)},
     {kTop, 2, 0, 0}},
};

TEST(TickBytes, Table) {
  for (const SnapshotCase& c : kSnapshots) {
    const TickBytes got = tickBytes(byId(c.prev), c.now);
    EXPECT_EQ(got.wifiRx, c.want.wifiRx) << c.name;
    EXPECT_EQ(got.wifiTx, c.want.wifiTx) << c.name;
    EXPECT_EQ(got.mobileRx, c.want.mobileRx) << c.name;
    EXPECT_EQ(got.mobileTx, c.want.mobileTx) << c.name;
  }
}

// The limit has to hold again when rx() adds the two buckets, as each may already be at kTop on
// its own. Sums below the limit are plain: 3 + 4 = 7.
TEST(TickBytes, BothBucketsTogetherStopAtTheLargestCount) {
  const TickBytes b{kTop, 3, kTop, 4};
  EXPECT_EQ(b.rx(), kTop);
  EXPECT_EQ(b.tx(), 7);
}

}  // namespace
