// A DNS server of the test's own that never answers: the speed test must keep the interface
// thread free, cancel at once and hold its phase bound. The test runs itself again inside
// private mount and network namespaces, where /etc/resolv.conf names that server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

#include "features/speedtest/speed_test_engine.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;
using vlm::test::spinUntil;

namespace {

constexpr const char* kInner = "VLM_DNS_STALL_INNER";
// Longer than any pause a busy machine gives the event loop, far shorter than one lookup attempt.
constexpr qint64 kStall = 1000;
const QUrl kService(QStringLiteral("https://speed.stalled-dns.test"));

// Records the longest pause between turns of the interface thread's event loop.
struct GapWatch {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0, longestAt = 0;
  GapWatch() {
    clock.start();
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      if (now - last > longest) {
        longest = now - last;
        longestAt = now;
      }
      last = now;
    });
    timer.start();
  }
  void reset() {
    last = clock.elapsed();
    longest = 0;
  }
};

// Inside the namespaces: loopback up, a resolver file naming 127.0.0.1, and a UDP socket
// there that takes every query and answers none.
struct SilentDns {
  QTemporaryDir dir;
  QUdpSocket socket;
  bool ready = false;
  SilentDns() {
    if (std::system("ip link set lo up") != 0) return;
    QFile conf(dir.filePath("resolv.conf"));
    if (!conf.open(QIODevice::WriteOnly)) return;
    conf.write("nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    conf.close();
    const QByteArray mount = "mount --bind " + conf.fileName().toLocal8Bit() + " /etc/resolv.conf";
    if (std::system(mount.constData()) != 0) return;
    ready = socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 53);
  }
};

// Set up once per process: the resolver file can be mounted only once.
bool silentDnsReady() {
  static SilentDns dns;
  return dns.ready;
}

}  // namespace

TEST(StalledDns, TheTestRunsInItsOwnNamespaces) {
  if (qEnvironmentVariableIsSet(kInner)) GTEST_SKIP() << "this is the inner run";
  if (::geteuid() != 0) GTEST_SKIP() << "private mount and network namespaces need root";
  QProcess inner;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(kInner, "1");
  inner.setProcessEnvironment(env);
  inner.setProcessChannelMode(QProcess::MergedChannels);
  inner.start("unshare", {"--mount", "--net", "--propagation", "private", "--", QCoreApplication::applicationFilePath(),
                          "--gtest_filter=StalledDnsInner.*"});
  ASSERT_TRUE(inner.waitForFinished(90000));
  const QString out = QString::fromLocal8Bit(inner.readAll());
  EXPECT_EQ(inner.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << out.toStdString();
}

TEST(StalledDnsInner, ATransferPhaseHoldsItsBoundAndTheInterfaceStaysFree) {
  if (!qEnvironmentVariableIsSet(kInner)) GTEST_SKIP() << "runs inside the namespaces only";
  ASSERT_TRUE(silentDnsReady());
  GapWatch gaps;
  SpeedTestEngineOptions o;
  o.base = kService;
  auto engine = SpeedTestEngine::create(1500ms, o);
  QElapsedTimer clock;
  clock.start();
  gaps.reset();
  try {
    const double mbps = run(engine->measureDownload({}), 20s);
    ADD_FAILURE() << "a phase without a reachable service yielded " << mbps << " Mbps";
  } catch (const NetError& e) {
    EXPECT_TRUE(e.isNetworkKind()) << e.message().toStdString();
  }
  // A stalled lookup holds for 5 s per attempt: the bounds below sit well under that and well
  // above what a loaded machine adds.
  EXPECT_LT(clock.elapsed(), 1500 + 3000) << "the phase and its 2 s of clean-up";
  EXPECT_LT(gaps.longest, kStall) << "the interface thread stalled at "
                                  << gaps.longestAt - (gaps.clock.elapsed() - clock.elapsed());
  clock.restart();
  engine->cancel();
  EXPECT_LT(clock.elapsed(), kStall);
  EXPECT_LT(gaps.longest, kStall);
}

TEST(StalledDnsInner, CancelDuringTheWarmUpLookupIsImmediate) {
  if (!qEnvironmentVariableIsSet(kInner)) GTEST_SKIP() << "runs inside the namespaces only";
  ASSERT_TRUE(silentDnsReady());
  GapWatch gaps;
  SpeedTestEngineOptions o;
  o.base = kService;
  auto engine = SpeedTestEngine::create(1500ms, o);
  auto latency = engine->measureLatency({});
  EXPECT_TRUE(spinUntil([] { return false; }, 400ms) == false);  // the lookup is under way
  gaps.reset();
  QElapsedTimer clock;
  clock.start();
  engine->cancel();
  EXPECT_LT(clock.elapsed(), kStall) << "Cancel waited for the lookup";
  try {
    run(std::move(latency), 5s);
  } catch (const NetError&) {
    // whatever a cancelled phase yields is of no use
  }
  EXPECT_LT(gaps.longest, kStall) << "the interface thread stalled";
}
