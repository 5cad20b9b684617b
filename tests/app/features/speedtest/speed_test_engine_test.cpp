// SpeedTestEngine: latency statistics, the live-speed arithmetic, server details, the latency
// phase with injected connect failures and cancels, and the transfer phases against the local
// nginx (normal and faulty locations), checking that the worker thread always ends.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <set>

#include "features/speedtest/speed_test_controller.h"
#include "features/speedtest/speed_test_engine.h"
#include "features/speedtest/transfer_worker.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;
using vlm::test::spinUntil;

namespace {

using Samples = std::vector<double>;

SpeedTestEngineOptions localOptions(const vlm::test::SpeedTestServer& server, const QString& prefix = {}) {
  SpeedTestEngineOptions o;
  o.base = server.base(prefix);
  o.extraCaPem = server.caPem;
  o.samplePause = 5ms;
  return o;
}

// A connector that fails on the attempts listed and otherwise "connects" in 10 ms + attempt µs.
auto scriptedConnector(std::set<int> failing, std::shared_ptr<int> attempts, std::function<void(int)> onAttempt = {}) {
  return [failing, attempts, onAttempt](QHostAddress, quint16, std::chrono::milliseconds,
                                        std::shared_ptr<std::atomic<bool>>) -> QCoro::Task<qint64> {
    const int n = (*attempts)++;
    if (onAttempt) onAttempt(n);
    co_await QCoro::sleepFor(1ms);
    if (failing.count(n)) throw NetError(NetError::Kind::Socket, QStringLiteral("refused #%1").arg(n));
    co_return 10000 + n;
  };
}

auto localResolver() {
  return [](QString, std::chrono::milliseconds) -> QCoro::Task<QList<QHostAddress>> {
    co_return QList<QHostAddress>{QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.1"))};
  };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statistics

TEST(LatencyStatistics, FilterMedianAndJitter) {
  struct Case {
    const char* name;
    Samples samples;
    Samples kept;
    double ping;
    double jitter;
  };
  const Case cases[] = {
      {"a retransmit is dropped", {20, 21, 22, 400}, {20, 21, 22}, 21, 1},
      {"three samples are never filtered", {20, 21, 400}, {20, 21, 400}, 21, 190},
      {"nothing above 3 x m", {10, 10, 100, 100}, {10, 10, 100, 100}, 55, 30},
      {"not above 3 x m: kept", {1, 1, 50, 50, 50}, {1, 1, 50, 50, 50}, 50, 12.25},
      {"above 3 x m but not m + 200: kept", {10, 10, 10, 40}, {10, 10, 10, 40}, 10, 10},
      {"fewer than 3 would remain: unfiltered",
       {1, 1, 1, 1000, 1000, 1000, 1000},
       {1, 1, 1, 1000, 1000, 1000, 1000},
       1000,
       999.0 / 6},
      {"two left after dropping: unfiltered", {5, 5, 900, 901}, {5, 5, 900, 901}, 452.5, (0 + 895 + 1) / 3.0},
      {"one sample", {7}, {7}, 7, 0},
      {"order kept", {30, 10, 20, 10, 500}, {30, 10, 20, 10}, 15, 40.0 / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples kept = SpeedTestEngine::withoutRetransmits(c.samples);
    EXPECT_EQ(kept, c.kept);
    EXPECT_DOUBLE_EQ(SpeedTestEngine::median(kept), c.ping);
    EXPECT_DOUBLE_EQ(SpeedTestEngine::jitterOf(kept), c.jitter);
  }
  EXPECT_EQ(SpeedTestEngine::jitterOf({}), 0);
}

TEST(PhaseSamplerTest, WarmMarkLiveValueAndFraction) {
  EXPECT_EQ(PhaseSampler(6'000'000).warmSpanUs(), 1'500'000);
  EXPECT_EQ(PhaseSampler(10'000'000).warmSpanUs(), 2'000'000);
  EXPECT_EQ(PhaseSampler(15'000'000).warmSpanUs(), 3'000'000);

  // 10 s test, 1 MB per 150 ms tick.
  PhaseSampler s(10'000'000);
  const auto first = s.onTick(150'000, 1'000'000);
  EXPECT_EQ(first.mbps, 0);  // the first tick has nothing to compare with
  EXPECT_DOUBLE_EQ(first.fraction, 0.015);
  PhaseSampler::Update u{};
  qint64 bytesAtWarm = -1;
  qint64 usAtWarm = -1;
  for (int k = 2; k <= 40; ++k) {
    const qint64 t = 150'000LL * k;
    u = s.onTick(t, 1'000'000LL * k);
    if (bytesAtWarm < 0 && t >= 2'000'000) {
      bytesAtWarm = 1'000'000LL * k;
      usAtWarm = t;
    }
  }
  EXPECT_LE(s.sampleCount(), 20);
  // 1 MB per 150 ms over the last second is 53.33 Mbps.
  EXPECT_NEAR(u.mbps, 8.0 / 0.15, 1e-9);
  EXPECT_EQ(usAtWarm, 2'100'000);
  // Only what moved after the warm mark counts: 3 MB more in 0.9 s more.
  EXPECT_NEAR(s.finalMbps(usAtWarm + 900'000, bytesAtWarm + 3'000'000), 3e6 * 8 / 0.9 / 1e6, 1e-9);

  PhaseSampler f(10'000'000);
  EXPECT_DOUBLE_EQ(f.onTick(5'025'400, 1).fraction, 0.5025);
  EXPECT_DOUBLE_EQ(f.onTick(10'300'000, 2).fraction, 1.0);

  // No tick reached the warm-up span: everything over the whole time.
  PhaseSampler stopped(10'000'000);
  stopped.onTick(150'000, 1000);
  EXPECT_FALSE(stopped.hasWarmMark());
  EXPECT_DOUBLE_EQ(stopped.finalMbps(500'000, 1'000'000), 16.0);
  EXPECT_EQ(stopped.finalMbps(0, 1'000'000), 0);

  // Bytes came during the warm-up, then none: the phase measured something, never 0 Mbps.
  PhaseSampler stalled(2'000'000);
  stalled.onTick(150'000, 500'000);
  stalled.onTick(1'500'000, 1'000'000);
  ASSERT_TRUE(stalled.hasWarmMark());
  EXPECT_DOUBLE_EQ(stalled.finalMbps(2'000'000, 1'000'000), 4.0);
  // The warm mark's tick came at the very end.
  PhaseSampler late(2'000'000);
  late.onTick(2'000'000, 1'000'000);
  EXPECT_DOUBLE_EQ(late.finalMbps(2'000'000, 1'000'000), 4.0);
}

TEST(ServerDetails, FirstValueOfEachFieldWins) {
  auto engine = SpeedTestEngine::create(1s);
  engine->readServerInfo({std::nullopt, std::nullopt, std::nullopt});
  EXPECT_FALSE(engine->colo());
  engine->readServerInfo({std::nullopt, QStringLiteral("198.51.100.1"), QStringLiteral("abcdef")});  // no "-"
  EXPECT_FALSE(engine->colo());
  EXPECT_FALSE(engine->city());  // still open for a later response
  engine->readServerInfo({QStringLiteral("Frankfurt"), QStringLiteral("198.51.100.2"), QStringLiteral("12-ab-fra")});
  engine->readServerInfo({QStringLiteral("London"), QStringLiteral("198.51.100.3"), QStringLiteral("34-LHR")});
  EXPECT_EQ(engine->colo(), QStringLiteral("FRA"));
  EXPECT_EQ(engine->city(), QStringLiteral("Frankfurt"));
  EXPECT_EQ(engine->ip(), QStringLiteral("198.51.100.1"));

  const ServerInfo info = SpeedTestEngine::serverInfoFrom(
      {{"CF-Ray", "1-LHR"}, {"cf-meta-city", "London"}, {"x", "y"}, {"cf-meta-ip", "a"}, {"cf-meta-ip", "b"}});
  EXPECT_EQ(info.ray, QStringLiteral("1-LHR"));
  EXPECT_EQ(info.city, QStringLiteral("London"));
  EXPECT_FALSE(info.ip);  // two values: no single value
}

// ---------------------------------------------------------------------------------------------
// Latency phase

TEST(LatencyPhase, RealConnectsGiveSixteenSamplesAndServerDetails) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  auto engine = SpeedTestEngine::create(1s, localOptions(server));
  std::vector<std::pair<double, double>> progress;
  const LatencyResult r = run(engine->measureLatency([&](double f, double ms) { progress.emplace_back(f, ms); }));
  ASSERT_EQ(progress.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(progress[i].first, (i + 1) / 16.0);
    EXPECT_GT(progress[i].second, 0);
    EXPECT_LT(progress[i].second, 100);
  }
  EXPECT_GT(r.ping, 0);
  EXPECT_LT(r.ping, 50);
  EXPECT_GE(r.jitter, 0);
  EXPECT_EQ(engine->colo(), QStringLiteral("LHR"));
  EXPECT_EQ(engine->city(), QStringLiteral("London"));
  EXPECT_EQ(engine->ip(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(engine->bytesUsed(), 600 + 17 * 240);
  EXPECT_EQ(engine->openClients(), 0);
}

TEST(LatencyPhase, ToleratedAndFatalConnectFailures) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  struct Case {
    const char* name;
    std::set<int> failing;
    int samples;   // -1: the phase fails
    int connects;  // attempts made
  };
  const Case cases[] = {
      {"no failure", {}, 16, 17},
      {"three lost among the samples", {3, 8, 16}, 13, 17},
      {"a failed warm-up attempt counts too", {0, 1, 2}, 14, 17},
      {"the fourth failure ends the phase", {2, 4, 6, 9}, -1, 10},
      {"four in a row at the start", {0, 1, 2, 3}, -1, 4},
      {"fourth failure at the last attempt", {1, 2, 3, 16}, -1, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto attempts = std::make_shared<int>(0);
    SpeedTestEngineOptions o = localOptions(server);
    o.resolver = localResolver();
    o.connector = scriptedConnector(c.failing, attempts);
    auto engine = SpeedTestEngine::create(1s, o);
    int samples = 0;
    auto task = engine->measureLatency([&](double, double) { ++samples; });
    if (c.samples < 0) {
      try {
        run(std::move(task));
        ADD_FAILURE() << "the phase did not fail";
      } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Socket);
        EXPECT_EQ(e.message(), QStringLiteral("refused #%1").arg(*c.failing.rbegin()));
      }
    } else {
      const LatencyResult r = run(std::move(task));
      EXPECT_EQ(samples, c.samples);
      EXPECT_GT(r.ping, 10);
      const int completed = 17 - static_cast<int>(c.failing.size());
      EXPECT_EQ(engine->bytesUsed(), 600 + 240 * completed);
    }
    EXPECT_EQ(*attempts, c.connects);
  }
}

TEST(LatencyPhase, CancelAtEachStep) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // After the warm-up, before the lookup: ping and jitter 0, no lookup, no connect.
  {
    auto attempts = std::make_shared<int>(0);
    bool looked = false;
    std::shared_ptr<SpeedTestEngine> engine;
    SpeedTestEngineOptions o = localOptions(server);
    o.resolver = [&looked](QString h, std::chrono::milliseconds l) -> QCoro::Task<QList<QHostAddress>> {
      looked = true;
      return localResolver()(h, l);
    };
    o.connector = scriptedConnector({}, attempts);
    o.onStep = [&](const QString& step) {
      if (step == QLatin1String("warm-up")) engine->cancel();
    };
    engine = SpeedTestEngine::create(1s, o);
    const LatencyResult r = run(engine->measureLatency({}));
    EXPECT_EQ(r.ping, 0);
    EXPECT_EQ(r.jitter, 0);
    EXPECT_FALSE(looked);
    EXPECT_EQ(*attempts, 0);
    EXPECT_EQ(engine->bytesUsed(), 600);
  }
  // During the lookup: no connect is made and the phase has no samples.
  {
    auto attempts = std::make_shared<int>(0);
    std::shared_ptr<SpeedTestEngine> engine;
    SpeedTestEngineOptions o = localOptions(server);
    o.resolver = localResolver();
    o.connector = scriptedConnector({}, attempts);
    o.onStep = [&](const QString& step) {
      if (step == QLatin1String("lookup")) engine->cancel();
    };
    engine = SpeedTestEngine::create(1s, o);
    EXPECT_THROW(run(engine->measureLatency({})), NetError);
    EXPECT_EQ(*attempts, 0);
  }
  // During the warm-up request: the client is closed and the phase ends at once.
  {
    auto engine = SpeedTestEngine::create(1s, localOptions(server, QStringLiteral("/stall")));
    auto task = engine->measureLatency({});
    vlm::test::spinFor(100ms);
    EXPECT_EQ(engine->openClients(), 1);
    QElapsedTimer clock;
    clock.start();
    engine->cancel();
    EXPECT_EQ(engine->openClients(), 0);
    EXPECT_ANY_THROW(run(std::move(task), 2s));
    EXPECT_LT(clock.elapsed(), 1000);
  }
  // Between connects: the loop stops before its next attempt; a cancel before the first
  // sample leaves no samples at all.
  for (int cancelAt : {0, 5}) {
    SCOPED_TRACE(cancelAt);
    auto attempts = std::make_shared<int>(0);
    std::shared_ptr<SpeedTestEngine> engine;
    SpeedTestEngineOptions o = localOptions(server);
    o.resolver = localResolver();
    o.connector = scriptedConnector({}, attempts, [&](int n) {
      if (n == cancelAt) engine->cancel();
    });
    engine = SpeedTestEngine::create(1s, o);
    int samples = 0;
    auto task = engine->measureLatency([&](double, double) { ++samples; });
    if (cancelAt == 0) {
      try {
        run(std::move(task));
        ADD_FAILURE() << "expected No latency samples";
      } catch (const NetError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No latency samples"));
      }
    } else {
      run(std::move(task));
      EXPECT_EQ(samples, cancelAt - 1);
    }
    EXPECT_EQ(*attempts, cancelAt + 1);
  }
}

TEST(LatencyPhase, ConnectFailuresAfterACancelAreNotCounted) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  auto attempts = std::make_shared<int>(0);
  std::shared_ptr<SpeedTestEngine> engine;
  SpeedTestEngineOptions o = localOptions(server);
  o.resolver = localResolver();
  // Attempts 1-3 fail, then the fourth failure comes after a cancel: not fatal, loop left.
  o.connector = scriptedConnector({1, 2, 3, 4}, attempts, [&](int n) {
    if (n == 4) engine->cancel();
  });
  engine = SpeedTestEngine::create(1s, o);
  try {
    run(engine->measureLatency({}));
    ADD_FAILURE();
  } catch (const NetError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("No latency samples"));
  }
  EXPECT_EQ(*attempts, 5);
}

TEST(LatencyPhase, RealConnectToAClosedPortFailsFast) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  try {
    run(timeTcpConnect(QHostAddress::LocalHost, port, 3000ms, cancelled));
    ADD_FAILURE();
  } catch (const NetError& e) {
    EXPECT_EQ(e.kind(), NetError::Kind::Socket);
    EXPECT_TRUE(e.message().contains(QStringLiteral("refused"))) << e.message().toStdString();
  }
  // A timed connect to a listening port measures well under a millisecond on loopback.
  QTcpServer listening;
  ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
  const qint64 us = run(timeTcpConnect(QHostAddress::LocalHost, listening.serverPort(), 3000ms, cancelled));
  EXPECT_GT(us, 0);
  EXPECT_LT(us, 20000);
}

TEST(LatencyPhase, FailedLookupIsASocketError) {
  try {
    run(lookupHost(QStringLiteral("no-such-host.invalid"), 10s));
    ADD_FAILURE();
  } catch (const NetError& e) {
    EXPECT_TRUE(e.kind() == NetError::Kind::Socket || e.kind() == NetError::Kind::Timeout);
  }
  const auto addrs = run(lookupHost(QStringLiteral("127.0.0.1"), 10s));
  ASSERT_EQ(addrs.size(), 1);
  EXPECT_EQ(addrs[0], QHostAddress(QStringLiteral("127.0.0.1")));
}

// ---------------------------------------------------------------------------------------------
// Transfer phases

namespace {
SpeedTestEngineOptions transferOptions(const vlm::test::SpeedTestServer& server, const QString& prefix = {}) {
  SpeedTestEngineOptions o = localOptions(server, prefix);
  return o;
}
}  // namespace

TEST(TransferPhases, DownloadAndUploadMoveDataAndTheWorkerEndsWithCancel) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  const int threadsBefore = TransferWorker::liveThreads();
  // Longer than the 1.5 s warm-up span, which the final speed leaves out.
  auto engine = SpeedTestEngine::create(2500ms, transferOptions(server));
  // About 16 ticks at 150 ms. A starved worker thread (a loaded machine, the sanitizer build)
  // gets its missed timeouts as one and may deliver a single tick in a phase; the checks below
  // need a first and a last, so phases run until one delivered two, within a generous bound.
  std::vector<std::pair<double, double>> ticks;
  QElapsedTimer spent;
  spent.start();
  do {
    ticks.clear();
    const double down = run(engine->measureDownload([&](double mbps, double f) { ticks.emplace_back(mbps, f); }));
    EXPECT_GT(down, 50);  // loopback moves far more; this only rules out a broken meter
  } while (ticks.size() < 2 && spent.elapsed() < 60'000);
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_EQ(ticks.front().first, 0);
  EXPECT_GT(ticks.back().first, 0);
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i].second, ticks[i - 1].second);
  EXPECT_EQ(engine->colo(), QStringLiteral("LHR"));  // from the worker's responses
  EXPECT_EQ(TransferWorker::liveThreads(), threadsBefore + 1);
  const qint64 afterDown = engine->bytesUsed();
  EXPECT_GT(afterDown, 10'000'000);

  const double up = run(engine->measureUpload({}));
  EXPECT_GT(up, 50);
  EXPECT_GT(engine->bytesUsed(), afterDown + 10'000'000);

  // nginx read the upload bodies: the request lengths it logged add up to the uploaded bytes
  // (responses to requests cut at the phase's end are not logged, so the log holds less).
  // It writes a line once a request has ended, after its answer went out: wait for them.
  const auto loggedUpload = [&] {
    qint64 logged = 0;
    for (const QByteArray& line : server.accessLog().split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 6 && f[0] == "POST" && f[1] == "/__up" && f[3] == "200") logged += f[4].toLongLong();
    }
    return logged;
  };
  EXPECT_TRUE(spinUntil([&] { return loggedUpload() > 1'000'000; }, 20s)) << loggedUpload();

  engine->cancel();
  // The thread can finish before its queued "exited" reaches this thread: wait for both.
  EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s));
  EXPECT_TRUE(spinUntil([&] { return !engine->transfer()->workerAlive(); }, 5s));
  // A cancelled engine measures nothing more.
  EXPECT_EQ(run(engine->measureDownload({})), 0);
}

TEST(TransferPhases, CancelDuringAPhaseEndsItAtOnceWithZero) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  const int threadsBefore = TransferWorker::liveThreads();
  auto engine = SpeedTestEngine::create(10s, transferOptions(server));
  int ticks = 0;
  auto task = engine->measureDownload([&](double, double) { ++ticks; });
  ASSERT_TRUE(spinUntil([&] { return ticks >= 3; }, 10s));
  QElapsedTimer clock;
  clock.start();
  engine->cancel();
  EXPECT_EQ(run(std::move(task), 5s), 0);
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_GT(engine->bytesUsed(), 0);  // what moved before the cancel still counts
  EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s));
}

TEST(TransferPhases, CancelBeforeTheFirstPhaseStartsNoWorker) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  auto engine = SpeedTestEngine::create(1s, transferOptions(server));
  engine->cancel();
  EXPECT_EQ(run(engine->measureDownload({})), 0);
  EXPECT_EQ(engine->transfer(), nullptr);
}

TEST(TransferPhases, FaultyLocations) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  struct Case {
    const char* name;
    QString prefix;
    bool upload;
    std::optional<QString> error;  // the message start of the phase's failure, or none
    NetError::Kind kind = NetError::Kind::Http;
  };
  const Case cases[] = {
      {"every download answered 500", QStringLiteral("/e500"), false, QStringLiteral("HTTP 500")},
      {"every upload answered 403 though bytes were sent", QStringLiteral("/e403"), true, QStringLiteral("HTTP 403")},
      {"a stalled download moves no byte: the service was not reached", QStringLiteral("/stall"), false,
       QStringLiteral("No download data came from the test server"), NetError::Kind::Socket},
      {"bodies cut mid-way still count what arrived", QStringLiteral("/reset"), false, std::nullopt},
      {"short bodies still count what arrived", QStringLiteral("/short"), false, std::nullopt},
  };
  const int threadsBefore = TransferWorker::liveThreads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Long enough that a starved machine still sees a first body in the phase.
    auto engine = SpeedTestEngine::create(2s, transferOptions(server, c.prefix));
    QElapsedTimer clock;
    clock.start();
    auto task = c.upload ? engine->measureUpload({}) : engine->measureDownload({});
    try {
      const double mbps = run(std::move(task), 20s);
      EXPECT_FALSE(c.error) << "no failure, " << mbps << " Mbps";
      EXPECT_GE(mbps, 0);
    } catch (const NetError& e) {
      ASSERT_TRUE(c.error) << e.message().toStdString();
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_TRUE(e.message().startsWith(*c.error)) << e.message().toStdString();
    }
    // The phase ends at its time limit plus the worker's clean-up, not when a stalled request
    // gives up; the margin is for a loaded machine.
    EXPECT_LT(clock.elapsed(), 9000);
    engine->cancel();
  }
  EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s));
}

namespace {

// A plain-HTTP service of the test's own that answers every request with `reply`, then
// `drip` every 100 ms for as long as the connection lasts.
class RawService : public QObject {
 public:
  RawService(QByteArray reply, QByteArray drip) : reply_(std::move(reply)), drip_(std::move(drip)) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          s->readAll();
          if (s->property("answered").toBool()) return;
          s->setProperty("answered", true);
          s->write(reply_);
          if (drip_.isEmpty()) return;
          auto* timer = new QTimer(s);
          connect(timer, &QTimer::timeout, s, [this, s] { s->write(drip_); });
          timer->start(100);
        });
      }
    });
  }
  QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

 private:
  QTcpServer server_;
  QByteArray reply_, drip_;
};

}  // namespace

// Services that never deliver a body, and replies that are not HTTP: each phase fails, and
// with an error that the controller shows as an unreachable service.
TEST(TransferPhases, ServicesThatSendNoBodyOrNoHttpFailThePhase) {
  struct Case {
    const char* name;
    QByteArray reply, drip;
    bool upload;
    NetError::Kind kind;
    QString message;  // contained in the failure's text
  };
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n";
  const Case cases[] = {
      {"headers that never end", "HTTP/1.1 200 OK\r\n", "X-More: yes\r\n", false, NetError::Kind::Socket,
       "No download data"},
      {"an endless 100 Continue", "HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 100 Continue\r\n\r\n", false,
       NetError::Kind::Socket, "No download data"},
      {"a stall after the head", head, {}, false, NetError::Kind::Socket, "No download data"},
      {"a reply that is not HTTP", "hello there\r\n", {}, false, NetError::Kind::Http, "HTTP/0.9"},
      {"a header line of 1 MiB",
       "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(1 << 20, 'a') + "\r\n\r\n",
       {},
       false,
       NetError::Kind::Http,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawService service(c.reply, c.drip);
    SpeedTestEngineOptions o;
    o.base = service.base();
    auto engine = SpeedTestEngine::create(1500ms, o);
    QElapsedTimer clock;
    clock.start();
    try {
      const double mbps = run(c.upload ? engine->measureUpload({}) : engine->measureDownload({}), 10s);
      ADD_FAILURE() << "the phase yielded " << mbps << " Mbps";
    } catch (const NetError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
      EXPECT_EQ(SpeedTestController::messageFor(std::current_exception()), SpeedTestController::kUnreachableMessage);
    }
    EXPECT_LT(clock.elapsed(), 1500 + 2500) << "the phase bound holds";
    engine->cancel();
  }
}

// A body read under one limit that times out names that limit, not what was left of it.
TEST(WarmUpRequest, ABodyTimeOutNamesTheStepsLimit) {
  RawService service("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc", {});
  HttpClient client;
  HttpRequest request;
  request.url = service.base();
  auto reply = client.send(request);
  run(reply->head(5s));
  try {
    run(reply->discard(600ms), 5s);
    ADD_FAILURE() << "the body never ends, yet the read did";
  } catch (const NetError& e) {
    EXPECT_EQ(e.kind(), NetError::Kind::Timeout);
    EXPECT_TRUE(e.message().endsWith("timed out after 600 ms")) << e.message().toStdString();
  }
}

TEST(TransferPhases, ConnectionRefusedEverywhereFailsWithTheLastError) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  SpeedTestEngineOptions o;
  o.base = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
  auto engine = SpeedTestEngine::create(800ms, o);
  try {
    run(engine->measureDownload({}), 10s);
    ADD_FAILURE();
  } catch (const NetError& e) {
    EXPECT_EQ(e.kind(), NetError::Kind::Socket);
  }
  engine->cancel();
}

TEST(TransferHandleTest, StopTwiceSendsOneStopAndRunAfterStopYieldsEmptyTotals) {
  const int threadsBefore = TransferWorker::liveThreads();
  auto handle = run(TransferHandle::spawn({}, TransferConfig{}));
  EXPECT_TRUE(handle->workerAlive());
  handle->stop();
  handle->stop();
  EXPECT_EQ(handle->stopsSent(), 1);
  const TransferTotals t =
      run(handle->run(TransferStart{false, 1'000'000, 6, QUrl(QStringLiteral("https://127.0.0.1:1"))}, {}));
  EXPECT_EQ(t.bytes, 0);
  EXPECT_EQ(t.elapsedUs, 0);
  EXPECT_EQ(t.errors, 0);
  EXPECT_TRUE(spinUntil([&] { return !handle->workerAlive(); }, 5s));
  EXPECT_EQ(TransferWorker::liveThreads(), threadsBefore);
}

TEST(TransferHandleTest, RunAfterTheWorkerExitedFails) {
  auto handle = run(TransferHandle::spawn({}, TransferConfig{}));
  // The worker ends on its own when told to stop through the signal, without the handle's flag.
  Q_EMIT handle->stopRequested();
  ASSERT_TRUE(spinUntil([&] { return !handle->workerAlive(); }, 5s));
  try {
    run(handle->run(TransferStart{}, {}));
    ADD_FAILURE();
  } catch (const NetError& e) {
    EXPECT_EQ(e.kind(), NetError::Kind::State);
    EXPECT_EQ(e.message(), QStringLiteral("Speed test worker has exited"));
  }
}
