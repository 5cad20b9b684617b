#pragma once
// BugReport: what a bug report holds (summary lines, the app log, the meter's own log) and
// the texts made from it: the full report for the clipboard and the log viewer, and the mail
// drafts' mailto addresses. Collecting reads the meter and the preferences; everything else
// is pure. UI thread only.
#include <QCoroTask>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "core/brand.h"
#include "core/preference_enums.h"
#include "desktop/meter_channel.h"

namespace vlm::app {

class SettingsController;

// A local time with the microseconds inside its millisecond (0..999), which QDateTime lacks.
struct ReportedTime {
  QDateTime local;
  int micros = 0;
  static ReportedTime now();
};
// "2026-03-07T14:05:09.123", with three more digits when the microseconds are not zero.
QString formatReportedTime(const ReportedTime& t);

// The preferences a report names.
struct ReportSettings {
  ThemeMode theme = ThemeMode::System;
  QRgb seed = kDefaultAccent;
  NotifStyle notifStyle = NotifStyle::Classic;
  IconMode iconMode = IconMode::Total;
  int testSeconds = 10;
  bool meterBits = false;
  TestUnit testUnit = TestUnit::Mbps;
  // The defaults when there is no controller.
  static ReportSettings of(const SettingsController* settings);
};

// Where a report's material comes from; onMeter asks the meter and the app log.
struct BugReportSources {
  std::function<QCoro::Task<QVariantMap>()> deviceInfo;
  std::function<QCoro::Task<QString>()> networkType;
  std::function<QCoro::Task<QString>()> nativeLogs;
  std::function<QStringList()> appLines;
  std::function<ReportedTime()> now;
  static BugReportSources onMeter(const MeterChannel& meter);
};

struct BugReport {
  static constexpr int kMaxDraftLength = 6000;  // what mail programs reliably take in a mailto
  static constexpr int kDraftLogLines = 40;
  static constexpr int kDraftLogStep = 10;

  QStringList header;
  QStringList appLines;
  QStringList nativeLines;

  // The summary lines; `runningVersion` stands in when the meter gives no version.
  static QStringList headerLines(const QVariantMap& device, const QString& network, const ReportSettings& settings,
                                 const QString& runningVersion, const ReportedTime& reported);
  // Waits for the device information, the network kind and the meter's log, in that order.
  static QCoro::Task<BugReport> collect(const ReportSettings& settings, const QString& runningVersion,
                                        const BugReportSources& sources);

  QString fullText() const;
  // The draft's body with the last `logLines` app-log lines.
  QString emailBody(int logLines) const;
  // The bug report draft, shortened (40, 30, ... 0 log lines) until it fits 6000 characters.
  QString emailUri() const;
  int lineCount() const { return int(appLines.size() + nativeLines.size()); }

  static QString mailUri(const QString& subject, const QString& body);
  static QString featureUri();
  // Every character but ASCII letters, digits and - _ . ! ~ * ' ( ) as UTF-8 percent-escapes.
  static QString encodeComponent(const QString& text);
  static QString supportEmail();
};

}  // namespace vlm::app
