#include "features/update/windows_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "build_config.h"
#include "core/app_log.h"
#include "core/file_access.h"
#include "core/http_client.h"
#include "core/data_dir.h"
#include "desktop/desktop_meter.h"

namespace vlm::app {

namespace {
const QString kSetupMarker = QStringLiteral("velmora-setup.ini");
// Release files may sit behind a redirect or two (mirrors, a CDN).
constexpr long kMaxRedirects = 5;

QString nativeDir(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

std::optional<QByteArray> fromBase64(const QString& text) {
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// The user's text for a failure of the transfer. `connected` tells a peer that was never
// reached from one that went away mid-download.
UpdateFailure downloadFailure(std::exception_ptr error, bool connected) {
  try {
    std::rethrow_exception(error);
  } catch (const UpdateFailure& e) {
    return e;
  } catch (const NetError& e) {
    switch (e.kind()) {
      case NetError::Kind::Timeout:
        if (connected) return UpdateFailure(QStringLiteral("The connection stalled"));
        return UpdateFailure(QStringLiteral("Couldn\u2019t reach the website"));
      case NetError::Kind::Socket:
      case NetError::Kind::Tls:
        if (connected) return UpdateFailure(QStringLiteral("The connection was lost during the download"));
        return UpdateFailure(QStringLiteral("Couldn\u2019t reach the website"));
      case NetError::Kind::Http:
        return UpdateFailure(QStringLiteral("The connection was lost during the download"));
      case NetError::Kind::Other:
        // After the connection was made this is a redirect that could not be followed.
        if (connected) return UpdateFailure(QStringLiteral("The connection was lost during the download"));
        return UpdateFailure(QStringLiteral("Couldn\u2019t install it (%1)").arg(e.message()));
      default:
        return UpdateFailure(QStringLiteral("Couldn\u2019t install it (%1)").arg(e.message()));
    }
  } catch (const std::exception& e) {
    return UpdateFailure(QStringLiteral("Couldn\u2019t install it (%1)").arg(QString::fromUtf8(e.what())));
  } catch (...) {
    return UpdateFailure(QStringLiteral("Couldn\u2019t install it (unknown error)"));
  }
}

// The status and the announced length of the installer's response.
void checkHead(const HttpReply& reply, qint64 size) {
  if (reply.status() != 200) throw UpdateFailure(QStringLiteral("The website responded %1").arg(reply.status()));
  if (const auto length = reply.header("content-length")) {
    bool ok = false;
    const qint64 announced = length->trimmed().toLongLong(&ok);
    if (!ok || announced != size) throw UpdateFailure(QStringLiteral("The download size doesn\u2019t match"));
  }
}
}  // namespace

std::optional<QString> DetachedProcessStarter::start(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(QFileInfo(program).absolutePath());
  if (process.startDetached()) return std::nullopt;
  return process.errorString();
}

QString updateSignedMessage(qint64 build, const QString& sha256Hex, qint64 size, const QString& version) {
  return QStringLiteral("velmora-windows-update\nversion=%1\nbuild=%2\narch=x64\nsize=%3\nsha256=%4\n")
      .arg(version)
      .arg(build)
      .arg(size)
      .arg(sha256Hex);
}

bool verifyUpdateSignature(const QString& message, const QString& signatureBase64, const QString& publicKeyBase64) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  const auto key = fromBase64(publicKeyBase64);
  const auto signature = fromBase64(signatureBase64);
  if (!key || !signature) return false;
  if (key->size() != crypto_sign_PUBLICKEYBYTES || signature->size() != crypto_sign_BYTES) return false;
  const QByteArray bytes = message.toUtf8();
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                     reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     static_cast<unsigned long long>(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(key->constData())) == 0;
}

QStringList silentSetupArguments(const QString& logPath) {
  return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
          QStringLiteral("/SP-"), QStringLiteral("/LOG=") + logPath};
}

bool isLoopbackHost(const QString& host) {
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

QCoro::Task<VerifiedDownload> downloadSignedUpdate(UpdateProgress onProgress, ReleaseInfo release,
                                                   SignedMessageBuilder message, QString partPath,
                                                   DownloadOptions options) {
  // Everything that needs no connection and no file is refused first.
  if (!release.package || !release.build) throw UpdateFailure(QStringLiteral("This release has no Windows installer"));
  const UpdatePackage package = *release.package;
  const QUrl url(package.url, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool secure =
      scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
  if (!url.isValid() || url.host().isEmpty() || !secure) {
    throw UpdateFailure(QStringLiteral("The download address isn\u2019t secure"));
  }
  if (package.size < 1 || package.size > kMaxInstallerSize)
    throw UpdateFailure(QStringLiteral("The download size is wrong"));

  if (sodium_init() < 0) throw UpdateFailure(QStringLiteral("Couldn\u2019t install it (libsodium could not start)"));
  HttpOptions http;
  http.connectTimeout = options.connectTimeout;
  http.extraCaPem = options.extraCaPem;
  http.userAgent = "Velmora-Update";
  HttpClient client(http);
  const QString folder = nativeDir(QFileInfo(partPath).absolutePath());
  // The body is written and hashed inside the transfer's callback, straight from the library's
  // buffer: no copy per piece, no piece held, and the bytes are hashed while still in cache.
  struct Sink {
    std::unique_ptr<files::FreshFile> part;
    QByteArray head;  // the first two bytes
    crypto_hash_sha256_state sha256;
    HttpReply* reply = nullptr;
    qint64 size = 0;
    qint64 received = 0;
    int percent = -1;
  };
  Sink sink;
  sink.size = package.size;
  crypto_hash_sha256_init(&sink.sha256);
  bool connected = false;
  std::shared_ptr<HttpReply> reply;
  std::exception_ptr failure;
  try {
    try {
      // Whatever stands at the part path (a link planted there) is removed, never written through.
      sink.part = std::make_unique<files::FreshFile>(fsPath(partPath));
    } catch (const std::exception&) {
      throw UpdateFailure(QStringLiteral("Can\u2019t write to ") + folder);
    }
    // Quitting leaves this loop suspended for good, and so its clean-up below unrun: the part
    // file goes as the app quits. A transfer that still delivers then fails on the closed file.
    QObject quitWatch;
    if (auto* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, &quitWatch, [&sink] {
        if (sink.part) sink.part->discard();
      });
    }
    HttpRequest request;
    request.url = url;
    request.maxRedirects = kMaxRedirects;
    request.lowSpeedLimit = options.lowSpeedLimit;
    request.lowSpeedTime = options.lowSpeedTime;
    request.bodySink = [&sink](const char* data, size_t n) {
      // The body can arrive in the same turn as the head: nothing is written before the
      // status and the announced length have passed.
      if (sink.received == 0) checkHead(*sink.reply, sink.size);
      sink.received += static_cast<qint64>(n);
      // Stop as soon as the peer sends more than it announced; the excess is never written.
      if (sink.received > sink.size) throw UpdateFailure(QStringLiteral("The download is larger than announced"));
      if (sink.head.size() < 2)
        sink.head.append(data, static_cast<qsizetype>(std::min<size_t>(n, 2 - sink.head.size())));
      sink.part->write(std::string_view(data, n));
      crypto_hash_sha256_update(&sink.sha256, reinterpret_cast<const unsigned char*>(data),
                                static_cast<unsigned long long>(n));
      const int percent = static_cast<int>(sink.received * 100 / sink.size);
      return std::exchange(sink.percent, percent) != percent;
    };
    QElapsedTimer sent;
    sent.start();
    reply = client.send(std::move(request));
    // The transfer starts on a later turn of the event loop, so the sink sees the reply.
    sink.reply = reply.get();
    QCoro::Task<void> opening = reply->opened();  // bounded by the connection time-out
    co_await opening;
    connected = true;
    // The response's limit counts from the request, the connection included.
    const auto left = std::max<qint64>(1, options.responseTimeout.count() - sent.elapsed());
    QCoro::Task<void> head = reply->head(std::chrono::milliseconds(left));
    co_await head;
    checkHead(*reply, package.size);
    // The sink wakes this loop once per whole percent; the progress is reported from here,
    // outside the transfer's callback.
    for (int reported = -1;;) {
      QCoro::Task<bool> waiting = reply->sinkNews(options.chunkTimeout);
      const bool ended = co_await waiting;
      if (sink.percent != reported && sink.received > 0) {
        reported = sink.percent;
        if (onProgress) onProgress(static_cast<double>(sink.received) / static_cast<double>(package.size));
      }
      if (ended) break;
    }
    if (sink.received != package.size) throw UpdateFailure(QStringLiteral("The download was cut short"));
    QByteArray sum(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&sink.sha256, reinterpret_cast<unsigned char*>(sum.data()));
    const QString digest = QString::fromLatin1(sum.toHex());
    if (digest != package.sha256.toLower()) throw UpdateFailure(QStringLiteral("The download is damaged"));
    const QString publicKey =
        options.publicKey.isEmpty() ? QString::fromLatin1(build::kReleasePublicKey) : options.publicKey;
    if (!verifyUpdateSignature(message(*release.build, digest), package.signature, publicKey)) {
      throw UpdateFailure(QStringLiteral("The download isn\u2019t signed by Corvane"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A response seen (a redirect, say) means the site was reached, however quickly it failed.
    connected = connected || (reply && reply->status() > 0);
    client.close();
    if (sink.part) sink.part->discard();
    throw downloadFailure(failure, connected);
  }
  co_return VerifiedDownload{std::move(sink.part), sink.head == "MZ"};
}

// ---- WindowsUpdater --------------------------------------------------------------------------

WindowsUpdater::WindowsUpdater(QString updatesDir, DownloadOptions options, std::shared_ptr<InstallerStarter> starter)
    : dir_(std::move(updatesDir)), options_(std::move(options)), starter_(std::move(starter)) {
  if (!starter_) starter_ = std::make_shared<DetachedProcessStarter>();
}

std::optional<QString> WindowsUpdater::installerName(const ReleaseInfo& release) {
  // Only a normalised plain version (letters, digits and dots) and a number go into the name,
  // so it can never leave the updates folder.
  if (!release.build || !isPlainVersion(release.version) || normalizeVersion(release.version) != release.version)
    return std::nullopt;
  return QStringLiteral("Velmora-%1-%2-setup.exe").arg(release.version).arg(*release.build);
}

QCoro::Task<QString> WindowsUpdater::download(ReleaseInfo release, UpdateProgress onProgress) {
  if (!release.package || !release.build) throw UpdateFailure(QStringLiteral("This release has no Windows installer"));
  const std::optional<QString> name = installerName(release);
  if (!name)
    throw UpdateFailure(QStringLiteral("Couldn\u2019t install it (the release\u2019s version is not a plain version)"));
  if (!QDir().mkpath(dir_)) throw UpdateFailure(QStringLiteral("Can\u2019t write to ") + nativeDir(dir_));
  const QString target = QDir(dir_).filePath(*name);
  const QString partPath = target + QStringLiteral(".part");
  const QString version = release.version;
  const qint64 size = release.package ? release.package->size : 0;
  SignedMessageBuilder message = [version, size](qint64 build, const QString& digest) {
    return updateSignedMessage(build, digest, size, version);
  };
  QCoro::Task<VerifiedDownload> downloading =
      downloadSignedUpdate(std::move(onProgress), release, message, partPath, options_);
  VerifiedDownload verified = co_await downloading;  // its failures have already removed the part file

  try {
    if (!verified.startsWithMz) throw UpdateFailure(QStringLiteral("The download isn\u2019t a Windows program"));
    // The part file takes the name while still open, so the installer is the file verified.
    verified.part->commit(fsPath(target));
  } catch (const UpdateFailure&) {
    verified.part->discard();
    throw;
  } catch (const std::exception& e) {
    throw UpdateFailure(QStringLiteral("Couldn\u2019t install it (%1)").arg(QString::fromUtf8(e.what())));
  }
  co_return target;
}

void WindowsUpdater::runSetup(const QString& installerPath) {
  if (const auto error = starter_->start(installerPath, silentSetupArguments(setupLog()))) {
    throw UpdateFailure(QStringLiteral("Couldn\u2019t start the installer (%1)").arg(*error));
  }
}

QString WindowsUpdater::setupLog() const { return nativeDir(QDir(dir_).filePath(QStringLiteral("setup.log"))); }

void WindowsUpdater::removeOldInstallers() {
  QDir dir(dir_);
  if (!dir.exists()) return;
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    if (!name.endsWith(QLatin1String("-setup.exe")) && !name.endsWith(QLatin1String(".part"))) continue;
    if (!QFile::remove(entry.absoluteFilePath())) return;  // the first error ends the sweep
  }
}

// ---- Whether this copy updates itself ---------------------------------------------------------

bool Distribution::windowsInstalled(const QString& programDir) {
  return QFileInfo(QDir(programDir).filePath(kSetupMarker)).isFile();
}

bool Distribution::windowsInstalled() { return windowsInstalled(QCoreApplication::applicationDirPath()); }

bool canWriteTo(const QString& dir) {
  const QString probe =
      QDir(dir).filePath(QStringLiteral(".velmora-write-test-%1").arg(QCoreApplication::applicationPid()));
  QFile f(probe);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.close();
  return QFile::remove(probe);
}

namespace {
// Downloads, starts the installer, then lets the app quit so that it can be replaced.
QCoro::Task<> installRelease(std::shared_ptr<WindowsUpdater> updater, std::function<QCoro::Task<>()> quit,
                             ReleaseInfo release, UpdateProgress onProgress) {
  QCoro::Task<QString> downloading = updater->download(std::move(release), std::move(onProgress));
  const QString path = co_await downloading;
  updater->runSetup(path);
  QCoro::Task<> quitting = quit();
  co_await quitting;
}
}  // namespace

std::optional<SelfInstaller> windowsInstaller(WindowsInstallerOptions options) {
  const QString programDir = options.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.programDir;
  if (!Distribution::windowsInstalled(programDir)) return std::nullopt;
  if (!canWriteTo(programDir)) {
    AppLog::instance().i(
        QStringLiteral("Update: %1 is read-only, Update opens the download page").arg(nativeDir(programDir)));
    return std::nullopt;
  }
  const QString dataDir = options.dataDir.isEmpty() ? desktopDataDir() : options.dataDir;
  auto updater = std::make_shared<WindowsUpdater>(QDir(dataDir).filePath(QStringLiteral("updates")), options.download,
                                                  options.starter);
  updater->removeOldInstallers();
  auto quit = options.quit;
  if (!quit) {
    quit = [meter = QPointer<DesktopMeter>(options.meter.meter())]() -> QCoro::Task<> {
      static const QString kReason = QString::fromLatin1(kQuitForUpdateReason);
      if (meter) return meter->quit(kReason);
      std::exit(0);
    };
  }
  SelfInstaller installer;
  installer.install = [updater, quit](ReleaseInfo release, UpdateProgress onProgress) {
    return installRelease(updater, quit, std::move(release), std::move(onProgress));
  };
  return installer;
}

}  // namespace vlm::app
