// The one-second tick, replayed against scripted interface tables: what is counted, the
// rates, the day the bytes go to, failures, skipped ticks and the meter switch.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <random>

#include "meter_rig.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::FakeHost;
using vlm::testing::MeterRig;
using Row = FakeHost::Row;

namespace {

// Interface type numbers as the host's table carries them. Of these four, kMobile alone is booked
// to the mobile bucket; the other three share the wifi one.
constexpr int kEth = 6, kWifi = 71, kMobile = 243, kTunnel = 131;
constexpr int64_t k4G = int64_t(1) << 32;

// One step of a replay: the clock moves `seconds`, then the tick reads `rows` (or the host
// fails when `fails`). `down` / `up`: the rates expected after the tick.
struct Step {
  double seconds;
  std::vector<Row> rows;
  // A failing step ignores `rows`, and its `down` and `up` are not compared, so they can stay at
  // their defaults.
  bool fails = false;
  double down = 0;
  double up = 0;
};

struct Replay {
  const char* name;
  // Baseline for the first step: its own bytes are not counted, only what the counters gain after
  // it.
  std::vector<Row> prime;
  std::vector<Step> steps;
  // Expected usage of the start day: wifiRx, wifiTx, mobileRx, mobileTx.
  std::array<int64_t, 4> total;
};

// Counters are cumulative, so apart from the very short tick a rate is the gain divided by the
// seconds since the last good reading. In the failure case 1000 -> 9000 is 8000 bytes over 4 s,
// hence 2000 down, and 2000 / 4 = 500 up. In the backwards case 50'000 -> 60'000 -> 100 -> 700
// gives 10'000 + 0 + 600 = 10'600 received, while the sent counter keeps rising and gives 1000 +
// 500 + 100 = 1600.
const std::vector<Replay> kReplays = {
    {"first reading counts only interfaces seen at start",
     {{1, kEth, 1000, 100}},
     {{1.0, {{1, kEth, 3000, 600}, {2, kWifi, 9'000'000, 9'000'000}}, false, 2000, 500},
      {1.0, {{1, kEth, 3000, 600}, {2, kWifi, 9'000'100, 9'000'010}}, false, 100, 10}},
     {2100, 510, 0, 0}},
    {"a counter that goes backwards counts nothing, then counts from the new value",
     {{1, kEth, 50'000, 5000}},
     {{1.0, {{1, kEth, 60'000, 6000}}, false, 10'000, 1000},
      {1.0, {{1, kEth, 100, 6500}}, false, 0, 500},
      {1.0, {{1, kEth, 700, 6600}}, false, 600, 100}},
     {10'600, 1600, 0, 0}},
    {"an interface that disappears and returns starts again from its second reading",
     {{1, kEth, 0, 0}, {2, kMobile, 10, 10}},
     {{1.0, {{1, kEth, 100, 0}, {2, kMobile, 20, 30}}, false, 110, 20},
      {1.0, {{1, kEth, 200, 0}}, false, 100, 0},
      {1.0, {{1, kEth, 300, 0}, {2, kMobile, 5000, 5000}}, false, 100, 0},
      {1.0, {{1, kEth, 300, 0}, {2, kMobile, 5100, 5200}}, false, 100, 200}},
     {300, 0, 110, 220}},
    {"three failed readings then a good one book the whole gap over the whole gap",
     {{1, kEth, 1000, 0}},
     {{1.0, {}, true}, {1.0, {}, true}, {1.0, {}, true}, {1.0, {{1, kEth, 9000, 2000}}, false, 2000, 500}},
     {8000, 2000, 0, 0}},
    {"ticks closer than 0.05 s divide by one second",
     {{1, kEth, 0, 0}},
     {{1.0, {{1, kEth, 100, 0}}, false, 100, 0}, {0.01, {{1, kEth, 350, 40}}, false, 250, 40}},
     {350, 40, 0, 0}},
    {"64-bit counters above 2^32 stay byte-exact",
     {{1, kEth, k4G - 10, 3 * k4G}, {2, kMobile, 7 * k4G, 0}},
     {{1.0,
       {{1, kEth, k4G + 5'000'000'000, 3 * k4G + 1}, {2, kMobile, 8 * k4G + 3, 1}},
       false,
       double(5'000'000'010 + k4G + 3),
       2},
      {2.0,
       {{1, kEth, 2 * k4G + 5'000'000'000, 3 * k4G + 1}, {2, kMobile, 8 * k4G + 3, 1}},
       false,
       double(k4G) / 2,
       0}},
     {5'000'000'010 + k4G, 1, k4G + 3, 1}},
    {"vpn and other links go to the non-mobile bucket; loopback, filters and down links count nothing",
     {{1, kTunnel, 0, 0}, {2, 1, 0, 0}, {3, 24, 0, 0}, {4, kEth, 0, 0, true, true, true}, {5, kEth, 0, 0, false}},
     {{1.0,
       {{1, kTunnel, 10, 1},
        {2, 1, 20, 2},
        {3, 24, 1000, 1000},
        {4, kEth, 1000, 1000, true, true, true},
        {5, kEth, 1000, 1000, false}},
       false,
       30,
       3}},
     {30, 3, 0, 0}},
    {"an empty table forgets every interface",
     {{1, kEth, 0, 0}},
     {{1.0, {}, false, 0, 0}, {1.0, {{1, kEth, 500, 500}}, false, 0, 0}, {1.0, {{1, kEth, 600, 700}}, false, 100, 200}},
     {100, 200, 0, 0}},
};

class CounterReplay : public ::testing::TestWithParam<Replay> {};

TEST_P(CounterReplay, RatesAndTotals) {
  const Replay& r = GetParam();
  MeterRig rig;
  // The table has to be in the host before make(), because the meter takes its first reading at
  // start.
  rig.host.setInterfaces(r.prime);
  DesktopMeter& m = rig.make();
  // Taken before the steps move the clock, since `total` is expected under the start day.
  const QString day = rig.now.date().toString(Qt::ISODate);
  int n = 0;
  for (const Step& s : r.steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    if (s.fails)
      rig.host.fail("getInterfaces", "table gone");
    else
      rig.host.setInterfaces(s.rows);
    rig.tick(s.seconds);
    if (!s.fails) {
      EXPECT_DOUBLE_EQ(m.state().down, s.down);
      EXPECT_DOUBLE_EQ(m.state().up, s.up);
    }
  }
  const DailyUsage u = m.store().day(day);
  EXPECT_EQ(u.wifiRx, r.total[0]);
  EXPECT_EQ(u.wifiTx, r.total[1]);
  EXPECT_EQ(u.mobileRx, r.total[2]);
  EXPECT_EQ(u.mobileTx, r.total[3]);
}

// gtest accepts only letters, digits and underscores in a parameter name, so spaces and
// punctuation become '_'. Two replays whose names differ in punctuation alone would collide. The
// cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Ticks, CounterReplay, ::testing::ValuesIn(kReplays), [](const auto& info) {
  std::string s;
  for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
});

// The tick spans 23:59:59.5 to 00:00:00.5. Its 4000 and 400 bytes are not split between the days:
// the date at the time of the tick decides.
TEST(MeterTick, HalfASecondAfterMidnightBooksTheWholeTickToTheNewDay) {
  MeterRig rig;
  rig.now = QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59, 500));
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  rig.host.setInterfaces({{1, kEth, 4000, 400}});
  rig.tick(1.0);  // runs at 00:00:00.5
  EXPECT_EQ(rig.now.time(), QTime(0, 0, 0, 500));
  EXPECT_EQ(m.store().day("2026-06-01").wifiRx, 4000);
  EXPECT_EQ(m.store().day("2026-06-01").wifiTx, 400);
  EXPECT_EQ(m.store().day("2026-05-31").total(), 0);
  // The old day must not even get an entry with zero bytes.
  EXPECT_EQ(m.store().dayCount(), 1u);
}

// A long random stream with resets, gaps and vanishing interfaces: the stored totals equal
// the sum of the forward steps of every interface seen in two readings in a row.
TEST(MeterTick, LongRandomReplayIsByteExact) {
  MeterRig rig;
  // The fixed seed makes every run replay the same stream.
  std::mt19937_64 rng(7);
  std::vector<Row> rows = {{1, kEth, 0, 0}, {2, kWifi, k4G, k4G}, {3, kMobile, 5, 5}, {4, kTunnel, 0, 0}};
  rig.host.setInterfaces(rows);
  DesktopMeter& m = rig.make();
  // The test's own model of the meter's last good reading. It moves on only when a reading
  // succeeds.
  std::map<int64_t, Row> prev;
  for (auto& r : rows) prev[r.luid] = r;
  std::array<int64_t, 4> want{};
  for (int t = 0; t < 400; ++t) {
    std::vector<Row> now;
    for (Row r : rows) {
      const auto roll = rng() % 100;
      // 3% of the rows vanish, 3% have rx reset to 0..999 and the rest grow. A vanished row keeps
      // its old counters in `rows`, so it goes on from there when it returns. tx is never reset.
      if (roll < 3) continue;  // missing this tick
      if (roll < 6)
        r.rx = int64_t(rng() % 1000);  // reset
      else
        r.rx += int64_t(rng() % 3'000'000'000ULL);
      r.tx += int64_t(rng() % 70'000);
      now.push_back(r);
    }
    // About one reading in 20 fails. The rows just drawn are then dropped: neither `prev` nor
    // `rows` moves, and the meter has to keep its last reading as well.
    const bool fail = rng() % 20 == 0;
    if (fail) {
      rig.host.fail("getInterfaces", "busy");
    } else {
      std::map<int64_t, Row> next;
      for (const Row& r : now) {
        // An interface missing from the previous reading adds nothing; this one becomes its
        // baseline.
        if (auto it = prev.find(r.luid); it != prev.end()) {
          const int64_t drx = r.rx < it->second.rx ? 0 : r.rx - it->second.rx;
          const int64_t dtx = r.tx < it->second.tx ? 0 : r.tx - it->second.tx;
          want[r.type == kMobile ? 2 : 0] += drx;
          want[r.type == kMobile ? 3 : 1] += dtx;
        }
        next[r.luid] = r;
      }
      // The map is replaced, not merged, so an interface missing from this reading is forgotten
      // and must be seen twice again before it counts.
      prev = std::move(next);
      rig.host.setInterfaces(now);
      for (Row& r : rows)
        for (const Row& n : now)
          if (n.luid == r.luid) r = n;
    }
    // The loop moves rig.micros but leaves rig.now alone, so all 400 ticks are booked to the one
    // day read below.
    rig.micros += 1'000'000;
    vlm::testing::await(m.tick());
  }
  const DailyUsage u = m.store().day(rig.now.date().toString(Qt::ISODate));
  EXPECT_EQ(u.wifiRx, want[0]);
  EXPECT_EQ(u.wifiTx, want[1]);
  EXPECT_EQ(u.mobileRx, want[2]);
  EXPECT_EQ(u.mobileTx, want[3]);
}

// The start reading succeeds and logs nothing. The 121 failing ticks are numbered 0 to 120, and 0,
// 60 and 120 log: three lines. Failed ticks still raise state().ticks.
TEST(MeterTick, FailureIsLoggedAtTick0_60_120AndNeverMore) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  rig.host.fail("getInterfaces", "access denied");
  for (int i = 0; i < 121; ++i) rig.tick();
  EXPECT_EQ(m.state().ticks, 121);
  EXPECT_EQ(rig.logCount("Counter read failed: access denied"), 3);
  rig.tick();  // tick 121
  EXPECT_EQ(rig.logCount("Counter read failed"), 3);

  // Without an answer the reading fails too, with its own text.
  MeterRig silent;
  silent.host.silence("getInterfaces");
  DesktopMeter& s = silent.make();
  silent.tick();
  EXPECT_EQ(silent.logCount("Counter read failed: no interface table"), 2) << "once at start, once at tick 0";
  EXPECT_EQ(s.state().ticks, 1);
}

// Row 1 is well formed and has gained 500 bytes, but the bad row 2 discards the reading as a
// whole: nothing is booked and the baseline stays at 0. Had row 1 been accepted, the next tick
// would show 300 bytes over 1 s instead of 800 over 2 s.
TEST(MeterTick, MalformedRowFailsTheWholeReadingAndKeepsTheGap) {
  MeterRig rig;
  rig.host.setInterfaces({{1, kEth, 0, 0}});
  DesktopMeter& m = rig.make();
  // Built by hand because the typed Row cannot carry text in `rx`.
  EncodableList rows{
      EncodableMap{{"luid", int64_t(1)},
                   {"type", 6},
                   {"hardware", true},
                   {"up", true},
                   {"rx", int64_t(500)},
                   {"tx", int64_t(0)}},
      EncodableMap{
          {"luid", int64_t(2)}, {"type", 6}, {"hardware", true}, {"up", true}, {"rx", "lots"}, {"tx", int64_t(0)}}};
  rig.host.answer("getInterfaces", EncodableMap{{"rows", rows}, {"best", int64_t(1)}});
  rig.tick();
  EXPECT_EQ(m.store().dayCount(), 0u);
  EXPECT_EQ(rig.logCount("Counter read failed: interface row: \"rx\" is not a number"), 1);
  rig.host.setInterfaces({{1, kEth, 800, 0}});
  rig.tick();
  EXPECT_DOUBLE_EQ(m.state().down, 400) << "800 bytes over the 2 s since the last good reading";
}

}  // namespace
