// The plain text of a result ("Copy result") and the details heading: exact lines for a
// fixture result with and without a server, both clock forms, and the unit.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/history/result_text.h"

using namespace vlm::app;

namespace {

// The figures carry more digits than the text shows, so rounding is visible: 245.37 must print as
// 245.4, a ping of 12.6 as 13 and a jitter of 2.34 as 2.3. The 30 seconds in the time must not
// appear at all.
SpeedTestResult fixture(std::optional<QString> server, std::optional<QString> ip = QStringLiteral("198.51.100.7")) {
  const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 30));
  return SpeedTestResult(at, 245.37, 38.4, 12.6, 2.34, QStringLiteral("wifi"), std::move(server), std::move(ip),
                         412'000'000)
      .withId(7);
}

}  // namespace

TEST(ResultText, SevenLinesWithTheServerCityAndNoTrailingLineFeed) {
  // Passing false asks for the 12-hour clock, so 14:07 reads 2:07 PM. The whole string is
  // compared, so a line feed after the server line would fail the test.
  EXPECT_EQ(resultAsText(fixture(QStringLiteral("LHR")), TestUnit::Mbps, false).toStdString(),
            "Velmora test, 5 March 2026, 2:07 PM\n"
            "Download: 245.4 Mbps\n"
            "Upload: 38.4 Mbps\n"
            "Ping: 13 ms\n"
            "Jitter: 2.3 ms\n"
            "Connection: Wi\u2011Fi\n"
            "Server: Cloudflare \u00B7 London");
}

TEST(ResultText, WithoutAServerTheLineIsCloudflareAloneAndTheIpNeverShows) {
  // The two results differ only in their address, so equal texts show that it has no influence on
  // any line.
  const QString withIp = resultAsText(fixture(std::nullopt), TestUnit::Mbps, true);
  const QString withoutIp = resultAsText(fixture(std::nullopt, std::nullopt), TestUnit::Mbps, true);
  EXPECT_EQ(withIp, withoutIp) << "the client address is not part of the text";
  const QStringList lines = withIp.split(QLatin1Char('\n'));
  // Asserted rather than expected, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0].toStdString(), "Velmora test, 5 March 2026, 14:07");
  EXPECT_EQ(lines[6].toStdString(), "Server: Cloudflare");
  EXPECT_FALSE(withIp.contains(QStringLiteral("198.51")));
}

TEST(ResultText, SpeedsFollowTheTestUnitAndAnUnknownCodeStaysAsGiven) {
  // Unlike LHR, which became London above, this code has no city to turn into and must come
  // through unchanged.
  const QString text = resultAsText(fixture(QStringLiteral("Springfield")), TestUnit::Mbs, false);
  const QStringList lines = text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 7);
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Download: "))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" MB/s"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" MB/s"))) << lines[2].toStdString();
  EXPECT_EQ(lines[6].toStdString(), "Server: Cloudflare \u00B7 Springfield");
}

TEST(ResultText, HeadingNamesTheWeekdayAndTheClockInTheAskedForm) {
  // A one-digit hour tells the forms apart: 9:02 AM has no leading zero, 09:02 has one.
  const QDateTime at(QDate(2026, 3, 5), QTime(9, 2));
  EXPECT_EQ(resultHeading(at, false).toStdString(), "Thursday, 5 March 2026 \u00B7 9:02 AM");
  EXPECT_EQ(resultHeading(at, true).toStdString(), "Thursday, 5 March 2026 \u00B7 09:02");
  EXPECT_EQ(resultServerText(std::nullopt).toStdString(), "Cloudflare");
}
