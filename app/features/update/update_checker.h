#pragma once
// UpdateChecker: the app's one update state. It reads the release manifest "version.json" from
// the product site, decides whether that release is newer than the running app, keeps what it
// learnt in six preference keys across runs, and on "Update" either hands the release to the
// self-installer or gives back the release's download page. Only one check runs at a time; the
// start-up lookup of the running version is made once. Everything runs on the UI thread.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "features/update/release_info.h"
#include "features/update/windows_updater.h"

namespace vlm::app {

class PreferencesStore;

// Where the manifest comes from and how long each step may take.
struct ReleaseFetchOptions {
  QString siteUrl;        // empty: the site of the build
  QByteArray extraCaPem;  // trusted on top of the system's store (tests)
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds responseTimeout{15000};
};

// GETs siteUrl + "/version.json" and reads its "windows" entry for `arch`. Nothing when the
// manifest names no usable release; throws on network, status, UTF-8, JSON and type errors.
QCoro::Task<std::optional<ReleaseInfo>> fetchFromWebsite(QString arch, ReleaseFetchOptions options = {});

// The running app's version and build number as the platform reports them.
struct RunningVersion {
  QString version;
  QString build;
};

struct UpdateCheckerOptions {
  ReleaseFetchOptions fetch;
  // The running version; default: the version and build number of this build.
  std::function<QCoro::Task<RunningVersion>()> runningVersion;
  std::chrono::milliseconds runningVersionTimeout{5000};
  // The self-installer, asked once at construction; default: windowsInstaller().
  std::function<std::optional<SelfInstaller>()> makeInstaller;
  std::function<QDateTime()> now;  // default: the current local time
};

class UpdateChecker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("UpdateChecker is created by the app")
  // Where the checker stands.
  Q_PROPERTY(vlm::app::UpdateChecker::UpdateStatus status READ status NOTIFY statusChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
  // The running version and the latest release known, and what they decide together.
  Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY versionsChanged)
  Q_PROPERTY(QString currentVersion READ currentVersion NOTIFY versionsChanged)
  // The values that may be missing stay QVariant: QML has no optional, and an empty one is how the
  // page reads "not known" (an int or a date would read as a real build or time).
  Q_PROPERTY(QVariant currentBuild READ currentBuildValue NOTIFY versionsChanged)
  Q_PROPERTY(QString currentName READ currentName NOTIFY versionsChanged)
  Q_PROPERTY(QString latestName READ latestName NOTIFY versionsChanged)
  // {version, url, build (or null), hasPackage}, or null when no release is known.
  Q_PROPERTY(QVariant latest READ latestValue NOTIFY versionsChanged)
  Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY versionsChanged)
  // When the last check ended, and when the last one failed.
  Q_PROPERTY(QVariant lastChecked READ lastCheckedValue NOTIFY checkEnded)
  Q_PROPERTY(QVariant lastFailed READ lastFailedValue NOTIFY checkEnded)
  // True when this copy installs updates itself (else "Update" opens the download page).
  Q_PROPERTY(bool installer READ hasInstaller CONSTANT)
  Q_PROPERTY(double installProgress READ installProgress NOTIFY installProgressChanged)
  // The text of a failed self-install, or null; it stays for the rest of the run.
  Q_PROPERTY(QVariant installError READ installErrorValue NOTIFY installErrorChanged)

 public:
  enum class UpdateStatus { Idle = 0, Checking = 1, UpToDate = 2, Available = 3, Installing = 4, Error = 5 };
  Q_ENUM(UpdateStatus)

  using Options = UpdateCheckerOptions;

  // Restores the state from the preference keys and asks for the self-installer.
  explicit UpdateChecker(PreferencesStore& store, Options options = {}, QObject* parent = nullptr);
  ~UpdateChecker() override;

  // The start-up lookup of the running version; every call returns the same operation.
  QCoro::Task<> init();
  // A silent check when due; completes when that check has ended.
  QCoro::Task<> checkIfDueTask();
  // Starts a check or joins the running one; completes when it has ended. Never fails.
  QCoro::Task<> checkTask(bool silent = false);
  // The page to open in the browser, or nothing (the self-installer ran, or nothing to do).
  QCoro::Task<std::optional<QString>> startUpdateTask();
  void dispose();

  // The same operations for QML, awaitable there with .then(); startUpdate gives the page
  // address or null.
  Q_INVOKABLE QCoro::QmlTask check(bool silent = false);
  Q_INVOKABLE QCoro::QmlTask checkIfDue();
  Q_INVOKABLE QCoro::QmlTask startUpdate();
  Q_INVOKABLE bool isDue() const;

  UpdateStatus status() const { return status_; }
  QString statusText() const;  // "UpdateStatus.upToDate"
  static QString statusText(UpdateStatus status);
  bool updateAvailable() const;
  QString currentVersion() const { return currentVersion_; }
  std::optional<qint64> currentBuild() const { return currentBuild_; }
  QString currentName() const;
  QString latestName() const;
  const std::optional<ReleaseInfo>& latest() const { return latest_; }
  QString latestVersion() const { return latest_ ? latest_->version : QString(); }
  std::optional<QDateTime> lastChecked() const { return lastChecked_; }
  std::optional<QDateTime> lastFailed() const { return lastFailed_; }
  bool hasInstaller() const { return installer_.has_value(); }
  double installProgress() const { return installProgress_; }
  std::optional<QString> installError() const { return installError_; }
  bool checkRunning() const { return running_ != nullptr; }

 Q_SIGNALS:
  void statusChanged();
  // The end of init, and of every check that reached the site.
  void versionsChanged();
  // The end of every check, found or failed.
  void checkEnded();
  void installErrorChanged();
  void installProgressChanged();

 private:
  struct Running;
  QCoro::Task<> lookUpRunningVersion();
  QCoro::Task<> runCheck(std::shared_ptr<Running> running);
  QCoro::Task<> selfInstall(ReleaseInfo release);
  void storeRelease();
  void setStatus(UpdateStatus status);
  QDateTime now() const;

  QVariant currentBuildValue() const;
  QVariant latestValue() const;
  QVariant lastCheckedValue() const;
  QVariant lastFailedValue() const;
  QVariant installErrorValue() const;

  PreferencesStore& store_;
  Options options_;
  UpdateStatus status_ = UpdateStatus::Idle;
  std::optional<ReleaseInfo> latest_;
  std::optional<QDateTime> lastChecked_;
  std::optional<QDateTime> lastFailed_;
  QString currentVersion_;
  std::optional<qint64> currentBuild_;
  std::optional<SelfInstaller> installer_;
  double installProgress_ = 0;
  std::optional<QString> installError_;
  std::shared_ptr<Running> running_;
  bool visible_ = false;
  struct Init;
  std::shared_ptr<Init> init_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

using UpdateStatus = UpdateChecker::UpdateStatus;

}  // namespace vlm::app
