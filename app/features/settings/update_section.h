#pragma once
// What the update section shows for the shared update checker: the version line, the status
// card's title, detail and control, and its highlighted look. The checker is read through its
// properties ("status", "latestName", "currentName", "currentVersion", "installError",
// "installer", "latest", "installProgress", "lastChecked"), so a missing checker shows the idle
// card. UI thread only.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace vlm::app {

// The update checker's states, in its order.
enum class UpdateState { Idle = 0, Checking = 1, UpToDate = 2, Available = 3, Installing = 4, Error = 5 };

// The time of the last successful check in words: "never", "just now", "5 min ago", "3 h ago",
// "yesterday", "4 days ago".
QString updateAgo(const std::optional<QDateTime>& when, const QDateTime& now);

struct UpdateFacts {
  UpdateState status = UpdateState::Idle;
  QString latestName, currentName, currentVersion;
  std::optional<QString> installError;
  bool installer = false;
  bool latestHasPackage = false;
  bool latestHasBuild = false;
  double installProgress = 0;
  std::optional<QDateTime> lastChecked;
};

struct UpdateCard {
  enum class Control { CheckNow, Spinner, Update, Progress };
  QString title, detail;
  Control control = Control::CheckNow;
  bool highlighted = false;  // available or installing: accent border and download icon
};

UpdateCard updateCard(const UpdateFacts& facts, const QDateTime& now);

class UpdateSectionModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* checker READ checker WRITE setChecker NOTIFY checkerChanged)
  Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString detail READ detail NOTIFY changed)
  // "check", "spinner", "update" or "progress"
  Q_PROPERTY(QString control READ control NOTIFY changed)
  Q_PROPERTY(bool highlighted READ highlighted NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)

 public:
  explicit UpdateSectionModel(QObject* parent = nullptr);

  QObject* checker() const { return checker_; }
  void setChecker(QObject* checker);
  QString versionText() const;
  QString title() const { return card().title; }
  QString detail() const { return card().detail; }
  QString control() const;
  bool highlighted() const { return card().highlighted; }
  double progress() const { return facts().installProgress; }

  UpdateFacts facts() const;
  UpdateCard card() const;
  // For tests: the clock the relative times are computed with.
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  // "Check now": a visible check.
  Q_INVOKABLE void checkNow();
  // Re-reads the checker (the relative times move only when the section is rebuilt).
  Q_INVOKABLE void refresh() { Q_EMIT changed(); }

 Q_SIGNALS:
  void checkerChanged();
  void changed();

 private:
  QPointer<QObject> checker_;
  QMetaObject::Connection destroyed_;
  std::function<QDateTime()> now_;
};

}  // namespace vlm::app
