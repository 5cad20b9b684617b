/*
 * Builds the heading and the shareable text of a speed test from its values, with English date
 * names, and writes text to the clipboard.
 */
#include "features/history/result_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>

#include "core/format.h"

namespace vlm::app {

namespace {
// Dates always use English names, whatever the system's language.
const QString kDot = QStringLiteral(" \u00B7 ");
}  // namespace

QString resultServerText(const std::optional<QString>& server) {
  QString text = QStringLiteral("Cloudflare");
  // A result without a server gives the first word alone, with no trailing dot.
  if (server) text += kDot + serverLabel(*server);
  return text;
}

QString resultAsText(const SpeedTestResult& r, TestUnit unit, bool use24Hour) {
  // Date and clock both come from the converted time, so they agree across midnight: 23:30 UTC
  // shows as 01:30 on the next day at UTC+2.
  const QDateTime at = r.at().toLocalTime();
  const QStringList lines = {
      QStringLiteral("Velmora test, ") + english().toString(at.date(), QStringLiteral("d MMMM yyyy")) +
          QStringLiteral(", ") + formatClock(at, use24Hour),
      QStringLiteral("Download: ") + formatTestSpeed(unit, r.download()).text(),
      QStringLiteral("Upload: ") + formatTestSpeed(unit, r.upload()).text(),
      QStringLiteral("Ping: ") + formatMs(r.ping()) + QStringLiteral(" ms"),
      QStringLiteral("Jitter: ") + formatMs(r.jitter()) + QStringLiteral(" ms"),
      QStringLiteral("Connection: ") + networkLabel(r.net()),
      QStringLiteral("Server: ") + resultServerText(r.server()),
  };
  return lines.join(QLatin1Char('\n'));
}

QString resultHeading(const QDateTime& at, bool use24Hour) {
  const QDateTime local = at.toLocalTime();
  return english().toString(local.date(), QStringLiteral("dddd, d MMMM yyyy")) + kDot + formatClock(local, use24Hour);
}

QString ResultText::asText(const SpeedTestResult& result, int unit, bool use24Hour) const {
  // QML passes the unit as a plain number; 1 selects the second unit and anything else falls back
  // to 0.
  return resultAsText(result, TestUnit(unit == 1 ? 1 : 0), use24Hour);
}

void ResultText::copy(const QString& text) const {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace vlm::app
