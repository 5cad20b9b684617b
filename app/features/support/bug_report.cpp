/*
 * Collects device details, settings and logs into a plain-text bug report and turns it into a mail
 * draft. The data comes through replaceable callables, which are awaited one after another before
 * the header is built. The full text holds all log lines, while the mail body holds only the
 * latest ones and asks the user to paste the rest. The draft's log part is shortened until the
 * encoded address fits the length limit.
 */
#include "features/support/bug_report.h"

#include <chrono>

#include "build_config.h"
#include "core/app_log.h"
#include "desktop/meter_channel.h"
#include "core/settings_controller.h"

namespace vlm::app {

// Reads the clock once and splits it, as QDateTime stops at milliseconds: a reading that ends in
// 123,456 µs gives 123 ms in the date and 456 in micros.
ReportedTime ReportedTime::now() {
  using namespace std::chrono;
  const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return {QDateTime::fromMSecsSinceEpoch(us / 1000), int(us % 1000)};
}

QString formatReportedTime(const ReportedTime& t) {
  QString text = t.local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
  // Padded to three digits to continue the milliseconds: .123 with 45 micros becomes .123045. With
  // zero micros the text stays at .123.
  if (t.micros != 0) text += QStringLiteral("%1").arg(t.micros, 3, 10, QLatin1Char('0'));
  return text;
}

// Without a controller the report shows the struct's default values.
ReportSettings ReportSettings::of(const SettingsController* s) {
  ReportSettings r;
  if (!s) return r;
  r.theme = s->themeMode();
  r.seed = s->seedArgb();
  r.notifStyle = s->notifStyle();
  r.iconMode = s->iconMode();
  r.testSeconds = s->testSeconds();
  r.meterBits = s->meterBits();
  r.testUnit = s->testUnit();
  return r;
}

// Each callable holds its own copy of the meter, so none depends on the caller's reference staying
// valid.
BugReportSources BugReportSources::onMeter(const MeterChannel& meter) {
  BugReportSources s;
  s.deviceInfo = [meter] { return meter.deviceInfo(); };
  s.networkType = [meter] { return meter.networkType(); };
  s.nativeLogs = [meter] { return meter.nativeLogs(); };
  s.appLines = [] { return AppLog::instance().lines(); };
  s.now = [] { return ReportedTime::now(); };
  return s;
}

namespace {
QString yesNo(bool v) { return v ? QStringLiteral("yes") : QStringLiteral("no"); }
// Drops the alpha byte and pads to six digits: 0xFF00A3FF becomes #00A3FF.
QString rgbHex(QRgb argb) { return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

QStringList BugReport::headerLines(const QVariantMap& device, const QString& network, const ReportSettings& s,
                                   const QString& runningVersion, const ReportedTime& reported) {
  QStringList h;
  const QString deviceVersion = device.value(QStringLiteral("appVersion")).toString();
  // The version given by the device comes first; the running one only fills in when that is empty.
  const QString version = deviceVersion.isEmpty() ? runningVersion : deviceVersion;
  const QVariant build = device.value(QStringLiteral("appBuild"));
  const QString buildText = build.isValid() && !build.isNull() ? build.toString() : QStringLiteral("?");
  h << QStringLiteral("App: Velmora %1 (build %2)").arg(version, buildText);
  // The presence of this key, not its value, decides whether the device and tray lines appear.
  const bool desktop = device.contains(QStringLiteral("desktop"));
  if (desktop) h << QStringLiteral("Device: ") + device.value(QStringLiteral("desktop")).toString();
  h << QStringLiteral("Network: ") + network;
  if (desktop) {
    QString tray = QStringLiteral("Tray meter: %1 · start at login: %2")
                       .arg(yesNo(device.value(QStringLiteral("meterRunning")).toBool()),
                            yesNo(device.value(QStringLiteral("launchAtLogin")).toBool()));
    if (device.contains(QStringLiteral("taskbarMeter"))) {
      tray += QStringLiteral(" · taskbar meter: ") + device.value(QStringLiteral("taskbarMeter")).toString();
    }
    h << tray;
  }
  // The order of the arg calls matters: the first fills places 1 to 4 together, the number takes
  // the lowest one left, 5, and the last call fills 6 and 7.
  h << QStringLiteral("Settings: theme %1 · accent %2 · notification %3 · icon %4 · test %5s · units %6/%7")
           .arg(enumName(s.theme), rgbHex(s.seed), enumName(s.notifStyle), enumName(s.iconMode))
           .arg(s.testSeconds)
           .arg(s.meterBits ? QStringLiteral("bits") : QStringLiteral("bytes"), enumName(s.testUnit));
  h << QStringLiteral("Reported: ") + formatReportedTime(reported);
  return h;
}

// The arguments are references used after suspension, so the caller must keep them alive until the
// task ends. Only the network type has a fallback; an error from the device details or native logs
// reaches the caller.
QCoro::Task<BugReport> BugReport::collect(const ReportSettings& settings, const QString& runningVersion,
                                          const BugReportSources& sources) {
  const QVariantMap device = co_await sources.deviceInfo();
  QString network;
  try {
    network = co_await sources.networkType();
  } catch (...) {
    network = QStringLiteral("other");  // a meter that answers oddly still gets its report
  }
  const QString native = co_await sources.nativeLogs();
  BugReport r;
  // The time is read after all three answers are in, so it marks the end of the collection.
  r.header = headerLines(device, network, settings, runningVersion, sources.now());
  r.appLines = sources.appLines();
  for (const QString& line : native.split(QLatin1Char('\n'))) {
    // Blank lines are left out, also from the count in the full text; the others keep their
    // indentation.
    if (!line.trimmed().isEmpty()) r.nativeLines << line;
  }
  co_return r;
}

QString BugReport::fullText() const {
  QStringList out;
  out << QStringLiteral("## Velmora bug report") << header << QString();
  out << QStringLiteral("## App log (%1 lines)").arg(appLines.size()) << appLines << QString();
  out << QStringLiteral("## Native log (%1 lines)").arg(nativeLines.size()) << nativeLines;
  return out.join(QLatin1Char('\n'));
}

QString BugReport::emailBody(int logLines) const {
  QStringList out{QStringLiteral("What happened?"),
                  QString(),
                  QString(),
                  QStringLiteral("Steps to reproduce:"),
                  QStringLiteral("1. "),
                  QString(),
                  QStringLiteral("What did you expect?"),
                  QString(),
                  QString(),
                  QStringLiteral("---")};
  out << header;
  // Takes the last logLines entries: with 100 lines and a limit of 30 it starts at index 70. With
  // fewer lines than the limit it starts at 0.
  const QString recent = appLines.mid(std::max<qsizetype>(0, appLines.size() - logLines)).join(QLatin1Char('\n'));
  if (logLines > 0 && !recent.isEmpty()) out << QString() << QStringLiteral("Recent app log:") << recent;
  out << QString() << QStringLiteral("Full log (already copied to your clipboard, paste it below):") << QString();
  return out.join(QLatin1Char('\n'));
}

// Encoding lengthens the text by an amount that depends on its characters, so the whole address is
// rebuilt and measured at each step. Once no log lines are left, the draft is returned whatever
// its length.
QString BugReport::emailUri() const {
  int k = kDraftLogLines;
  QString uri = mailUri(QStringLiteral("Velmora bug report"), emailBody(k));
  while (uri.size() > kMaxDraftLength && k > 0) {
    k -= kDraftLogStep;
    uri = mailUri(QStringLiteral("Velmora bug report"), emailBody(k));
  }
  return uri;
}

// Subject and body are encoded separately, so an ampersand or line break inside them cannot split
// the query.
QString BugReport::mailUri(const QString& subject, const QString& body) {
  return QStringLiteral("mailto:") + supportEmail() + QStringLiteral("?subject=") + encodeComponent(subject) +
         QStringLiteral("&body=") + encodeComponent(body);
}

QString BugReport::featureUri() {
  return mailUri(QStringLiteral("Velmora feature request"),
                 QStringLiteral("What would you like Velmora to do?\n\n\nWhy is it useful for you?\n\n"));
}

// Works on UTF-8 bytes: a space becomes %20, a line break %0A and é becomes %C3%A9. The result is
// plain ASCII, so reading it as Latin-1 loses nothing.
QString BugReport::encodeComponent(const QString& text) {
  // Beside letters, digits and - . _ ~ (kept by default), the marks a mail address's query
  // keeps as they are.
  return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()"));
}

QString BugReport::supportEmail() { return QString::fromUtf8(build::kSupportEmail); }

}  // namespace vlm::app
