// The update card's download, timed the way the user meets it, side by side with `curl -o`
// followed by `sha256sum` of the same file in the same run. Each round of the app starts a
// fresh process of this program that does what "Update" does: UpdateChecker::startUpdate with
// the real self-installer (windowsInstaller) — a visible check of the manifest, then the
// signed download into the updates folder, digest and signature, the rename — with only the
// installer start and the quit left out. Nothing runs before it in that process that a real
// app would not run, so the allocator starts as the program's does. Rounds alternate between
// the two clients; the medians are printed with the page faults and peak memory of each.
//   ninja -C build bench_update_download && build/bench/bench_update_download [MB] [rounds]
// It starts its own nginx with tests/app/features/speedtest/nginx_fixture.sh (or uses the one
// VLM_SPEEDTEST_NGINX names).
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "core/preferences_store.h"
#include "features/update/update_checker.h"
#include "features/update/windows_updater.h"

using namespace vlm::app;
using vlm::bench::median;

namespace {

constexpr qint64 kBuild = 60;
const char kVersion[] = "2.0.0";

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

// Writes `size` random bytes beginning with "MZ" with head(1), outside this process,
// so that no large block passes through this program's allocator; gives their SHA-256.
QString makeInstaller(const QString& path, qint64 size) {
  const QString script =
      QStringLiteral("{ printf MZ; head -c $(( %1 - 2 )) /dev/urandom; } > '%2' && sha256sum '%2' | cut -d' ' -f1")
          .arg(size)
          .arg(path);
  QProcess p;
  p.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
  p.waitForFinished(-1);
  return QString::fromLatin1(p.readAllStandardOutput().trimmed());
}

struct Figures {
  double seconds = -1;
  long minorFaults = 0;
  long peakKiB = 0;
};

// A child's figures from its resource use.
Figures fromUsage(double seconds, const rusage& u) { return {seconds, u.ru_minflt, u.ru_maxrss}; }

// Runs `program args` to its end; its wall time and resource use.
Figures runChild(const char* program, const std::vector<std::string>& args, const char* out = nullptr) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  QElapsedTimer clock;
  clock.start();
  const pid_t pid = fork();
  if (pid == 0) {
    if (out) {
      if (!std::freopen(out, "w", stdout)) _exit(126);
    }
    execvp(program, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  const double s = clock.nsecsElapsed() / 1e9;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return fromUsage(s, u);
}

// curl -o then sha256sum of the same file, as one figure (faults and peak of the larger).
Figures curlThenSha(const QString& url, const QString& caFile, const QString& out) {
  const Figures a = runChild(
      "curl", {"-s", "--http1.1", "--cacert", caFile.toStdString(), "-o", out.toStdString(), url.toStdString()});
  const Figures b = runChild("sha256sum", {out.toStdString()}, "/dev/null");
  QFile::remove(out);
  if (a.seconds < 0 || b.seconds < 0) return {};
  return {a.seconds + b.seconds, a.minorFaults + b.minorFaults, std::max(a.peakKiB, b.peakKiB)};
}

// The child: "Update" on the card, from the call to its return. Prints the seconds.
int updateRound(const QStringList& a) {
  // a: site, ca file, public key, program folder, data folder
  if (a.size() < 5) return 2;
  QFile ca(a[1]);
  if (!ca.open(QIODevice::ReadOnly)) return 2;
  const QByteArray caPem = ca.readAll();

  PreferencesStore store(a[4]);
  UpdateChecker::Options o;
  o.fetch.siteUrl = a[0];
  o.fetch.extraCaPem = caPem;
  o.runningVersion = []() -> QCoro::Task<RunningVersion> { co_return RunningVersion{"1.0.0", "5"}; };
  struct NoStart final : InstallerStarter {
    std::optional<QString> start(const QString&, const QStringList&) override { return std::nullopt; }
  };
  bool quit = false;
  o.makeInstaller = [&] {
    WindowsInstallerOptions w;
    w.programDir = a[3];
    w.dataDir = a[4];
    w.download.publicKey = a[2];
    w.download.extraCaPem = caPem;
    w.starter = std::make_shared<NoStart>();
    w.quit = [&quit]() -> QCoro::Task<> {
      quit = true;
      co_return;
    };
    return windowsInstaller(w);
  };
  UpdateChecker checker(store, o);
  bool done = false;
  QElapsedTimer clock;
  auto go = [&]() -> QCoro::Task<> {
    QCoro::Task<> loading = store.load();
    co_await loading;
    // The card offers "Update" once a check has found the release.
    QCoro::Task<> checking = checker.checkTask();
    co_await checking;
    clock.start();
    QCoro::Task<std::optional<QString>> updating = checker.startUpdateTask();
    co_await updating;
    done = true;
  };
  QCoro::Task<> running = go();
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double s = clock.nsecsElapsed() / 1e9;
  if (!quit) {
    std::fprintf(stderr, "update failed: %s (%s, self-installer: %d)\n",
                 qPrintable(checker.installError().value_or(QStringLiteral("no install error"))),
                 qPrintable(checker.statusText()), int(checker.hasInstaller()));
    return 1;
  }
  std::printf("%.6f\n", s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (sodium_init() < 0) return 1;
  const QStringList args = app.arguments();
  if (args.value(1) == QLatin1String("--update-round")) return updateRound(args.mid(2));

  const qint64 mb = argc > 1 ? std::atoll(argv[1]) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  vlm::bench::LocalNginx nginx(QStringLiteral(VELMORA_SOURCE_DIR));
  if (!nginx.ok()) return 1;

  // The site: a manifest naming a signed installer of `mb` MB.
  const QString caseName = QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid());
  const QString siteDir = nginx.dir() + QStringLiteral("/www/upd/") + caseName;
  QDir().mkpath(siteDir);
  const qint64 size = mb * 1'000'000;
  const QString digest = makeInstaller(siteDir + QStringLiteral("/setup.exe"), size);
  Signer signer;
  const QString site = QStringLiteral("https://127.0.0.1:%1/upd/%2").arg(nginx.port()).arg(caseName);
  const QString url = site + QStringLiteral("/setup.exe");
  UpdatePackage package{url, size, digest,
                        signer.sign(updateSignedMessage(kBuild, digest, size, QString::fromLatin1(kVersion)))};
  {
    QFile manifest(siteDir + QStringLiteral("/version.json"));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(QStringLiteral(R"({"windows": {"version": "%1", "url": "https://site.example/r", "build": %2,)"
                                  R"( "installer": {"x64": %3}}})")
                       .arg(QString::fromLatin1(kVersion))
                       .arg(kBuild)
                       .arg(package.toJsonText())
                       .toUtf8());
  }
  const QString program = nginx.scratch() + QStringLiteral("/program");
  QDir().mkpath(program);
  QFile marker(program + QStringLiteral("/velmora-setup.ini"));
  marker.open(QIODevice::WriteOnly);
  marker.close();

  std::vector<Figures> ours, theirs;
  for (int i = 0; i < rounds; ++i) {
    const QString data = nginx.scratch() + QStringLiteral("/data-%1").arg(i);
    QDir().mkpath(data);
    // Timed inside the child from the press to the quit; faults and peak for the whole child.
    const QString out = nginx.scratch() + QStringLiteral("/round.txt");
    Figures f = runChild(argv[0],
                         {"--update-round", site.toStdString(), nginx.caFile().toStdString(),
                          signer.publicKey().toStdString(), program.toStdString(), data.toStdString()},
                         out.toLocal8Bit().constData());
    QFile result(out);
    if (f.seconds >= 0 && result.open(QIODevice::ReadOnly)) f.seconds = result.readAll().trimmed().toDouble();
    QDir(data).removeRecursively();
    ours.push_back(f);
    theirs.push_back(curlThenSha(url, nginx.caFile(), nginx.scratch() + QStringLiteral("/curl.out")));
    if (ours.back().seconds <= 0 || theirs.back().seconds <= 0) {
      std::fprintf(stderr, "round %d failed\n", i + 1);
      return 1;
    }
  }
  QDir(siteDir).removeRecursively();

  auto med = [](const std::vector<Figures>& v, auto field) {
    std::vector<double> x;
    for (const Figures& f : v) x.push_back(static_cast<double>(f.*field));
    return median(x);
  };
  const double ta = med(ours, &Figures::seconds), tb = med(theirs, &Figures::seconds);
  const double mbs = static_cast<double>(mb);
  std::printf("loopback HTTPS, one %lld MB installer, medians of %d interleaved rounds\n", static_cast<long long>(mb),
              rounds);
  std::printf("%-40s %9s %9s %13s %10s\n", "client", "seconds", "MB/s", "minor faults", "peak MiB");
  std::printf("%-40s %9.3f %9.1f %13.0f %10.1f\n", "app: Update (check, download, verify)", ta, mbs / ta,
              med(ours, &Figures::minorFaults), med(ours, &Figures::peakKiB) / 1024.0);
  std::printf("%-40s %9.3f %9.1f %13.0f %10.1f\n", "curl -o f URL && sha256sum f", tb, mbs / tb,
              med(theirs, &Figures::minorFaults), med(theirs, &Figures::peakKiB) / 1024.0);
  std::printf("%-40s %8.2fx   (goal: at least 0.90x)\n", "app / curl+sha256sum throughput", tb / ta);
  return 0;
}
