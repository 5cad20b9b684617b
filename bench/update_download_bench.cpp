// Downloading and verifying a release installer (chunked SHA-256, Ed25519, written to the part
// file) from the local nginx over loopback HTTPS, side by side with `curl -o` followed by
// `sha256sum` of the same file in the same run; and the peak memory after a 50 MB and a 200 MB
// download, which must not grow with the file. Run on demand:
//   ninja -C build bench_update_download && build/bench/bench_update_download [MB] [rounds]
// It starts its own nginx with tests/app/features/speedtest/nginx_fixture.sh.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "features/update/windows_updater.h"

using namespace vlm::app;
using vlm::bench::median;

namespace {

// Peak resident memory of this process so far, in MiB (Linux).
double peakRssMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return -1;
}

struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  Signer() { crypto_sign_keypair(pk, sk); }
  QString publicKey() const {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64());
  }
  QString sign(const QString& message) const {
    unsigned char sig[crypto_sign_BYTES];
    const QByteArray m = message.toUtf8();
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(m.constData()), m.size(), sk);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64());
  }
};

// Writes `size` random bytes starting with "MZ"; gives their SHA-256.
QString makeInstaller(const QString& path, qint64 size) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QCryptographicHash sha(QCryptographicHash::Sha256);
  QByteArray block(4 << 20, Qt::Uninitialized);
  for (qint64 done = 0; done < size;) {
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    if (done == 0) block.replace(0, 2, "MZ");
    const QByteArray part = block.left(static_cast<qsizetype>(std::min<qint64>(block.size(), size - done)));
    f.write(part);
    sha.addData(part);
    done += part.size();
  }
  return QString::fromLatin1(sha.result().toHex());
}

// Seconds for one download and verification by the app, or -1 when it failed.
double ours(const ReleaseInfo& release, const QString& updatesDir, const DownloadOptions& options) {
  WindowsUpdater updater(updatesDir, options, nullptr);
  bool done = false;
  QString failure;
  QElapsedTimer clock;
  clock.start();
  auto go = [&]() -> QCoro::Task<> {
    try {
      QCoro::Task<QString> downloading = updater.download(release, {});
      co_await downloading;
    } catch (const UpdateFailure& e) {
      failure = e.message();
    }
    done = true;
  };
  go();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double s = clock.nsecsElapsed() / 1e9;
  if (!failure.isEmpty()) {
    std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
    return -1;
  }
  QFile::remove(QDir(updatesDir).filePath(WindowsUpdater::installerName(release)));
  return s;
}

// Seconds for `curl -o` then `sha256sum` of the same file.
double curlThenSha(const QString& url, const QString& caFile, const QString& out) {
  QElapsedTimer clock;
  clock.start();
  const int a =
      QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--http1.1"),
                                                 QStringLiteral("--cacert"), caFile, QStringLiteral("-o"), out, url});
  QProcess sum;
  sum.start(QStringLiteral("sha256sum"), {out});
  sum.waitForFinished(-1);
  const double s = clock.nsecsElapsed() / 1e9;
  QFile::remove(out);
  return a == 0 && sum.exitCode() == 0 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (sodium_init() < 0) return 1;
  const qint64 mb = argc > 1 ? std::atoll(argv[1]) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

  QTemporaryDir own;
  const QString dir = own.path() + QStringLiteral("/nginx");
  const QString script = QStringLiteral(VELMORA_SOURCE_DIR "/tests/app/features/speedtest/nginx_fixture.sh");
  if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), dir}) != 0) {
    std::fprintf(stderr, "could not start nginx\n");
    return 1;
  }
  QFile portFile(dir + QStringLiteral("/port"));
  QFile caFile(dir + QStringLiteral("/ca.pem"));
  portFile.open(QIODevice::ReadOnly);
  caFile.open(QIODevice::ReadOnly);
  const int port = portFile.readAll().trimmed().toInt();

  Signer signer;
  DownloadOptions options;
  options.publicKey = signer.publicKey();
  options.extraCaPem = caFile.readAll();
  const QString updatesDir = own.path() + QStringLiteral("/updates");

  auto release = [&](qint64 size, const QString& name) {
    QDir().mkpath(dir + QStringLiteral("/www/upd"));
    const QString digest = makeInstaller(dir + QStringLiteral("/www/upd/") + name, size);
    ReleaseInfo r;
    r.version = QStringLiteral("2.0.0");
    r.url = QStringLiteral("https://r/");
    r.build = 60;
    r.package = UpdatePackage{QStringLiteral("https://127.0.0.1:%1/upd/%2").arg(port).arg(name), size, digest,
                              signer.sign(updateSignedMessage(60, digest, size, r.version))};
    return r;
  };

  // Memory first: the peak after a small download, then after a large one.
  const double rss0 = peakRssMiB();
  const ReleaseInfo small = release(50'000'000, QStringLiteral("small.exe"));
  ours(small, updatesDir, options);
  const double rssSmall = peakRssMiB();
  const ReleaseInfo large = release(mb * 1'000'000, QStringLiteral("large.exe"));
  std::vector<double> a, b;
  for (int i = 0; i < rounds; ++i) {
    a.push_back(ours(large, updatesDir, options));
    b.push_back(
        curlThenSha(large.package->url, dir + QStringLiteral("/ca.pem"), own.path() + QStringLiteral("/curl.out")));
  }
  const double rssLarge = peakRssMiB();

  const double mbs = static_cast<double>(mb);
  const double ta = median(a), tb = median(b);
  std::printf("loopback HTTPS, one %lld MB installer, median of %d rounds (written to disk, SHA-256, Ed25519)\n",
              static_cast<long long>(mb), rounds);
  std::printf("%-34s %10s %10s\n", "client", "seconds", "MB/s");
  std::printf("%-34s %10.3f %10.1f\n", "app download + verify", ta, mbs / ta);
  std::printf("%-34s %10.3f %10.1f\n", "curl -o + sha256sum", tb, mbs / tb);
  std::printf("%-34s %9.1f%%\n", "app / curl throughput", 100.0 * tb / ta);
  std::printf("peak RSS: start %.1f MiB, after 50 MB %.1f MiB, after %lld MB %.1f MiB\n", rss0, rssSmall,
              static_cast<long long>(mb), rssLarge);

  QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), dir});
  return 0;
}
