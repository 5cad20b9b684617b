// The process's first request opens libcurl on a pool thread: the interface thread must not
// stop for it (8-25 ms; a due update check starts while the window draws its first frame, a
// speed test when the user presses its button). Each case needs a process in which libcurl was
// never opened: the build runs every case in a process of its own.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <functional>

#include "core/curl_library.h"
#include "core/http_client.h"
#include "coro_test.h"
#include "features/speedtest/speed_test_engine.h"
#include "features/update/update_checker.h"

using namespace vlm::app;
using namespace std::chrono_literals;

namespace {

// Nothing listens on port 9: each request ends with a connection error once it runs.
const QString kNobody = QStringLiteral("http://127.0.0.1:9");

// Starts `firstRequest` while the only pool thread is held, so that a load handed to the pool
// cannot have begun when it returns; a load on this thread would have. Then lets it end.
void expectTheLoadLeftToThePool(const std::function<QCoro::Task<>()>& firstRequest) {
  if (CurlLibrary::loadStarted()) GTEST_SKIP() << "libcurl is already open in this process";
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QSemaphore hold;
  QThreadPool::globalInstance()->start([&hold] { hold.acquire(); });

  QCoro::Task<> request = firstRequest();
  EXPECT_FALSE(CurlLibrary::loadStarted()) << "the request opened libcurl on the interface thread";

  hold.release();
  EXPECT_ANY_THROW(vlm::testing::run(std::move(request)));
  EXPECT_TRUE(CurlLibrary::instance().isLoaded()) << CurlLibrary::instance().error().toStdString();
}

}  // namespace

TEST(CurlOffThread, Get) {
  expectTheLoadLeftToThePool([]() -> QCoro::Task<> {
    HttpClient client;
    QCoro::Task<HttpResponse> get = client.get(QUrl(kNobody + QStringLiteral("/")), {}, 5s);
    co_await get;
  });
}

TEST(CurlOffThread, UpdateCheck) {
  expectTheLoadLeftToThePool([]() -> QCoro::Task<> {
    ReleaseFetchOptions options;
    options.siteUrl = kNobody;
    QCoro::Task<std::optional<ReleaseInfo>> fetch = fetchFromWebsite(QStringLiteral("x64"), options);
    co_await fetch;
  });
}

TEST(CurlOffThread, SpeedTestWarmUp) {
  expectTheLoadLeftToThePool([]() -> QCoro::Task<> {
    SpeedTestEngineOptions options;
    options.base = QUrl(kNobody);
    auto engine = SpeedTestEngine::create(1s, options);
    QCoro::Task<LatencyResult> latency = engine->measureLatency({});
    co_await latency;
  });
}
