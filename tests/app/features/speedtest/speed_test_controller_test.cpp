// SpeedTestController against the local nginx: a full run saved to the history, the user
// messages of the fault runs within their time limits, offline, and cancels at every stage.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/app_log.h"
#include "data/json_history_store.h"
#include "features/history/history_controller.h"
#include "features/speedtest/speed_test_controller.h"
#include "features/speedtest/transfer_worker.h"
#include "widgets/toast.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;
using vlm::test::spinUntil;

namespace {

// Calls `f` on every piece of news from the controller (any of its notify signals).
template <class F>
void onAnyChange(vlm::app::SpeedTestController* c, F f) {
  QObject::connect(c, &vlm::app::SpeedTestController::phaseChanged, f);
  QObject::connect(c, &vlm::app::SpeedTestController::progressChanged, f);
  QObject::connect(c, &vlm::app::SpeedTestController::resultsChanged, f);
}

SpeedTestController::NetworkKindQuery answer(QString kind) {
  return [kind]() -> QCoro::Task<QString> { co_return kind; };
}

bool logHas(const QString& fragment) {
  for (const QString& line : AppLog::instance().lines()) {
    if (line.contains(fragment)) return true;
  }
  return false;
}

// The log's last lines, for the message of a failed run.
std::string logTail(int n = 12) {
  const QStringList lines = AppLog::instance().lines();
  return lines.mid(std::max<qsizetype>(0, lines.size() - n)).join(QLatin1Char('\n')).toStdString();
}

int logCount(const QString& fragment) {
  int n = 0;
  for (const QString& line : AppLog::instance().lines()) n += line.contains(fragment) ? 1 : 0;
  return n;
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    history = std::make_unique<HistoryController>(
        run(JsonHistoryStore::open(tmp.path() + QStringLiteral("/speed_tests.json"))));
    ASSERT_TRUE(spinUntil([&] { return history->loaded(); }));
    threadsBefore = TransferWorker::liveThreads();
  }
  void TearDown() override {
    EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s))
        << "a transfer worker thread was left running";
  }

  // A controller whose engines run `length` per direction against `base`.
  std::unique_ptr<SpeedTestController> make(
      const vlm::test::SpeedTestServer& server, QString prefix = {}, std::chrono::milliseconds length = 2200ms,
      SpeedTestController::NetworkKindQuery kind = answer(QStringLiteral("wifi"))) {
    SpeedTestEngineOptions o;
    o.base = server.base(prefix);
    o.extraCaPem = server.caPem;
    o.samplePause = 5ms;
    auto c = std::make_unique<SpeedTestController>(history.get(), std::move(kind), o);
    c->setEngineFactory([o, length](std::chrono::milliseconds) { return SpeedTestEngine::create(length, o); });
    return c;
  }

  QTemporaryDir tmp;
  std::unique_ptr<HistoryController> history;
  int threadsBefore = 0;
};

}  // namespace

TEST_F(ControllerTest, EachSignalFiresOnlyForItsOwnNewsAndTheResultIsDatedByTheClock) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  auto c = make(server, {}, 1500ms);
  const QDateTime at(QDate(2026, 3, 7), QTime(9, 30, 0));
  c->setClock([at] { return at; });
  std::vector<TestPhase> phaseNews;
  int progressNews = 0;
  int resultNews = 0;
  int resultNewsWhileTransferring = 0;
  QObject::connect(c.get(), &SpeedTestController::phaseChanged, [&] { phaseNews.push_back(c->phase()); });
  QObject::connect(c.get(), &SpeedTestController::progressChanged, [&] { ++progressNews; });
  QObject::connect(c.get(), &SpeedTestController::resultsChanged, [&] {
    ++resultNews;
    // A transfer tick moves the live figures only; results change where a phase ends (the
    // next one then starts at no progress).
    const bool transferring = c->phase() == TestPhase::Download || c->phase() == TestPhase::Upload;
    if (transferring && c->progress() > 0) ++resultNewsWhileTransferring;
  });
  run(c->start(2));
  ASSERT_EQ(c->phase(), TestPhase::Done) << c->error().value_or(QString()).toStdString() << "\n" << logTail();
  // The lookup (busy), then one per phase.
  EXPECT_EQ(phaseNews, (std::vector<TestPhase>{TestPhase::Idle, TestPhase::Latency, TestPhase::Download,
                                               TestPhase::Upload, TestPhase::Done}));
  EXPECT_GT(progressNews, int(phaseNews.size())) << "every transfer tick";
  EXPECT_GT(resultNews, 0);
  EXPECT_EQ(resultNewsWhileTransferring, 0);
  ASSERT_TRUE(c->lastResult());
  EXPECT_EQ(c->lastResult()->at(), at);
}

TEST_F(ControllerTest, AFullRunMeasuresSavesAndListsNewestFirst) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  auto c = make(server);
  std::vector<TestPhase> phases;
  std::vector<double> overall;
  int earlyUploadTicks = 0;
  int laterUploadTicks = 0;
  onAnyChange(c.get(), [&] {
    if (phases.empty() || phases.back() != c->phase()) phases.push_back(c->phase());
    overall.push_back(c->overall());
    if (c->phase() == TestPhase::Upload && c->progress() > 0) {
      if (c->progress() < 0.08) {
        // The first 8 % of the upload: no live value yet (the first tick of a 2.2 s phase).
        ++earlyUploadTicks;
        EXPECT_EQ(c->current(), 0);
        EXPECT_TRUE(c->upSamples().isEmpty());
      } else {
        ++laterUploadTicks;
      }
    }
  });

  run(c->start(2));
  EXPECT_EQ(c->phase(), TestPhase::Done) << c->error().value_or(QString()).toStdString();
  EXPECT_EQ(phases, (std::vector<TestPhase>{TestPhase::Idle, TestPhase::Latency, TestPhase::Download, TestPhase::Upload,
                                            TestPhase::Done}));
  for (size_t i = 1; i < overall.size(); ++i) EXPECT_GE(overall[i] + 1e-9, overall[i - 1]);
  EXPECT_FALSE(c->busy());
  ASSERT_TRUE(c->ping() && c->jitter() && c->download() && c->upload());
  EXPECT_GT(*c->ping(), 0);
  // Loopback moves gigabits, but a starved machine far less: only "measured something".
  EXPECT_GT(*c->download(), 1);
  EXPECT_GT(*c->upload(), 1);
  EXPECT_EQ(c->current(), 0);
  EXPECT_FALSE(c->downSamples().isEmpty());
  // Ticks come every 150 ms, so normally one lands in the first 8 % of a 2.2 s phase; a
  // loaded machine can deliver it later, which the checks above must then not miss.
  EXPECT_LE(earlyUploadTicks, 1);
  EXPECT_EQ(c->upSamples().size(), laterUploadTicks);
  EXPECT_EQ(c->serverColo(), QStringLiteral("LHR"));
  EXPECT_EQ(c->engine(), nullptr);

  ASSERT_TRUE(c->lastResult());
  const SpeedTestResult r = *c->lastResult();
  EXPECT_EQ(r.id(), 1);
  EXPECT_EQ(r.server(), QStringLiteral("London"));
  EXPECT_EQ(r.ip(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(r.net(), QStringLiteral("wifi"));
  EXPECT_DOUBLE_EQ(r.download(), *c->download());
  // Warm-up, 17 connects, and both phases' bytes (at least a megabyte, even on a starved machine).
  EXPECT_GT(r.dataUsed(), 600 + 17 * 240 + 1'000'000);
  EXPECT_TRUE(logHas(QStringLiteral("Speed test start: wifi, 2s per direction")));
  EXPECT_TRUE(logHas(QStringLiteral(" Mbps, server LHR")));

  run(c->start(2));
  EXPECT_EQ(c->phase(), TestPhase::Done) << c->error().value_or(QString()).toStdString();
  ASSERT_EQ(history->items().size(), 2);
  EXPECT_EQ(history->items()[0].id(), 2);
  EXPECT_EQ(history->items()[1].id(), 1);
  // The file holds them too.
  auto reread = run(JsonHistoryStore::open(tmp.path() + QStringLiteral("/speed_tests.json")));
  EXPECT_EQ(run(reread->all()).size(), 2);
}

TEST_F(ControllerTest, FaultRunsEndWithTheUserMessageInTime) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  struct Case {
    const char* name;
    QString prefix;
    qint64 limitMs;
    bool latencyDone;
  };
  const Case cases[] = {
      // The warm-up's response head never comes: its 10 s limit ends the run.
      {"stalled", QStringLiteral("/stall"), 13000, false},
      {"connection cut mid-body", QStringLiteral("/reset"), 4000, false},
      {"short body", QStringLiteral("/short"), 4000, false},
      // The warm-up takes any status; every download then gets 500.
      {"status 500", QStringLiteral("/e500"), 8000, true},
  };
  for (const Case& f : cases) {
    SCOPED_TRACE(f.name);
    auto c = make(server, f.prefix);
    const int failedLines = logCount(QStringLiteral("Speed test failed"));
    QElapsedTimer clock;
    clock.start();
    run(c->start(2), 20s);
    EXPECT_LT(clock.elapsed(), f.limitMs);
    EXPECT_EQ(c->phase(), TestPhase::Failed);
    EXPECT_EQ(c->error(), SpeedTestController::kUnreachableMessage);
    EXPECT_EQ(c->current(), 0);
    EXPECT_EQ(c->ping().has_value(), f.latencyDone);
    EXPECT_FALSE(c->busy());
    EXPECT_EQ(c->engine(), nullptr);
    EXPECT_EQ(logCount(QStringLiteral("Speed test failed")), failedLines + 1);
    EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s));
  }
  EXPECT_TRUE(history->items().isEmpty());
}

TEST_F(ControllerTest, UnreachablePortAndOffline) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  SpeedTestEngineOptions o;
  o.base = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
  SpeedTestController refused(history.get(), answer(QStringLiteral("ethernet")), o);
  run(refused.start(6), 15s);
  EXPECT_EQ(refused.phase(), TestPhase::Failed);
  EXPECT_EQ(refused.error(), SpeedTestController::kUnreachableMessage);
  EXPECT_EQ(refused.network(), QStringLiteral("ethernet"));

  SpeedTestController offline(history.get(), answer(QStringLiteral("none")), o);
  run(offline.start(6));
  EXPECT_EQ(offline.phase(), TestPhase::Failed);
  EXPECT_EQ(offline.error(), SpeedTestController::kOfflineMessage);
  EXPECT_EQ(offline.engine(), nullptr);
}

// A start request looks the network up once, for the mobile question and the run alike, and
// asks only with the warning on and a mobile link. Runs go to a closed port: they end failed
// at once, which shows that they ran.
TEST_F(ControllerTest, AStartRequestLooksUpOnceAndAsksOnlyWhereItApplies) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  SpeedTestEngineOptions o;
  o.base = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort()));
  probe.close();
  enum class Reply { None, Yes, No, Nobody };  // Nobody: no one listens for the question
  struct Case {
    bool warn;
    const char* kind;
    Reply reply;
    int questions;
    bool runs;
  } cases[] = {
      {false, "mobile", Reply::None, 0, true},   {true, "wifi", Reply::None, 0, true},
      {true, "mobile", Reply::Yes, 1, true},     {true, "mobile", Reply::No, 1, false},
      {true, "mobile", Reply::Nobody, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.warn ? " warned" : "") + " reply " + std::to_string(int(c.reply)));
    int lookups = 0;
    const QString kind = QString::fromLatin1(c.kind);
    SpeedTestController controller(
        history.get(),
        [&lookups, kind]() -> QCoro::Task<QString> {
          ++lookups;
          co_return QString(kind);  // g++ 12 moves from a named capture in co_return
        },
        o);
    int questions = 0;
    if (c.reply != Reply::Nobody) {
      QObject::connect(&controller, &SpeedTestController::mobileQuestion, [&] {
        ++questions;
        EXPECT_TRUE(controller.deciding()) << "deciding until the answer";
        controller.requestStart(6, c.warn);  // a second press while asking: nothing
        controller.answerMobileQuestion(c.reply == Reply::Yes);
      });
    }
    controller.requestStart(6, c.warn);
    ASSERT_TRUE(spinUntil([&] { return !controller.deciding() && !controller.busy(); }, 15s));
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(controller.phase(), c.runs ? TestPhase::Failed : TestPhase::Idle);
    if (c.runs) {
      EXPECT_EQ(controller.network(), kind);
    }
  }
}

TEST_F(ControllerTest, CancelDuringTheLookupStartsNothing) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  Deferred<QString> lookup;
  int asked = 0;
  auto c = make(server, {}, 2200ms, [&]() -> QCoro::Task<QString> {
    ++asked;
    Deferred<QString> d = lookup;
    co_return co_await d;
  });
  auto first = c->start(2);
  EXPECT_TRUE(c->busy());
  EXPECT_EQ(c->phase(), TestPhase::Idle);
  auto second = c->start(2);  // ignored while the lookup is pending
  run(std::move(second));
  EXPECT_EQ(asked, 1);
  c->cancel();
  EXPECT_EQ(c->phase(), TestPhase::Idle);
  lookup.resolve(QStringLiteral("wifi"));
  run(std::move(first));
  EXPECT_EQ(c->phase(), TestPhase::Idle);
  EXPECT_EQ(c->engine(), nullptr);
  EXPECT_FALSE(c->busy());
}

TEST_F(ControllerTest, AFailedLookupReachesTheCaller) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  auto c = make(server, {}, 2200ms, []() -> QCoro::Task<QString> {
    throw std::runtime_error("meter gone");
    co_return QString();
  });
  EXPECT_THROW(run(c->start(2)), std::runtime_error);
  EXPECT_FALSE(c->busy());
  EXPECT_EQ(c->phase(), TestPhase::Idle);
}

TEST_F(ControllerTest, CancelInEachPhaseGoesIdleAndIgnoresWhatArrivesLater) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  for (TestPhase at : {TestPhase::Latency, TestPhase::Download, TestPhase::Upload}) {
    SCOPED_TRACE(static_cast<int>(at));
    auto c = make(server, {}, 3000ms);
    const int doneLines = logCount(QStringLiteral("Speed test done"));
    auto task = c->start(3);
    ASSERT_TRUE(spinUntil([&] { return c->phase() == at && c->progress() > 0; }, 20s));
    const auto keptPing = c->ping();
    c->cancel();
    EXPECT_EQ(c->phase(), TestPhase::Idle);
    EXPECT_EQ(c->current(), 0);
    EXPECT_FALSE(c->busy());
    int changes = 0;
    onAnyChange(c.get(), [&] { ++changes; });
    run(std::move(task), 10s);
    EXPECT_EQ(changes, 0);  // a stale run changes nothing the page shows
    EXPECT_EQ(c->phase(), TestPhase::Idle);
    EXPECT_EQ(c->ping(), keptPing);
    EXPECT_FALSE(c->lastResult());
    EXPECT_EQ(logCount(QStringLiteral("Speed test done")), doneLines);
    EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s));
  }
  EXPECT_TRUE(history->items().isEmpty());

  // A new run may start as soon as the cancel has set the page idle.
  auto c = make(server);
  auto task = c->start(2);
  ASSERT_TRUE(spinUntil([&] { return c->phase() == TestPhase::Download; }, 20s));
  c->cancel();
  run(c->start(2), 30s);
  run(std::move(task), 5s);
  EXPECT_EQ(c->phase(), TestPhase::Done) << logTail();
  EXPECT_EQ(history->items().size(), 1);
}

TEST_F(ControllerTest, AFailedRunKeepsWhatWasMeasured) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Downloads work, every upload is refused with 403.
  auto c = make(server, QStringLiteral("/e403"));
  run(c->start(2), 30s);
  EXPECT_EQ(c->phase(), TestPhase::Failed);
  EXPECT_EQ(c->error(), SpeedTestController::kUnreachableMessage);
  EXPECT_TRUE(c->ping().has_value());
  EXPECT_TRUE(c->download().has_value());
  EXPECT_FALSE(c->upload().has_value());
  EXPECT_EQ(c->current(), 0);
  EXPECT_TRUE(logHas(QStringLiteral("HTTP 403")));
}

// A result measured while the disk is full is a finished test: it is shown and listed, and
// the user reads that it is not saved yet; the history writes it once there is room.
TEST_F(ControllerTest, AResultThatCannotBeSavedYetStillEndsTheRunAsDone) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  const QString blocker = tmp.path() + QStringLiteral("/blocked");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  auto store = run(JsonHistoryStore::open(blocker + QStringLiteral("/speed_tests.json")));
  store->setRetryInterval(50ms);
  history = std::make_unique<HistoryController>(store);
  ASSERT_TRUE(spinUntil([&] { return history->loaded(); }));
  Toasts::instance().hide();
  auto c = make(server, {}, 1500ms);
  run(c->start(2));
  EXPECT_EQ(c->phase(), TestPhase::Done) << c->error().value_or(QString()).toStdString() << "\n" << logTail();
  EXPECT_FALSE(c->error().has_value());
  ASSERT_TRUE(c->lastResult());
  EXPECT_EQ(c->lastResult()->id(), 1);
  EXPECT_EQ(history->items().size(), 1);
  EXPECT_TRUE(Toasts::instance().showing());
  EXPECT_TRUE(Toasts::instance().text().contains(QStringLiteral("save the result yet")));

  QFile::remove(blocker);
  EXPECT_TRUE(spinUntil([&] { return !store->unsaved(); }, 10s)) << "the result never reached the file";
}

// A cancel during a lookup that then fails must not swallow the next start.
TEST_F(ControllerTest, AStartAfterACancelledFailedLookupRuns) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  Deferred<QString> lookup;
  int asked = 0;
  auto c = make(server, {}, 2200ms, [&]() -> QCoro::Task<QString> {
    if (++asked > 1) co_return QStringLiteral("none");  // answers at once from then on
    Deferred<QString> d = lookup;
    co_return co_await d;
  });
  auto first = c->start(2);
  c->cancel();
  lookup.fail(std::runtime_error("meter gone"));
  EXPECT_THROW(run(std::move(first)), std::runtime_error);
  run(c->start(2));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(c->phase(), TestPhase::Failed) << "the second start ran (to the offline message)";
  EXPECT_EQ(c->error(), SpeedTestController::kOfflineMessage);
}

TEST(ControllerMath, CurlFailuresOfAReplyThatIsNotHttpAreUnreachable) {
  // CURLE_UNSUPPORTED_PROTOCOL and CURLE_OUT_OF_MEMORY, as curl reports them for such replies.
  const NetError notHttp = NetError::fromCurl(1, "Received HTTP/0.9 when not allowed");
  const NetError hugeHeader = NetError::fromCurl(27, "");
  for (const NetError& e : {notHttp, hugeHeader}) {
    EXPECT_EQ(e.kind(), NetError::Kind::Http) << e.message().toStdString();
    EXPECT_EQ(SpeedTestController::messageFor(std::make_exception_ptr(e)), SpeedTestController::kUnreachableMessage);
  }
}

TEST(ControllerMath, OverallProgressAndMessages) {
  EXPECT_EQ(SpeedTestController::messageFor(std::make_exception_ptr(NetError(NetError::Kind::Tls, "x"))),
            SpeedTestController::kUnreachableMessage);
  EXPECT_EQ(SpeedTestController::messageFor(std::make_exception_ptr(NetError(NetError::Kind::Timeout, "x"))),
            SpeedTestController::kUnreachableMessage);
  EXPECT_EQ(SpeedTestController::messageFor(std::make_exception_ptr(NetError(NetError::Kind::Http, "HTTP 500"))),
            SpeedTestController::kUnreachableMessage);
  EXPECT_EQ(SpeedTestController::messageFor(
                std::make_exception_ptr(NetError(NetError::Kind::State, "Speed test worker exited"))),
            SpeedTestController::kGenericMessage);
  EXPECT_EQ(SpeedTestController::messageFor(std::make_exception_ptr(std::runtime_error("disk full"))),
            SpeedTestController::kGenericMessage);
}
