// A system without libcurl (the loader is pointed at a file that does not exist): every way
// into HTTP fails as a transfer error does, saying why, and the callers show their usual
// failure. Nothing may call into the table: its functions are null, so a call crashes here.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "core/app_log.h"
#include "core/curl_library.h"
#include "core/http_client.h"
#include "features/speedtest/speed_test_controller.h"
#include "features/speedtest/transfer_worker.h"
#include "features/update/update_checker.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;
using vlm::test::spinUntil;

namespace {

const QString kNoSuchFile = QStringLiteral("velmora-no-such-curl");
const QString kReason = QStringLiteral("libcurl could not be loaded");
// Nothing listens there; no request may get as far as trying.
const QUrl kBase(QStringLiteral("https://127.0.0.1:9"));
// Any PEM text: a client given one reads the system's bundle through curl.
const QByteArray kSomePem("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");

class WithoutCurl : public ::testing::Test {
 protected:
  void SetUp() override {
    CurlLibrary::setCandidates({{kNoSuchFile}});  // only the first test's call counts
    ASSERT_FALSE(CurlLibrary::instance().isLoaded()) << "libcurl was loaded before the test chose the files";
  }
};

// The NetError that `f` throws, checked to be the missing library's.
void expectMissingLibrary(const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const NetError& e) {
    EXPECT_EQ(e.kind(), NetError::Kind::Other) << NetError::kindName(e.kind());
    EXPECT_TRUE(e.message().contains(kReason)) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(kNoSuchFile)) << "the file tried is not named: " << e.message().toStdString();
  }
}

}  // namespace

TEST_F(WithoutCurl, TheLoaderSaysWhyAndSetsNoFunction) {
  const CurlLibrary& lib = CurlLibrary::instance();
  EXPECT_TRUE(lib.error().startsWith(kReason)) << lib.error().toStdString();
  EXPECT_TRUE(lib.error().contains(kNoSuchFile)) << lib.error().toStdString();
  const CurlFunctions& f = lib.functions();
  EXPECT_TRUE(!f.global_init && !f.version_info && !f.easy_init && !f.easy_cleanup && !f.easy_setopt &&
              !f.easy_getinfo && !f.easy_strerror && !f.easy_pause && !f.easy_header && !f.easy_nextheader &&
              !f.multi_init && !f.multi_cleanup && !f.multi_setopt && !f.multi_add_handle && !f.multi_remove_handle &&
              !f.multi_socket_action && !f.multi_info_read && !f.slist_append && !f.slist_free_all);
  // A code made up by a caller still gets words.
  const NetError e = NetError::fromCurl(CURLE_COULDNT_CONNECT, "");
  EXPECT_EQ(e.message(), QStringLiteral("curl error 7"));
  EXPECT_EQ(e.kind(), NetError::Kind::Socket);
}

TEST_F(WithoutCurl, EveryRequestFailsWithTheReasonAndTheClientStaysUsable) {
  QTemporaryDir dir;
  const QString saveTo = dir.filePath(QStringLiteral("out"));
  for (const QByteArray& pem : {QByteArray(), kSomePem}) {
    SCOPED_TRACE(pem.isEmpty() ? "system certificates" : "extra certificate");
    HttpOptions o;
    o.extraCaPem = pem;
    HttpClient client(o);
    const QUrl url = kBase.resolved(QUrl(QStringLiteral("/x")));
    HttpRequest request;
    request.url = url;
    struct Way {
      const char* name;
      std::function<void()> call;
    };
    const Way ways[] = {
        {"get", [&] { run(client.get(url)); }},
        {"post", [&] { run(client.post(url, "body")); }},
        {"download", [&] { run(client.download(url, saveTo)); }},
        {"opened", [&] { run(client.send(request)->opened()); }},
        {"head", [&] { run(client.send(request)->head()); }},
        {"readAll", [&] { run(client.send(request)->readAll()); }},
    };
    for (const Way& w : ways) {
      SCOPED_TRACE(w.name);
      expectMissingLibrary(w.call);
      EXPECT_EQ(client.openRequests(), 0);
    }
    client.close();
    SCOPED_TRACE("after close");
    expectMissingLibrary([&] { run(client.get(url)); });
  }
}

TEST_F(WithoutCurl, ASpeedTestPhaseEndsWithTheReason) {
  const int threadsBefore = TransferWorker::liveThreads();
  {
    auto handle = run(TransferHandle::spawn({}, TransferConfig{}));
    for (bool upload : {false, true}) {
      SCOPED_TRACE(upload ? "upload" : "download");
      const TransferTotals t = run(handle->run(TransferStart{upload, 1'000'000, 2, kBase}, {}));
      EXPECT_EQ(t.errors, 1);
      EXPECT_EQ(t.bytes, 0);
      ASSERT_TRUE(t.error.has_value());
      expectMissingLibrary([&] { throw t.error->toNetError(); });
    }
    handle->stop();
  }
  EXPECT_TRUE(spinUntil([&] { return TransferWorker::liveThreads() == threadsBefore; }, 5s))
      << "the worker thread was left running";
}

TEST_F(WithoutCurl, TheSpeedTestShowsItsFailure) {
  SpeedTestEngineOptions o;
  o.base = kBase;
  SpeedTestController controller(
      nullptr, []() -> QCoro::Task<QString> { co_return QStringLiteral("wifi"); }, o);
  run(controller.start(6), 15s);
  EXPECT_EQ(controller.phase(), TestPhase::Failed);
  EXPECT_EQ(controller.error(), SpeedTestController::kGenericMessage);
  bool logged = false;
  for (const QString& line : AppLog::instance().lines()) logged = logged || line.contains(kReason);
  EXPECT_TRUE(logged) << "the reason is not in the log";
}

TEST_F(WithoutCurl, TheUpdateCheckFailsWithTheReason) {
  ReleaseFetchOptions o;
  o.siteUrl = kBase.toString();
  expectMissingLibrary([&] { run(fetchFromWebsite(QStringLiteral("x64"), o)); });
}
