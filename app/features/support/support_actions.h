#pragma once
// The QML singleton "Support": the share, support and feedback actions of the settings page
// (web pages, mail drafts, the bug report), and LogViewerModel, which collects the report the
// log viewer shows. Everything runs on the UI thread.
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QFont>
#include <QObject>
#include <QQuickTextDocument>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "desktop/share.h"
#include "features/support/bug_report.h"

namespace vlm::app {

class SettingsController;
class UpdateChecker;

// What a bug report needs besides the page it starts from. One made by hand asks no meter.
struct ReportContext {
  ReportSettings settings;
  QString runningVersion;
  BugReportSources sources = BugReportSources::onMeter(MeterChannel());
  ShareHooks hooks = ShareHooks::onMeter(MeterChannel());  // clipboard and short messages
  // Reads the settings and the running version from the app's controllers (either may be
  // null), and the report's material from `meter`.
  static ReportContext of(SettingsController* settings, UpdateChecker* updates, const MeterChannel& meter);
};

// After the bug report dialog: "email" or "copy". Collects the report, puts its full text on
// the clipboard, says how many lines were copied and, for "email", opens the draft; once the
// page is gone nothing more is shown or opened.
QCoro::Task<> reportBug(QQuickItem* context, QString choice, ReportContext report);

class SupportActions : public QObject {
  Q_OBJECT
  Q_MOC_INCLUDE("core/settings_controller.h")
  Q_MOC_INCLUDE("features/update/update_checker.h")
  QML_NAMED_ELEMENT(Support)
  QML_SINGLETON
 public:
  using QObject::QObject;

  Q_INVOKABLE QString siteAddress(const QString& path) const;
  Q_INVOKABLE QString featureUri() const { return BugReport::featureUri(); }
  Q_INVOKABLE QString supportEmail() const { return BugReport::supportEmail(); }
  Q_INVOKABLE bool openWebPage(QQuickItem* context, const QString& address);
  Q_INVOKABLE bool openExternal(QQuickItem* context, const QString& address);
  // "Share with friends" and "Support me".
  Q_INVOKABLE void shareApp(QQuickItem* context);
  Q_INVOKABLE bool donate(QQuickItem* context);
  Q_INVOKABLE QCoro::QmlTask reportBug(QQuickItem* context, const QString& choice,
                                       vlm::app::SettingsController* settings, vlm::app::UpdateChecker* updates);
};

// The log viewer's report: collected once, when the viewer opens.
class LogViewerModel : public QObject {
  Q_OBJECT
  Q_MOC_INCLUDE("core/settings_controller.h")
  Q_MOC_INCLUDE("features/update/update_checker.h")
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY pageChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY reportChanged)
  Q_PROPERTY(QString text READ text NOTIFY reportChanged)
  Q_PROPERTY(QFont monoFont READ monoFont CONSTANT)
 public:
  static constexpr int kLineHeightPercent = 140;

  explicit LogViewerModel(QObject* parent = nullptr);
  ~LogViewerModel() override;

  QQuickItem* page() const { return page_; }
  void setPage(QQuickItem* page);
  bool ready() const { return report_.has_value(); }
  QString text() const { return report_ ? report_->fullText() : QString(); }

  // Starts collecting (the viewer calls it after its first frame); later calls do nothing.
  Q_INVOKABLE void load(vlm::app::SettingsController* settings, vlm::app::UpdateChecker* updates);
  QCoro::Task<> load(ReportContext context);
  QFont monoFont() const;
  // Spaces the viewer's lines at 1.4 times the font's height.
  Q_INVOKABLE void styleDocument(QQuickTextDocument* document);
  // Copies the report; "Logs copied" while the viewer is shown.
  Q_INVOKABLE void copy();

 Q_SIGNALS:
  void pageChanged();
  void reportChanged();

 private:
  QPointer<QQuickItem> page_;
  std::optional<BugReport> report_;
  bool started_ = false;
  bool styling_ = false;  // the format change notifies the text edit, which asks again
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vlm::app
