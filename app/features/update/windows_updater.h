#pragma once
// The self-installer: downloads a release's Windows installer into the "updates" folder of the
// data folder, refuses it unless its address, size, SHA-256 digest and Ed25519 signature are all
// right, starts it silently as a detached process and quits the app so that it can replace it.
// The body is written and hashed chunk by chunk as it arrives; it is never held whole in
// memory. Runs on the UI thread's event loop.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/file_access.h"
#include "desktop/meter_channel.h"
#include "features/update/release_info.h"

namespace vlm::app {

// A failure whose text is exactly what the user is shown.
class UpdateFailure : public std::runtime_error {
 public:
  explicit UpdateFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

using UpdateProgress = std::function<void(double fraction)>;

// What the update checker hands a release to when this copy installs updates itself. When the
// routine succeeds the app is already quitting.
struct SelfInstaller {
  std::function<QCoro::Task<>(ReleaseInfo release, UpdateProgress onProgress)> install;
};

// Starts a program as a detached process: the app neither waits for it nor keeps a handle.
// On Windows this is CreateProcessW with the command line quoted per argument and
// DETACHED_PROCESS; QProcess::startDetached does exactly that.
class InstallerStarter {
 public:
  virtual ~InstallerStarter() = default;
  // Nothing when it started, else the system's error text.
  virtual std::optional<QString> start(const QString& program, const QStringList& arguments) = 0;
};

class DetachedProcessStarter final : public InstallerStarter {
 public:
  std::optional<QString> start(const QString& program, const QStringList& arguments) override;
};

struct DownloadOptions {
  QString publicKey;      // Base64 Ed25519 key; empty: the key of the build
  QByteArray extraCaPem;  // trusted on top of the system's store (tests)
  std::chrono::milliseconds connectTimeout{15000};
  std::chrono::milliseconds responseTimeout{30000};
  std::chrono::milliseconds chunkTimeout{30000};
  // A transfer below this floor for lowSpeedTime has stalled: a peer that drips a byte every
  // few seconds never trips chunkTimeout. 1 KiB/s is far below any link that can fetch an
  // installer in reasonable time.
  long lowSpeedLimit = 1024;
  std::chrono::seconds lowSpeedTime{30};
};

// The largest installer accepted (1 GiB).
inline constexpr qint64 kMaxInstallerSize = qint64(1) << 30;

// The six LF-ended lines the release's signature covers.
QString updateSignedMessage(qint64 build, const QString& sha256Hex, qint64 size, const QString& version);
// Ed25519 over the UTF-8 message; a key or signature that is not Base64 (or of the wrong
// length) gives false.
bool verifyUpdateSignature(const QString& message, const QString& signatureBase64, const QString& publicKeyBase64);
// Inno Setup's silent switches and the log path.
QStringList silentSetupArguments(const QString& logPath);
bool isLoopbackHost(const QString& host);

using SignedMessageBuilder = std::function<QString(qint64 build, const QString& sha256Hex)>;

// A download that passed every check. The part file is still open, so that what later takes
// the installer's name is the file that was verified and nothing put at the part path
// meanwhile; dropped, it is removed.
struct VerifiedDownload {
  std::unique_ptr<files::FreshFile> part;
  bool startsWithMz = false;  // the mark of a Windows program, seen as the bytes arrived
};

// Downloads the release's package into `partPath` and verifies it. Throws UpdateFailure with
// the user's text; on any failure the part file is gone, and also when the app quits before
// the download ends.
QCoro::Task<VerifiedDownload> downloadSignedUpdate(UpdateProgress onProgress, ReleaseInfo release,
                                                   SignedMessageBuilder message, QString partPath,
                                                   DownloadOptions options = {});

class WindowsUpdater {
 public:
  WindowsUpdater(QString updatesDir, DownloadOptions options, std::shared_ptr<InstallerStarter> starter);

  // "Velmora-<version>-<build>-setup.exe"; nothing without a build number or for a version
  // that is not a normalised plain version.
  static std::optional<QString> installerName(const ReleaseInfo& release);
  // The verified installer's path.
  QCoro::Task<QString> download(ReleaseInfo release, UpdateProgress onProgress);
  // Starts the installer silently; UpdateFailure when it cannot be started.
  void runSetup(const QString& installerPath);
  QString setupLog() const;
  // Deletes the installers and unfinished downloads left in the updates folder.
  void removeOldInstallers();
  QString updatesDir() const { return dir_; }

 private:
  QString dir_;
  DownloadOptions options_;
  std::shared_ptr<InstallerStarter> starter_;
};

// Whether this copy was installed by the release installer: "velmora-setup.ini" beside the
// program.
struct Distribution {
  static bool windowsInstalled(const QString& programDir);
  static bool windowsInstalled();
};

// Whether a file can be created and deleted in `dir`.
bool canWriteTo(const QString& dir);

struct WindowsInstallerOptions {
  QString programDir;  // empty: the running program's folder
  QString dataDir;     // empty: the app's data folder
  DownloadOptions download;
  std::shared_ptr<InstallerStarter> starter;  // null: DetachedProcessStarter
  // Ends the app once the installer runs; default: the quit of `meter`'s meter with the reason
  // "Quit to finish the update", or exit code 0 without one.
  std::function<QCoro::Task<>()> quit;
  MeterChannel meter;
};

inline constexpr char kQuitForUpdateReason[] = "Quit to finish the update";

// A self-installer for an installed copy whose program folder is writable, else nothing.
std::optional<SelfInstaller> windowsInstaller(WindowsInstallerOptions options = {});

}  // namespace vlm::app
