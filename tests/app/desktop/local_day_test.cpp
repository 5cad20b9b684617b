// Today's key kept between local midnights: the key of every instant matches the zone's own
// answer across midnights, a day shortened by summer time, a clock set back, and a change of
// zone that the platform announces.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "desktop/local_day.h"

using namespace vlm::app;

namespace {

struct FakeWorld {
  int64_t now = 0;
  QTimeZone zone = QTimeZone(0);
  int asked = 0;  // conversions through the zone

  LocalDay::Zone functions() {
    return {[this](int64_t ms) {
              ++asked;
              return QDateTime::fromMSecsSinceEpoch(ms, zone).date();
            },
            [this](QDate d) { return d.startOfDay(zone).toMSecsSinceEpoch(); }};
  }
  void at(const char* utc) { now = QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch(); }
  QString truth() const { return QDateTime::fromMSecsSinceEpoch(now, zone).date().toString("yyyy-MM-dd"); }
};

struct Step {
  const char* utc;
  const char* key;
};

struct DayCase {
  const char* name;
  QByteArray zone;  // IANA id, or empty for UTC+1
  std::vector<Step> steps;
};

const std::vector<DayCase> kDays = {
    {"midnight_of_a_fixed_offset",
     "",
     {{"2026-06-30T12:00:00.000Z", "2026-06-30"},
      {"2026-06-30T22:59:59.999Z", "2026-06-30"},
      {"2026-06-30T23:00:00.000Z", "2026-07-01"},
      {"2026-07-01T22:59:59.999Z", "2026-07-01"},
      {"2026-07-01T23:00:00.500Z", "2026-07-02"}}},
    // 29 March 2026 has 23 hours in Berlin: its midnight is 22:00 UTC, not 23:00.
    {"a_day_shortened_by_summer_time",
     "Europe/Berlin",
     {{"2026-03-29T00:30:00.000Z", "2026-03-29"},
      {"2026-03-29T21:59:59.999Z", "2026-03-29"},
      {"2026-03-29T22:00:00.000Z", "2026-03-30"}}},
    // 25 October 2026 has 25 hours there.
    {"a_day_lengthened_by_winter_time",
     "Europe/Berlin",
     {{"2026-10-25T21:30:00.000Z", "2026-10-25"},
      {"2026-10-25T22:59:59.999Z", "2026-10-25"},
      {"2026-10-25T23:00:00.000Z", "2026-10-26"}}},
    {"a_clock_set_back_over_midnight",
     "",
     {{"2026-07-01T00:10:00.000Z", "2026-07-01"},
      {"2026-06-30T22:50:00.000Z", "2026-06-30"},
      {"2026-07-01T00:20:00.000Z", "2026-07-01"}}},
};

class LocalDayKeys : public ::testing::TestWithParam<DayCase> {};

TEST_P(LocalDayKeys, MatchTheZoneAtEveryStep) {
  const DayCase& c = GetParam();
  FakeWorld w;
  w.zone = c.zone.isEmpty() ? QTimeZone(3600) : QTimeZone(c.zone);
  ASSERT_TRUE(w.zone.isValid()) << c.zone.constData();
  LocalDay day([&w] { return w.now; }, w.functions());
  for (const Step& s : c.steps) {
    w.at(s.utc);
    EXPECT_EQ(day.key(), s.key) << s.utc;
    EXPECT_EQ(day.key(), w.truth()) << s.utc;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalDayKeys, ::testing::ValuesIn(kDays),
                         [](const auto& info) { return std::string(info.param.name); });

// Once a second all day long, the zone is asked once per day, not once per tick.
TEST(LocalDay, AsksTheZoneOncePerDayAtOneTickASecond) {
  FakeWorld w;
  w.zone = QTimeZone(-5 * 3600);
  w.at("2026-06-30T12:00:00.000Z");
  LocalDay day([&w] { return w.now; }, w.functions());
  for (int tick = 0; tick < 2 * 86400; ++tick, w.now += 1000) ASSERT_EQ(day.key(), w.truth()) << "tick " << tick;
  EXPECT_LE(w.asked, 3);
}

// A zone change that moves the local date: after the notice, the next key is the new zone's.
TEST(LocalDay, AnnouncedZoneChangeMovesTheDayAtOnce) {
  struct Change {
    int fromOffset, toOffset;
    const char* before;
    const char* after;
  };
  for (const Change& c : {Change{0, 3600, "2026-06-30", "2026-07-01"}, Change{3600, -3600, "2026-07-01", "2026-06-30"},
                          Change{-3600, -7200, "2026-06-30", "2026-06-30"}}) {
    SCOPED_TRACE(std::to_string(c.fromOffset) + " -> " + std::to_string(c.toOffset));
    FakeWorld w;
    w.zone = QTimeZone(c.fromOffset);
    w.at("2026-06-30T23:30:00.000Z");
    LocalDay day([&w] { return w.now; }, w.functions());
    EXPECT_EQ(day.key(), c.before);
    w.zone = QTimeZone(c.toOffset);
    w.now += 1000;
    day.zoneMayHaveChanged();
    EXPECT_EQ(day.key(), c.after);
    EXPECT_EQ(day.key(), w.truth());
  }
}

// The system's own: the key is the local date of now, whatever the platform's notice offers.
TEST(LocalDay, SystemKeyIsTodaysLocalDate) {
  LocalDay day;
  const QString before = QDate::currentDate().toString("yyyy-MM-dd");
  const QString key = day.key();
  const QString after = QDate::currentDate().toString("yyyy-MM-dd");
  EXPECT_TRUE(key == before || key == after) << key.toStdString();
}

}  // namespace
