/*
 * Checks the texts shown for byte counts, speeds, delays, times, networks, servers and enum
 * values. Nearly every test is a table of inputs and expected strings run through one formatter,
 * with rows placed just on either side of the points where the unit or the number of decimals
 * changes. The relative-time tests use a fixture that first puts the process in a zone with
 * daylight saving, and pass in their own "now" so that results do not depend on the clock. A
 * companion test proves that the zone took effect.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "qt_printers.h"

using namespace vlm::app;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// 1024 cubed: byte units step by 1024, not by 1000.
constexpr double kGiB = 1073741824.0;

TEST(Format, Bytes) {
  // A unit gives way at 999.5, where rounding would otherwise print 1000. 999.5 * 1024 is 1023488,
  // so 1023487 stays "999 KB" and 1023488 becomes "1.0 MB". GB and TB carry two decimals when
  // small, so the same step into GB reads "0.98 GB". Plain bytes are cut, not rounded (1023.9
  // gives 1023), while KB rounds (1536 is 1.5 and gives 2). Negative, NaN and infinite input gives
  // "0 B", and TB has no larger unit to move to.
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0, "0 B"},
      {-5, "0 B"},
      {kNaN, "0 B"},
      {kInf, "0 B"},
      {-kInf, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1023.9, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {1023487, "999 KB"},
      {1023488, "1.0 MB"},
      {1572864, "1.5 MB"},
      {104857600, "100 MB"},
      {125829120, "120 MB"},
      {1048051711, "999 MB"},
      {1048051712, "0.98 GB"},
      {1.25 * kGiB, "1.25 GB"},
      {10 * kGiB, "10.0 GB"},
      {12.5 * kGiB, "12.5 GB"},
      {100 * kGiB, "100 GB"},
      {250 * kGiB, "250 GB"},
      {1073204953087, "999 GB"},
      {1073204953088, "0.98 TB"},
      {1099511627776.0, "1.00 TB"},
      {5000 * 1099511627776.0, "5000 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatBytes(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(Format, LiveSpeedBytes) {
  // The smallest unit is KB/s, so a few bytes round to "0" or "0.1": 51 / 1024 is 0.0498 and 52 /
  // 1024 is 0.0508. Likewise 10188 / 1024 is 9.949 and keeps its decimal, while 10189 / 1024 is
  // 9.9502 and becomes "10".
  struct Case {
    double in;
    const char* value;
    const char* unit;
  } cases[] = {
      {0, "0", "KB/s"},
      {-10, "0", "KB/s"},
      {kNaN, "0", "KB/s"},
      {51, "0", "KB/s"},
      {52, "0.1", "KB/s"},
      {10188, "9.9", "KB/s"},
      {10189, "10", "KB/s"},
      {10752, "11", "KB/s"},
      {1023487, "999", "KB/s"},
      {1023488, "1.0", "MB/s"},
      {1048576 * 12.5, "13", "MB/s"},
      {1048051711, "999", "MB/s"},
      {1048051712, "1.0", "GB/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLiveSpeed(false, c.in), SpeedParts(c.value, c.unit)) << c.in;
}

TEST(Format, LiveSpeedBits) {
  // The input is still bytes per second; it is multiplied by 8 and stepped by 1000. 124937 bytes
  // are 999.496 Kbps and show "999"; 124938 are 999.504 and move on to "1.0 Mbps".
  struct Case {
    double in;
    const char* value;
    const char* unit;
  } cases[] = {
      {0, "0", "Kbps"},           {kInf, "0", "Kbps"},        {6, "0", "Kbps"},        {7, "0.1", "Kbps"},
      {124937, "999", "Kbps"},    {124938, "1.0", "Mbps"},    {125000, "1.0", "Mbps"}, {12500000, "100", "Mbps"},
      {124937500, "1.0", "Gbps"}, {1250000000, "10", "Gbps"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLiveSpeed(true, c.in), SpeedParts(c.value, c.unit)) << c.in;
  EXPECT_EQ(formatLiveSpeed(true, 12500000).text(), "100 Mbps");
}

TEST(Format, LiveSpeedNumberRule) {
  // The number rule, seen through KB/s where the number is bytes / 1024.
  struct Case {
    // One decimal below 9.95, whole numbers from there on, halves rounded up (0.25 gives 0.3), and
    // a bare "0" below 0.05. Multiplying by 1024 and dividing it out again is exact in binary, so
    // the edge values arrive unchanged.
    double kib;
    const char* out;
  } cases[] = {{0.049, "0"}, {0.05, "0.1"}, {9.94, "9.9"}, {9.95, "10"}, {10.5, "11"}, {0.25, "0.3"}, {123.4, "123"}};
  for (const auto& c : cases) EXPECT_EQ(formatLiveSpeed(false, c.kib * 1024).value, QString(c.out)) << c.kib;
}

TEST(Format, TestSpeed) {
  struct Case {
    // The input is in megabits per second whichever unit is shown. For MB/s it is divided by 8 and
    // by 1048576: 8.388608 Mbps is 1048576 bytes per second, hence "1.00". Decimals shrink as the
    // rounded number grows: two below 9.995, one below 999.95, then none.
    TestUnit unit;
    double in;
    const char* value;
    const char* unit_text;
  } cases[] = {
      {TestUnit::Mbps, 0, "0.00", "Mbps"},       {TestUnit::Mbps, -3, "0.00", "Mbps"},
      {TestUnit::Mbps, kNaN, "0.00", "Mbps"},    {TestUnit::Mbps, 9.994, "9.99", "Mbps"},
      {TestUnit::Mbps, 9.995, "10.0", "Mbps"},   {TestUnit::Mbps, 94.27, "94.3", "Mbps"},
      {TestUnit::Mbps, 999.94, "999.9", "Mbps"}, {TestUnit::Mbps, 999.95, "1000", "Mbps"},
      {TestUnit::Mbps, 2345.6, "2346", "Mbps"},  {TestUnit::Mbs, 8.388608, "1.00", "MB/s"},
      {TestUnit::Mbs, 94.27, "11.2", "MB/s"},    {TestUnit::Mbs, 0, "0.00", "MB/s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatTestSpeed(c.unit, c.in), SpeedParts(c.value, c.unit_text)) << c.in << " " << int(c.unit);
}

TEST(Format, Ms) {
  struct Case {
    // The decimal is chosen before rounding, so 9.96 gives "10.0" while 10 gives "10". No value at
    // all gives "--", which differs from a measured 0.
    std::optional<double> in;
    const char* out;
  } cases[] = {{std::nullopt, "--"},
               {0, "0.0"},
               {4.6, "4.6"},
               {4.64, "4.6"},
               {9.96, "10.0"},
               {10, "10"},
               {10.5, "11"},
               {10.49, "10"},
               {123.5, "124"},
               // A file can hold any number: past 64 bits the text holds at the largest integer.
               {1e18, "1000000000000000000"},
               {9223372036854775808.0, "9223372036854775807"},
               {1e300, "9223372036854775807"},
               {std::numeric_limits<double>::infinity(), "9223372036854775807"}};
  for (const auto& c : cases) EXPECT_EQ(formatMs(c.in), QString(c.out)) << (c.in ? *c.in : -1);
}

TEST(Format, Clock) {
  struct Case {
    QTime time;
    // The 24-hour form pads the hour to two digits and the 12-hour form does not; midnight and
    // noon both read 12 there.
    bool h24;
    const char* out;
  } cases[] = {
      {QTime(0, 5), true, "00:05"},   {QTime(0, 5), false, "12:05 AM"},  {QTime(9, 7), false, "9:07 AM"},
      {QTime(9, 7), true, "09:07"},   {QTime(12, 0), false, "12:00 PM"}, {QTime(23, 59), false, "11:59 PM"},
      {QTime(23, 59), true, "23:59"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatClock(QDateTime(QDate(2025, 3, 3), c.time), c.h24), QString(c.out)) << c.out;
}

TEST(Format, DayKey) {
  EXPECT_EQ(dayKey(QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59))), "2025-03-07");
  // The year is padded to four digits, which keeps the order of keys as text equal to the order of
  // the dates.
  EXPECT_EQ(dayKey(QDate(987, 1, 2)), "0987-01-02");
  // The key follows the zone the time carries.
  const QDateTime utc(QDate(2025, 3, 7), QTime(23, 30), Qt::UTC);
  EXPECT_EQ(dayKey(utc), "2025-03-07");
  // 23:30 UTC is 00:30 on the next day one hour further east, so the same instant has another key.
  EXPECT_EQ(dayKey(utc.toOffsetFromUtc(3600)), "2025-03-08");
}

TEST(Format, NetworkLabel) {
  // Kinds match exactly, so "WIFI" falls through to "Connected" like any unknown kind. The hyphen
  // in the first label is the non-breaking one, U+2011; an ordinary hyphen would not compare
  // equal.
  struct Case {
    const char* kind;
    const char* out;
  } cases[] = {{"wifi", "Wi\u2011Fi"}, {"mobile", "Mobile data"}, {"ethernet", "Ethernet"},
               {"vpn", "VPN"},         {"none", "Offline"},       {"other", "Connected"},
               {"", "Connected"},      {"WIFI", "Connected"},     {"bluetooth", "Connected"}};
  for (const auto& c : cases) EXPECT_EQ(networkLabel(c.kind), QString::fromUtf8(c.out)) << c.kind;
}

TEST(Format, ServerLabel) {
  // Codes match in any letter case but are not trimmed: "LHR " with a space is unknown, and
  // unknown codes come back as they were given.
  struct Case {
    const char* code;
    const char* out;
  } cases[] = {{"lhr", "London"},    {"LHR", "London"}, {"Lhr", "London"},
               {"BOM", "Mumbai"},    {"LIM", "Lima"},   {"YUL", "Montréal"},
               {"gru", "São Paulo"}, {"BOG", "Bogotá"}, {"SGN", "Ho Chi Minh City"},
               {"xyz", "xyz"},       {"", ""},          {"LHR ", "LHR "}};
  for (const auto& c : cases) EXPECT_EQ(serverLabel(QString::fromUtf8(c.code)), QString::fromUtf8(c.out)) << c.code;
}

// Relative times are checked in a zone with daylight saving time.
class FormatWhenTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of this fixture. tzset makes the C library take up the
  // changed TZ.
  static void SetUpTestSuite() {
    qputenv("TZ", "Europe/London");
    tzset();
  }
  static QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }
};

TEST_F(FormatWhenTest, Table) {
  const QDateTime now = at(2025, 3, 12, 14, 30);  // a Wednesday
  // Under a minute reads "Just now", under an hour gives whole minutes rounded down (5 min 20 s is
  // "5 min ago"). After that the calendar day decides: today the time, yesterday the word, two to
  // six days the weekday, from seven the date. A future time shows its clock time alone, even for
  // tomorrow.
  struct Case {
    const char* name;
    QDateTime time;
    QDateTime now;
    bool h24;
    bool withYear;
    const char* out;
  } cases[] = {
      {"30 s ago", now.addSecs(-30), now, false, false, "Just now"},
      {"exactly now", now, now, false, false, "Just now"},
      {"59.9 s", now.addMSecs(-59999), now, false, false, "Just now"},
      {"1 min", now.addSecs(-60), now, false, false, "1 min ago"},
      {"5 min", now.addSecs(-5 * 60 - 20), now, false, false, "5 min ago"},
      {"59 min", now.addSecs(-59 * 60), now, false, false, "59 min ago"},
      {"60 min, today", now.addSecs(-60 * 60), now, true, false, "13:30"},
      {"in the future", now.addSecs(5 * 60), now, false, false, "2:35 PM"},
      {"tomorrow", now.addDays(1), now, true, false, "14:30"},
      // Under an hour the minutes win, even across midnight.
      {"20 min, across midnight", at(2025, 3, 11, 23, 50), at(2025, 3, 12, 0, 10), false, false, "20 min ago"},
      {"yesterday just before midnight", at(2025, 3, 11, 23, 50), at(2025, 3, 12, 1, 10), false, false,
       "Yesterday 11:50 PM"},
      {"yesterday 24h", at(2025, 3, 11, 23, 50), at(2025, 3, 12, 1, 10), true, false, "Yesterday 23:50"},
      {"two days", at(2025, 3, 10, 8, 0), now, false, false, "Mon 8:00 AM"},
      {"six days", at(2025, 3, 6, 8, 0), now, true, false, "Thu 08:00"},
      {"seven days", at(2025, 3, 5, 8, 0), now, true, false, "5 Mar"},
      {"with year", at(2025, 3, 3, 8, 0), now, true, true, "3 Mar 2025"},
      {"last year", at(2024, 12, 25, 8, 0), now, false, true, "25 Dec 2024"},
      // Calendar days across daylight saving changes, not 24-hour spans.
      {"before spring forward", at(2025, 3, 29, 23, 30), at(2025, 3, 30, 23, 10), true, false, "Yesterday 23:30"},
      {"before fall back", at(2025, 10, 25, 0, 10), at(2025, 10, 26, 23, 50), true, false, "Yesterday 00:10"},
      {"week across fall back", at(2025, 10, 20, 0, 10), at(2025, 10, 26, 23, 50), true, false, "Mon 00:10"},
  };
  // The daylight saving rows would fail if days were counted as 24-hour spans. From 20 October
  // 00:10 to 26 October 23:50 is six calendar days, but with the extra hour 7 days and 40 minutes
  // pass, which would give a date in place of "Mon".
  for (const auto& c : cases)
    EXPECT_EQ(formatWhen(c.time, c.h24, c.withYear, c.now), QString::fromUtf8(c.out)) << c.name;
}

TEST_F(FormatWhenTest, ZoneReallyHasDaylightSaving) {
  // Guards the table above: were TZ not honoured, the DST rows would prove nothing.
  EXPECT_EQ(at(2025, 7, 1, 12, 0).offsetFromUtc(), 3600);
  EXPECT_EQ(at(2025, 1, 1, 12, 0).offsetFromUtc(), 0);
  // The clock readings lie 23 h 40 min apart, but the hour skipped on 30 March makes the real span
  // 22 h 40 min.
  EXPECT_EQ(at(2025, 3, 29, 23, 30).secsTo(at(2025, 3, 30, 23, 10)), 22 * 3600 + 40 * 60);
}

TEST(Format, SpeedPartsText) {
  EXPECT_EQ(SpeedParts("94.3", "Mbps").text(), "94.3 Mbps");
  EXPECT_EQ(formatTestSpeed(TestUnit::Mbs, 94.27).text(), "11.2 MB/s");
}

TEST(Format, EnumTexts) {
  // enumText gives the type and the value, enumName the value alone.
  EXPECT_EQ(enumText(IconMode::Total), "IconMode.total");
  EXPECT_EQ(enumText(NotifStyle::Graph), "NotifStyle.graph");
  EXPECT_EQ(enumText(TestUnit::Mbs), "TestUnit.mbs");
  EXPECT_EQ(enumName(NotifStyle::Dashboard), "dashboard");
  EXPECT_EQ(enumName(ThemeMode::Dark), "dark");
}

}  // namespace
