// The bug report: its summary lines for a fixture state, the full text, the mail drafts'
// addresses (encoding and the 6000-character fallback) and what collecting reads.
#include <gtest/gtest.h>

#include "coro_test.h"
#include "features/support/bug_report.h"

using namespace vlm::app;
using vlm::testing::run;

namespace {

// The second value holds the microseconds beyond the time's milliseconds; 0 leaves the printed
// time at three decimals.
const ReportedTime kReported{QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 123)), 0};

QVariantMap desktopInfo() {
  return {{"desktop", "Windows 11 (10.0.22631)"},
          {"appVersion", "1.4.2"},
          {"appBuild", 57},
          {"meterRunning", true},
          {"launchAtLogin", false},
          {"taskbarMeter", "on, not shown"}};
}

// Each field differs from its default, so a setting that the summary line failed to read would
// show up as the default's text. The seed's top byte is alpha and is not printed: 0xFF3D5AFE reads
// as #3D5AFE.
ReportSettings fixtureSettings() {
  ReportSettings s;
  s.theme = ThemeMode::Dark;
  s.seed = 0xFF3D5AFEu;
  s.notifStyle = NotifStyle::Graph;
  s.iconMode = IconMode::Upload;
  s.testSeconds = 15;
  s.meterBits = true;
  s.testUnit = TestUnit::Mbs;
  return s;
}

TEST(BugReportTest, HeaderLinesForADesktopFixture) {
  // The running version is deliberately different: the device map's "1.4.2" has to win over
  // "9.9.9".
  const QStringList h = BugReport::headerLines(desktopInfo(), "wifi", fixtureSettings(), "9.9.9", kReported);
  const QStringList expected{
      "App: Velmora 1.4.2 (build 57)",
      "Device: Windows 11 (10.0.22631)",
      "Network: wifi",
      "Tray meter: yes · start at login: no · taskbar meter: on, not shown",
      "Settings: theme dark · accent #3D5AFE · notification graph · icon upload · test 15s · units bits/mbs",
      "Reported: 2026-03-07T14:05:09.123",
  };
  EXPECT_EQ(h, expected);
}

TEST(BugReportTest, DefaultSettingsReadAsTheExampleLine) {
  const QStringList h = BugReport::headerLines({}, "other", ReportSettings{}, "1.0.0", kReported);
  // Index 2 because an empty device map gives neither a device line nor a tray line: App, Network,
  // Settings, Reported.
  EXPECT_EQ(
      h.at(2),
      "Settings: theme system · accent #FF6D00 · notification classic · icon total · test 10s · units bytes/mbps");
}

TEST(BugReportTest, EmptyDeviceMapGivesFourLinesWithTheRunningVersion) {
  const QStringList h = BugReport::headerLines({}, "ethernet", ReportSettings{}, "1.9.0", kReported);
  // Stops the test on a wrong count, since the lines below index into the list.
  ASSERT_EQ(h.size(), 4);
  EXPECT_EQ(h[0], "App: Velmora 1.9.0 (build ?)");
  EXPECT_EQ(h[1], "Network: ethernet");
  EXPECT_TRUE(h[2].startsWith("Settings: "));
  EXPECT_TRUE(h[3].startsWith("Reported: "));
}

TEST(BugReportTest, TrayLineWithoutTaskbarKey) {
  QVariantMap info = desktopInfo();
  // With the key missing, its whole part of the line goes, separator included, rather than reading
  // as "no" or "off".
  info.remove("taskbarMeter");
  info["launchAtLogin"] = true;
  const QStringList h = BugReport::headerLines(info, "mobile", ReportSettings{}, "", kReported);
  EXPECT_EQ(h[3], "Tray meter: yes · start at login: yes");
}

TEST(BugReportTest, ReportedTimeShowsMicrosecondsOnlyWhenThereAreAny) {
  const struct {
    QTime time;
    int micros;
    const char* text;
  } cases[] = {{QTime(14, 5, 9, 123), 0, "2026-03-07T14:05:09.123"},
               {QTime(14, 5, 9, 123), 456, "2026-03-07T14:05:09.123456"},
               {QTime(0, 0, 0, 0), 7, "2026-03-07T00:00:00.000007"},
               {QTime(23, 59, 59, 5), 0, "2026-03-07T23:59:59.005"}};
  // Microseconds are appended to the milliseconds as three padded digits: 123 ms and 456 give
  // .123456, and 0 ms and 7 give .000007. With 0 they are left out, but the milliseconds keep
  // their zeros, as in .005.
  for (const auto& c : cases) {
    EXPECT_EQ(formatReportedTime({QDateTime(QDate(2026, 3, 7), c.time), c.micros}), c.text);
  }
}

BugReport fixtureReport() {
  BugReport r;
  // An empty running version is enough here, because the device map brings its own.
  r.header = BugReport::headerLines(desktopInfo(), "wifi", fixtureSettings(), "", kReported);
  r.appLines = QStringList{"03-07 14:00:00.000 I App start (release)", "03-07 14:00:01.000 W Something odd"};
  r.nativeLines = QStringList{"14:00:00 meter started"};
  return r;
}

TEST(BugReportTest, FullTextLayout) {
  const QString expected =
      "## Velmora bug report\n"
      "App: Velmora 1.4.2 (build 57)\n"
      "Device: Windows 11 (10.0.22631)\n"
      "Network: wifi\n"
      "Tray meter: yes · start at login: no · taskbar meter: on, not shown\n"
      "Settings: theme dark · accent #3D5AFE · notification graph · icon upload · test 15s · units bits/mbs\n"
      "Reported: 2026-03-07T14:05:09.123\n"
      "\n"
      "## App log (2 lines)\n"
      "03-07 14:00:00.000 I App start (release)\n"
      "03-07 14:00:01.000 W Something odd\n"
      "\n"
      "## Native log (1 lines)\n"
      "14:00:00 meter started";
  // The counts in the headings come from the two lists, and the word stays "lines" even for one.
  // The text ends with the last log line, without a line break.
  EXPECT_EQ(fixtureReport().fullText(), expected);
  // Both headings stay when the logs are empty, so a reader can tell an empty log from one left
  // out.
  BugReport empty;
  EXPECT_TRUE(empty.fullText().contains("## App log (0 lines)\n\n## Native log (0 lines)"));
}

TEST(BugReportTest, EncodesEverythingButTheUnreservedCharacters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b", "a%20b"},
      {"line\nnext", "line%0Anext"},
      {"cr\r\n", "cr%0D%0A"},
      {"a&b=c", "a%26b%3Dc"},
      {"why?", "why%3F"},
      {"#1", "%231"},
      {"100%", "100%25"},
      {"1+1", "1%2B1"},
      {"-_.!~*'()", "-_.!~*'()"},
      {"é", "%C3%A9"},
      {"↓ + ↑", "%E2%86%93%20%2B%20%E2%86%91"},
      {"😀", "%F0%9F%98%80"},
      {"a/b:c@d,e;f", "a%2Fb%3Ac%40d%2Ce%3Bf"},
  };
  // Encoding works on UTF-8 bytes, so "é" becomes two escapes and the emoji four. A space is %20
  // and a plus sign %2B, never a bare "+", which some mail programs would show as it stands and
  // others read as a space.
  for (const auto& c : cases) EXPECT_EQ(BugReport::encodeComponent(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(BugReportTest, MailAddressForAFixtureSubjectAndBody) {
  // Subject and body are encoded separately before they are joined, so the "&" and "?" inside them
  // cannot be taken for the address's own separators.
  EXPECT_EQ(BugReport::mailUri("Hi & bye?", "Line 1\nLine #2 100% + é"),
            "mailto:" + BugReport::supportEmail() +
                "?subject=Hi%20%26%20bye%3F&body=Line%201%0ALine%20%232%20100%25%20%2B%20%C3%A9");
  EXPECT_EQ(BugReport::featureUri(),
            "mailto:" + BugReport::supportEmail() +
                "?subject=Velmora%20feature%20request&body=What%20would%20you%20like%20Velmora%20to%20do%3F%0A%0A%0A"
                "Why%20is%20it%20useful%20for%20you%3F%0A%0A");
}

TEST(BugReportTest, DraftBodyLayout) {
  BugReport r = fixtureReport();
  // 40 is the most log lines the draft may carry; the fixture has two, so both appear.
  const QString body = r.emailBody(40);
  EXPECT_TRUE(
      body.startsWith("What happened?\n\n\nSteps to reproduce:\n1. \n\nWhat did you expect?\n\n\n---\nApp: Velmora"));
  EXPECT_TRUE(body.contains("Reported: 2026-03-07T14:05:09.123\n\nRecent app log:\n03-07 14:00:00.000 I App start"));
  EXPECT_TRUE(body.endsWith("Something odd\n\nFull log (already copied to your clipboard, paste it below):\n"));
  EXPECT_FALSE(body.contains("meter started")) << "the native log is never in the draft";
}

TEST(BugReportTest, EmptyLogDraftHasNoRecentPart) {
  BugReport r = fixtureReport();
  r.appLines.clear();
  const QString body = r.emailBody(40);
  EXPECT_FALSE(body.contains("Recent app log:"));
  EXPECT_TRUE(body.endsWith(
      "Reported: 2026-03-07T14:05:09.123\n\nFull log (already copied to your clipboard, paste it below):\n"));
  // With no log lines the draft is the same at each step, and it fits at the first one.
  EXPECT_EQ(r.emailUri(), BugReport::mailUri("Velmora bug report", body));
}

// 600 lines of about 150 characters: the draft steps down from 40 lines until it fits, or
// goes without lines.
TEST(BugReportTest, LongLogsFallBackByTenLines) {
  const QString filler(130, QLatin1Char('x'));
  BugReport r = fixtureReport();
  r.appLines.clear();
  // Each line has 21 characters before the filler, 151 in all. With its line break and the spaces
  // and colons encoded it takes 164 in the address, so 40 lines need 6560 and pass the limit of
  // 6000 before the header is counted.
  for (int i = 0; i < 600; ++i)
    r.appLines << QStringLiteral("03-07 14:00:%1.000 I ").arg(i % 60, 2, 10, QLatin1Char('0')) + filler;
  const QString uri = r.emailUri();
  int used = -1;
  // The report does not say how many lines it used, so the address is compared with the one for
  // each permitted count. -1 remains if none matches.
  for (int k : {40, 30, 20, 10, 0}) {
    if (uri == BugReport::mailUri("Velmora bug report", r.emailBody(k))) used = k;
  }
  ASSERT_GE(used, 0) << "the draft carries 40, 30, 20, 10 or no lines";
  EXPECT_LE(uri.size(), 6000);
  if (used < 40) {
    // One step more must be too long, otherwise the draft dropped lines it had room for.
    EXPECT_GT(BugReport::mailUri("Velmora bug report", r.emailBody(used + 10)).size(), 6000) << "the longest that fits";
  }
  EXPECT_LT(used, 40) << "150-character lines do not fit 40 at a time";

  // Lines that never fit: the address without lines is used even though it is too long.
  BugReport huge = r;
  // The header is in every draft, so these 7000 characters pass the limit whatever the number of
  // log lines. "h" needs no escape, so the length is the same once encoded.
  huge.header << QString(7000, QLatin1Char('h'));
  EXPECT_EQ(huge.emailUri(), BugReport::mailUri("Velmora bug report", huge.emailBody(0)));
  EXPECT_FALSE(huge.emailUri().contains("Recent%20app%20log"));
}

TEST(BugReportTest, CollectReadsTheMeterInOrderAndDropsBlankNativeLines) {
  // The sources write their names here as they run, which shows both that each is asked once and
  // in what order.
  QStringList order;
  BugReportSources s;
  s.deviceInfo = [&]() -> QCoro::Task<QVariantMap> {
    order << "device";
    co_return QVariantMap{};
  };
  s.networkType = [&]() -> QCoro::Task<QString> {
    order << "network";
    // Not one of the usual kinds: the report passes on what the meter says without mapping it.
    co_return QStringLiteral("vpn");
  };
  s.nativeLogs = [&]() -> QCoro::Task<QString> {
    order << "native";
    // Holds an empty line, one of spaces and one with a tab, all of which are dropped. The
    // indented line has to keep its leading spaces, so lines may be tested for blankness but not
    // trimmed.
    co_return QStringLiteral("first\n\n   \n  indented kept\n\t\nlast");
  };
  s.appLines = [] { return QStringList{"a", "b"}; };
  int clockReads = 0;
  // Counted so that the report's time is one single reading.
  s.now = [&] {
    ++clockReads;
    return kReported;
  };
  const ReportSettings settings;
  const BugReport r = run(BugReport::collect(settings, QStringLiteral("2.0.0"), s));
  EXPECT_EQ(order, (QStringList{"device", "network", "native"}));
  EXPECT_EQ(clockReads, 1);
  EXPECT_EQ(r.header.first(), "App: Velmora 2.0.0 (build ?)");
  EXPECT_EQ(r.header.at(1), "Network: vpn");
  EXPECT_EQ(r.nativeLines, (QStringList{"first", "  indented kept", "last"}));
  EXPECT_EQ(r.appLines, (QStringList{"a", "b"}));
  // Three native lines and two app lines; the header is not counted.
  EXPECT_EQ(r.lineCount(), 5);
}

TEST(BugReportTest, AMeterThatFailsTheNetworkKindStillGivesAReport) {
  // Starts from the meter's own sources and replaces only the network kind and the clock, so the
  // remaining ones run as they are.
  BugReportSources s = BugReportSources::onMeter(MeterChannel());
  s.networkType = []() -> QCoro::Task<QString> {
    throw std::runtime_error("bad reply");
    // Never reached, but `co_return` is what makes the lambda a coroutine. The exception therefore
    // travels in the task and surfaces where `collect` awaits it, as a bad reply from the meter
    // would.
    co_return QString();
  };
  s.now = [] { return kReported; };
  const ReportSettings settings;
  const BugReport r = run(BugReport::collect(settings, QString(), s));
  // A failed lookup becomes "other" and the report is still completed.
  EXPECT_TRUE(r.header.contains("Network: other"));
}

}  // namespace
