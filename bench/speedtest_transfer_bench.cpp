// Throughput and CPU per gigabyte of the speed test's transfer worker on loopback HTTPS against
// the local nginx, side by side with curl's command line (--parallel --parallel-max 6) in the
// same run. Run on demand:
//   ninja -C build bench_speedtest_transfer && build/bench/bench_speedtest_transfer [seconds]
// It starts its own nginx with tests/app/features/speedtest/nginx_fixture.sh unless
// VLM_SPEEDTEST_NGINX names a running one.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "features/speedtest/transfer_worker.h"

using namespace vlm::app;
using vlm::bench::cpuSeconds;

namespace {

// One client's result in one direction. Units are decimal: a GB is 1e9 bytes and a Gbit 1e9 bits.
struct Figures {
  double gbits = 0;
  double cpuPerGB = 0;
  double gb = 0;
};

// Runs one transfer phase on a fresh worker. Two coroutines are driven from plain code by pumping
// the event loop until each one sets its result, so this needs a live QCoreApplication on the
// calling thread.
Figures ours(const QUrl& base, const QByteArray& ca, bool upload, double seconds) {
  TransferConfig config;
  config.http.extraCaPem = ca;
  std::unique_ptr<TransferHandle> handle;
  bool ready = false;
  // The lambda is a named local because the coroutine reaches its captures through the closure,
  // which must outlive every suspension.
  auto spawn = [&]() -> QCoro::Task<void> {
    handle = co_await TransferHandle::spawn({}, config);
    ready = true;
  };
  spawn();
  while (!ready) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  // Read after the spawn, so setting up the worker is not charged to the transfer. RUSAGE_SELF
  // covers all threads of this process, the worker's included.
  const double cpu0 = cpuSeconds(RUSAGE_SELF);
  std::optional<TransferTotals> totals;
  auto phase = [&]() -> QCoro::Task<void> {
    // The length goes in as microseconds (5.0 s becomes 5,000,000), and the 6 matches curl's
    // --parallel-max.
    TransferStart start{upload, static_cast<qint64>(seconds * 1e6), 6, base};
    totals = co_await handle->run(start, {});
  };
  phase();
  while (!totals) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  // Stopping is only a request, so the loop below keeps pumping until the worker has ended; the
  // handle is destroyed after that, and curl's run does not overlap with it.
  handle->stop();
  while (handle->workerAlive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  Figures f;
  f.gb = static_cast<double>(totals->bytes) / 1e9;
  // Uses the worker's own elapsed time: 5e9 bytes in 5,000,000 us gives 8 Gbit/s.
  f.gbits = static_cast<double>(totals->bytes) * 8 / (static_cast<double>(totals->elapsedUs) / 1e6) / 1e9;
  f.cpuPerGB = f.gb > 0 ? cpu / f.gb : 0;
  return f;
}

// Puts all requests into a single curl process and derives the byte count from the request sizes,
// so the figures describe a run in which every request completed.
Figures curlCli(const QUrl& base, const QString& caFile, bool upload, int transfers, const QString& payload) {
  // The empty "Expect:" drops that header, so uploads do not pause for a 100 Continue reply.
  QStringList args{QStringLiteral("--silent"),
                   QStringLiteral("--show-error"),
                   QStringLiteral("--http1.1"),
                   QStringLiteral("--parallel"),
                   QStringLiteral("--parallel-max"),
                   QStringLiteral("6"),
                   QStringLiteral("--cacert"),
                   caFile,
                   QStringLiteral("-H"),
                   QStringLiteral("Expect:")};
  qint64 bytes = 0;
  for (int i = 0; i < transfers; ++i) {
    if (upload) {
      // -T alone would send a PUT; -X turns it into a POST.
      args << QStringLiteral("-X") << QStringLiteral("POST") << QStringLiteral("-H")
           << QStringLiteral("Content-Type: application/octet-stream") << QStringLiteral("-T") << payload
           << QStringLiteral("-o") << QStringLiteral("/dev/null") << base.toString() + QStringLiteral("/__up");
      bytes += QFileInfo(payload).size();
    } else {
      args << QStringLiteral("-o") << QStringLiteral("/dev/null")
           << base.toString() + QStringLiteral("/__down?bytes=50000000");
      bytes += 50'000'000;
    }
    // --next starts a fresh set of per-request options, so these are repeated for each request,
    // while --parallel and its limit are global. The last request gets no --next, as no URL
    // follows it.
    if (i + 1 < transfers)
      args << QStringLiteral("--next") << QStringLiteral("--http1.1") << QStringLiteral("--cacert") << caFile
           << QStringLiteral("-H") << QStringLiteral("Expect:");
  }
  // RUSAGE_CHILDREN counts only children that have ended and been waited for, so the second
  // reading must come after waitForFinished.
  const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
  QElapsedTimer clock;
  clock.start();
  QProcess curl;
  curl.start(QStringLiteral("curl"), args);
  curl.waitForFinished(-1);
  // Wall time includes starting the curl process and its connections.
  const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
  if (curl.exitCode() != 0) std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
  Figures f;
  f.gb = static_cast<double>(bytes) / 1e9;
  f.gbits = static_cast<double>(bytes) * 8 / wall / 1e9;
  f.cpuPerGB = cpu / f.gb;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

  vlm::bench::LocalNginx nginx(QStringLiteral(VELMORA_SOURCE_DIR));
  QFile caFile(nginx.caFile());
  if (!nginx.ok() || !caFile.open(QIODevice::ReadOnly)) return 1;
  const QUrl base(QStringLiteral("https://127.0.0.1:%1").arg(nginx.port()));
  const QByteArray ca = caFile.readAll();

  // curl uploads the same 64 MiB of random bytes per request.
  const QString payload = nginx.scratch() + QStringLiteral("/payload.bin");
  {
    // The block closes the file at its end, so the payload is fully written before curl reads it.
    QFile p(payload);
    p.open(QIODevice::WriteOnly);
    QFile random(QStringLiteral("/dev/urandom"));
    random.open(QIODevice::ReadOnly);
    p.write(random.read(64 * 1024 * 1024));
  }

  std::printf("loopback HTTPS, 6 streams, HTTP/1.1; %.1f s phases for the worker\n", seconds);
  std::printf("%-10s %-22s %10s %12s %8s\n", "direction", "client", "Gbit/s", "CPU s/GB", "GB");
  for (bool upload : {false, true}) {
    const Figures a = ours(base, ca, upload, seconds);
    // About as many bytes as the worker moved, in whole requests.
    const double per = upload ? 64.0 * 1024 * 1024 / 1e9 : 0.05;
    // A worker download of 3.12 GB gives 3.12 / 0.05 = 62.4, so 62 requests. The floor of 6 keeps
    // all parallel slots in use after a slow phase.
    const int transfers = std::max(6, static_cast<int>(a.gb / per));
    const Figures b = curlCli(base, nginx.caFile(), upload, transfers, payload);
    const char* d = upload ? "upload" : "download";
    std::printf("%-10s %-22s %10.2f %12.3f %8.2f\n", d, "transfer worker", a.gbits, a.cpuPerGB, a.gb);
    std::printf("%-10s %-22s %10.2f %12.3f %8.2f\n", d, "curl --parallel 6", b.gbits, b.cpuPerGB, b.gb);
    // Above 100% in the first column the worker is faster than curl; below 100% in the second it
    // spends less CPU per gigabyte.
    std::printf("%-10s %-22s %9.1f%% %11.1f%%\n", d, "worker / curl", 100 * a.gbits / b.gbits,
                100 * a.cpuPerGB / b.cpuPerGB);
  }
  return 0;
}
