/*
 * Carries out the support actions for QML: opening pages and mail drafts, sharing, and collecting
 * a bug report for the clipboard or the log viewer. Settings, version and data sources are first
 * gathered into a ReportContext, so the coroutines that follow need neither controller. After a
 * wait, the page and the model are used only if they still exist.
 */
#include "features/support/support_actions.h"

#include <QFontDatabase>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "core/app_log.h"
#include "core/detached.h"
#include "core/notifying_set.h"
#include "core/settings_controller.h"
#include "features/update/update_checker.h"
#include "features/support/external_links.h"

namespace vlm::app {

ReportContext ReportContext::of(SettingsController* settings, UpdateChecker* updates, const MeterChannel& meter) {
  ReportContext c;
  c.sources = BugReportSources::onMeter(meter);
  c.hooks = ShareHooks::onMeter(meter);
  c.settings = ReportSettings::of(settings);
  // Without an update checker the version stays empty, which matters only when the meter reports
  // none.
  if (updates) c.runningVersion = updates->currentVersion();
  return c;
}

QCoro::Task<> reportBug(QQuickItem* context, QString choice, ReportContext report) {
  QPointer<QQuickItem> page(context);
  AppLog::instance().i(QStringLiteral("Bug report started (%1)").arg(choice));
  const BugReport r = co_await BugReport::collect(report.settings, report.runningVersion, report.sources);
  const QString full = r.fullText();
  // The clipboard gets the report even when the page has gone meanwhile.
  auto copying = report.hooks.copyText(full);  // named: see the coroutine notes in desktop_meter.h
  co_await copying;
  if (!stillShown(page)) co_return;
  report.hooks.showMessage(QStringLiteral("Full log copied (%1 lines)").arg(r.lineCount()));
  // A choice other than "email" ends with the copy. The draft may hold fewer log lines than the
  // clipboard, which already has the full text.
  if (choice == QLatin1String("email")) openExternal(page, r.emailUri());
}

QString SupportActions::siteAddress(const QString& path) const { return vlm::app::siteAddress(path); }

bool SupportActions::openWebPage(QQuickItem* context, const QString& address) {
  return vlm::app::openWebPage(context, address);
}

bool SupportActions::openExternal(QQuickItem* context, const QString& address) {
  return vlm::app::openExternal(context, address);
}

void SupportActions::shareApp(QQuickItem* context) {
  AppLog::instance().i(QStringLiteral("Share app"));
  runDetached(shareOrCopy(context, kShareText, ShareHooks::onMeter(MeterChannel::of(context))));
}

bool SupportActions::donate(QQuickItem* context) {
  AppLog::instance().i(QStringLiteral("Support me (website)"));
  return vlm::app::openExternal(context, vlm::app::siteAddress(QStringLiteral("/support/")));
}

QCoro::QmlTask SupportActions::reportBug(QQuickItem* context, const QString& choice, SettingsController* settings,
                                         UpdateChecker* updates) {
  // Gathered here, before any waiting, so both controllers may go away while the report is
  // collected.
  ReportContext report = ReportContext::of(settings, updates, MeterChannel::of(context));
  return vlm::app::reportBug(context, choice, std::move(report));
}

LogViewerModel::LogViewerModel(QObject* parent) : QObject(parent) {}

LogViewerModel::~LogViewerModel() { *alive_ = false; }

void LogViewerModel::setPage(QQuickItem* page) { setNotifying(this, page_, page, &LogViewerModel::pageChanged); }

void LogViewerModel::load(SettingsController* settings, UpdateChecker* updates) {
  runDetached(load(ReportContext::of(settings, updates, MeterChannel::of(this))));
}

QCoro::Task<> LogViewerModel::load(ReportContext context) {
  if (started_) co_return;
  // Set before the first wait, so a second call made while collecting returns instead of starting
  // another report.
  started_ = true;
  // This copy keeps the flag readable after the model is destroyed; reading alive_ through the
  // dead object would be invalid.
  auto alive = alive_;
  BugReport r = co_await BugReport::collect(context.settings, context.runningVersion, context.sources);
  // The viewer may have been closed while the meter answered.
  if (!*alive) co_return;
  report_ = std::move(r);
  Q_EMIT reportChanged();
}

QFont LogViewerModel::monoFont() const {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(12);
  return f;
}

void LogViewerModel::styleDocument(QQuickTextDocument* document) {
  if (styling_ || !document || !document->textDocument()) return;
  styling_ = true;
  QTextCursor cursor(document->textDocument());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
  // Merging changes the line height alone and keeps the blocks' other formatting.
  cursor.mergeBlockFormat(format);
  styling_ = false;
}

void LogViewerModel::copy() {
  if (!report_) return;
  QPointer<QQuickItem> page(page_);
  auto hooks = ShareHooks::onMeter(MeterChannel::of(this));
  auto copied = hooks.copyText(report_->fullText());
  // The lambda captures nothing: its arguments are copied or moved into the coroutine's frame,
  // while captures would live in the temporary closure, which is gone once this statement ends.
  runDetached([](QCoro::Task<> copied, QPointer<QQuickItem> page, ShareHooks hooks) -> QCoro::Task<> {
    co_await copied;
    if (stillShown(page)) hooks.showMessage(QStringLiteral("Logs copied"));
  }(std::move(copied), page, hooks));
}

}  // namespace vlm::app
