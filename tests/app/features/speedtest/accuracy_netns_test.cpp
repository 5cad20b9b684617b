// Accuracy under injected conditions. The client and nginx sit in two network namespaces made
// here, joined by two TUN devices whose packets pass through a delay line of ours (a thread of
// this test holding each packet for half the added round trip); rate caps are token buckets
// (tbf) on the TUN devices. The engine runs in a child copy of this binary started inside the
// client namespace. Needs root, /dev/net/tun, ip and tc; skips saying why otherwise.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "features/speedtest/speed_test_engine.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;

namespace {

constexpr const char* kClientAddr = "10.78.0.1";
constexpr const char* kServerAddr = "10.78.0.2";

int sh(const QString& command, QString* output = nullptr) {
  QProcess p;
  p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
  p.waitForFinished(60000);
  if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int openTun(const QString& name) {
  const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq ifr{};
  ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(ifr.ifr_name, name.toLatin1().constData(), IFNAMSIZ - 1);
  if (::ioctl(fd, TUNSETIFF, &ifr) < 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Moves packets between the two TUN devices, each after `oneWay` of delay, in order.
class DelayLine {
 public:
  DelayLine(int a, int b) : fd_{a, b} {}
  ~DelayLine() { stop(); }
  void setOneWay(std::chrono::microseconds d) { oneWayUs_ = d.count(); }
  void start() {
    running_ = true;
    thread_ = std::thread([this] { loop(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Packet {
    Clock::time_point due;
    std::vector<char> bytes;
  };

  void loop() {
    // Wake on time: no timer slack, and ahead of ordinary threads when the machine is busy
    // (both are best effort; a container may refuse the second).
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    sched_param sp{};
    sp.sched_priority = 10;
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &sp);
    std::vector<char> buf(65536);
    while (running_) {
      const auto now = Clock::now();
      auto wait = std::chrono::microseconds(2000);
      for (const auto& q : queue_) {
        if (!q.empty()) {
          wait = std::min(wait, std::max(std::chrono::microseconds(0),
                                         std::chrono::duration_cast<std::chrono::microseconds>(q.front().due - now)));
        }
      }
      pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
      timespec ts{0, static_cast<long>(wait.count()) * 1000};
      ::ppoll(p, 2, &ts, nullptr);
      for (int side = 0; side < 2; ++side) {
        for (;;) {
          const ssize_t n = ::read(fd_[side], buf.data(), buf.size());
          if (n <= 0) break;
          queue_[side].push_back({Clock::now() + std::chrono::microseconds(oneWayUs_.load()),
                                  std::vector<char>(buf.begin(), buf.begin() + n)});
        }
      }
      const auto t = Clock::now();
      for (int side = 0; side < 2; ++side) {
        auto& q = queue_[side];
        while (!q.empty() && q.front().due <= t) {
          [[maybe_unused]] ssize_t w = ::write(fd_[1 - side], q.front().bytes.data(), q.front().bytes.size());
          q.pop_front();
        }
      }
    }
  }

  int fd_[2];
  std::deque<Packet> queue_[2];
  std::atomic<qint64> oneWayUs_{0};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

class NetnsRig {
 public:
  QString why;  // set when the rig cannot be made
  QString client, server, tunA, tunB, nginxDir;
  int port = 0;
  std::unique_ptr<DelayLine> line;

  bool make(const QString& tmp) {
    if (::geteuid() != 0) return fail(QStringLiteral("needs root to make network namespaces"));
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) return fail(QStringLiteral("no /dev/net/tun"));
    QString out;
    if (sh(QStringLiteral("command -v ip && command -v tc && command -v nginx"), &out) != 0) {
      return fail(QStringLiteral("ip, tc or nginx missing"));
    }
    const QString tag = QString::number(::getpid());
    client = QStringLiteral("vlmc") + tag;
    server = QStringLiteral("vlms") + tag;
    tunA = QStringLiteral("vlmta") + tag;
    tunB = QStringLiteral("vlmtb") + tag;
    if (sh(QStringLiteral("ip netns add %1 && ip netns add %2").arg(client, server), &out) != 0) {
      return fail(QStringLiteral("cannot make network namespaces: ") + out.trimmed());
    }
    made_ = true;
    fdA_ = openTun(tunA);
    fdB_ = openTun(tunB);
    if (fdA_ < 0 || fdB_ < 0) return fail(QStringLiteral("cannot make TUN devices"));
    const QString script = QStringLiteral(
                               "set -e;"
                               "ip link set %1 netns %3; ip link set %2 netns %4;"
                               "ip -n %3 link set lo up; ip -n %4 link set lo up;"
                               "ip -n %3 link set %1 mtu 9000 up; ip -n %4 link set %2 mtu 9000 up;"
                               "ip -n %3 addr add %5 peer %6 dev %1; ip -n %4 addr add %6 peer %5 dev %2")
                               .arg(tunA, tunB, client, server, QLatin1String(kClientAddr), QLatin1String(kServerAddr));
    if (sh(script, &out) != 0) return fail(QStringLiteral("cannot set up the TUN devices: ") + out.trimmed());
    line = std::make_unique<DelayLine>(fdA_, fdB_);
    line->start();

    nginxDir = tmp + QStringLiteral("/nginx");
    const QString fixture = QStringLiteral(VLM_SPEEDTEST_FIXTURE_SCRIPT);
    if (sh(QStringLiteral("VLM_NGINX_ADDR=%1 ip netns exec %2 bash %3 start %4")
               .arg(QLatin1String(kServerAddr), server, fixture, nginxDir),
           &out) != 0) {
      return fail(QStringLiteral("nginx did not start in the namespace: ") + out.trimmed());
    }
    QFile portFile(nginxDir + QStringLiteral("/port"));
    if (!portFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("no nginx port"));
    port = portFile.readAll().trimmed().toInt();
    return true;
  }

  // Rate caps in each direction (0: none); the client's side caps uploads, the server's downloads.
  void cap(int upMbit, int downMbit) {
    auto one = [](const QString& ns, const QString& dev, int mbit) {
      if (mbit <= 0) {
        sh(QStringLiteral("ip netns exec %1 tc qdisc del dev %2 root 2>/dev/null").arg(ns, dev));
      } else {
        // Burst and queue sized for a few milliseconds at the rate; large enough for 9000-byte packets.
        const int burstKb = std::max(64, mbit / 8 * 2);
        sh(QStringLiteral("ip netns exec %1 tc qdisc replace dev %2 root tbf rate %3mbit burst %4kb latency 40ms")
               .arg(ns, dev)
               .arg(mbit)
               .arg(burstKb));
      }
    };
    one(client, tunA, upMbit);
    one(server, tunB, downMbit);
  }

  // `ackCounters` false: the child counts uploads as a system without acknowledged-byte
  // counters does.
  QJsonObject runChild(const QString& mode, const QString& tmp, bool ackCounters = true) {
    const QString out = tmp + QStringLiteral("/result-") + mode + QStringLiteral(".json");
    QFile::remove(out);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VLM_ACCURACY_BASE"),
               QStringLiteral("https://%1:%2").arg(QLatin1String(kServerAddr)).arg(port));
    env.insert(QStringLiteral("VLM_ACCURACY_CA"), nginxDir + QStringLiteral("/ca.pem"));
    env.insert(QStringLiteral("VLM_ACCURACY_MODE"), mode);
    env.insert(QStringLiteral("VLM_ACCURACY_OUT"), out);
    env.insert(QStringLiteral("VLM_ACCURACY_ACK_COUNTERS"), ackCounters ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), client, QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=AccuracyChild.Measure")});
    child.waitForFinished(120000);
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }

  ~NetnsRig() {
    if (line) line->stop();
    if (!nginxDir.isEmpty()) {
      sh(QStringLiteral("bash %1 stop %2").arg(QStringLiteral(VLM_SPEEDTEST_FIXTURE_SCRIPT), nginxDir));
    }
    if (made_) sh(QStringLiteral("ip netns del %1; ip netns del %2").arg(client, server));
    if (fdA_ >= 0) ::close(fdA_);
    if (fdB_ >= 0) ::close(fdB_);
  }

 private:
  bool fail(const QString& reason) {
    why = reason;
    return false;
  }
  bool made_ = false;
  int fdA_ = -1;
  int fdB_ = -1;
};

}  // namespace

// The measuring side, run by the test below inside the client namespace.
TEST(AccuracyChild, Measure) {
  const QString mode = qEnvironmentVariable("VLM_ACCURACY_MODE");
  if (mode.isEmpty()) GTEST_SKIP() << "only runs as the child of Accuracy.InjectedConditions";
  QFile caFile(qEnvironmentVariable("VLM_ACCURACY_CA"));
  ASSERT_TRUE(caFile.open(QIODevice::ReadOnly));
  SpeedTestEngineOptions o;
  o.base = QUrl(qEnvironmentVariable("VLM_ACCURACY_BASE"));
  o.extraCaPem = caFile.readAll();
  o.tuning.ackCounters = qEnvironmentVariable("VLM_ACCURACY_ACK_COUNTERS") != QLatin1String("0");
  // 1.5 s of warm-up left out, then 3.5 s measured per direction.
  auto engine = SpeedTestEngine::create(5s, o);
  QJsonObject out;
  if (mode == QLatin1String("latency")) {
    const LatencyResult r = vlm::test::run(engine->measureLatency({}));
    out[QStringLiteral("ping")] = r.ping;
    out[QStringLiteral("jitter")] = r.jitter;
  } else {
    out[QStringLiteral("down")] = vlm::test::run(engine->measureDownload({}));
    out[QStringLiteral("up")] = vlm::test::run(engine->measureUpload({}));
  }
  engine->cancel();
  QFile f(qEnvironmentVariable("VLM_ACCURACY_OUT"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(out).toJson());
}

TEST(Accuracy, InjectedConditions) {
  if (!qEnvironmentVariable("VLM_ACCURACY_MODE").isEmpty()) GTEST_SKIP() << "child run";
  QTemporaryDir tmp;
  NetnsRig rig;
  if (!rig.make(tmp.path())) GTEST_SKIP() << rig.why.toStdString();

  for (int rttMs : {20, 50}) {
    SCOPED_TRACE(rttMs);
    rig.line->setOneWay(std::chrono::microseconds(rttMs * 500));
    const QJsonObject r = rig.runChild(QStringLiteral("latency"), tmp.path());
    ASSERT_TRUE(r.contains(QStringLiteral("ping"))) << "the child measured nothing";
    const double ping = r[QStringLiteral("ping")].toDouble();
    const double jitter = r[QStringLiteral("jitter")].toDouble();
    std::printf("added RTT %d ms: ping %.3f ms, jitter %.3f ms\n", rttMs, ping, jitter);
    // The delay line is a thread of this test: a loaded machine wakes it late, never early, so
    // the figures may rise a little above the injected delay but never fall below it.
    EXPECT_GE(ping, rttMs - 1.0);
    EXPECT_LE(ping, rttMs + 5.0);
    EXPECT_LT(jitter, 5.0);  // near 0; a jitter that followed the delay itself would be about rttMs
  }

  rig.line->setOneWay(0us);
  // Without acknowledged-byte counters the upload counts what was written less all that the
  // send buffers may hold: each reading is a lower bound, but the window's figure is the
  // difference of two, and the buffers' slack differs at its two ends (74-114 % seen at
  // 20 Mbit/s, where a buffer holds a good part of the window's bytes; 97-103 % at 100). Only
  // a system without the counters takes this path, so it is held to a looser bound.
  struct Case {
    int mbit;
    bool ackCounters;
    double upLow, upHigh;
  };
  for (const Case c : {Case{100, true, 0.90, 1.00}, Case{500, true, 0.90, 1.00}, Case{100, false, 0.80, 1.08},
                       Case{20, false, 0.65, 1.20}}) {
    SCOPED_TRACE(QStringLiteral("%1 Mbit/s, %2")
                     .arg(c.mbit)
                     .arg(c.ackCounters ? "acknowledged bytes" : "send buffer bound")
                     .toStdString());
    rig.cap(c.mbit, c.mbit);
    const QJsonObject r = rig.runChild(QStringLiteral("transfer"), tmp.path(), c.ackCounters);
    ASSERT_TRUE(r.contains(QStringLiteral("down"))) << "the child measured nothing";
    const double down = r[QStringLiteral("down")].toDouble();
    const double up = r[QStringLiteral("up")].toDouble();
    std::printf("cap %d Mbit/s (%s): download %.2f Mbps (%.1f %%), upload %.2f Mbps (%.1f %%)\n", c.mbit,
                c.ackCounters ? "acknowledged bytes" : "send buffer bound", down, 100 * down / c.mbit, up,
                100 * up / c.mbit);
    EXPECT_GE(down, 0.90 * c.mbit);
    EXPECT_LE(down, 1.00 * c.mbit);
    EXPECT_GE(up, c.upLow * c.mbit);
    EXPECT_LE(up, c.upHigh * c.mbit);
  }
  rig.cap(0, 0);
}
