#pragma once
// Helpers for the speed test and history tests: the local nginx that plays the speed-test
// service (started by the CTest fixture "speedtest_nginx"), and running a task to its end
// with a deadline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vlm::test {

struct SpeedTestServer {
  QString dir;
  int port = 0;
  QByteArray caPem;

  // The nginx of the fixture, or nothing when it is not running (the test then skips).
  static std::optional<SpeedTestServer> find() {
    const QString dir = qEnvironmentVariable("VLM_SPEEDTEST_NGINX");
    if (dir.isEmpty()) return std::nullopt;
    QFile portFile(dir + QStringLiteral("/port"));
    QFile ca(dir + QStringLiteral("/ca.pem"));
    if (!portFile.open(QIODevice::ReadOnly) || !ca.open(QIODevice::ReadOnly)) return std::nullopt;
    SpeedTestServer s;
    s.dir = dir;
    s.port = portFile.readAll().trimmed().toInt();
    s.caPem = ca.readAll();
    if (s.port <= 0) return std::nullopt;
    return s;
  }

  // "https://127.0.0.1:<port>" followed by `prefix` (a fault location such as "/stall").
  QUrl base(const QString& prefix = {}) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(prefix));
  }
  QUrl url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
  }
  QByteArray accessLog() const {
    QFile f(dir + QStringLiteral("/logs/access.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

#define VLM_REQUIRE_SPEEDTEST_SERVER(var)                                            \
  auto var##_opt = ::vlm::test::SpeedTestServer::find();                             \
  if (!var##_opt)                                                                    \
    GTEST_SKIP() << "the local nginx of the speedtest_nginx fixture is not running " \
                    "(run through ctest, or set VLM_SPEEDTEST_NGINX)";               \
  const ::vlm::test::SpeedTestServer& var = *var##_opt

namespace detail {
template <typename T>
struct TaskOutcome {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out) {
  try {
    out->value.emplace(co_await task);
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::shared_ptr<TaskOutcome<bool>> out) {
  try {
    co_await task;
    out->value = true;
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}

// Runs a nested event loop (deferred deletions included) until `ready()` or the limit.
template <typename F>
bool loopUntil(F ready, std::chrono::milliseconds limit) {
  if (ready()) return true;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (ready() || clock.elapsed() >= limit.count()) loop.quit();
  });
  poll.start(5);
  loop.exec();
  return ready();
}

template <typename Out>
void spin(const std::shared_ptr<Out>& out, std::chrono::milliseconds limit) {
  if (!loopUntil([&] { return out->done; }, limit)) throw std::runtime_error("task did not finish in time");
  if (out->error) std::rethrow_exception(out->error);
}
}  // namespace detail

// Runs the event loop until the task ends; throws what the task threw, or a runtime_error
// when it has not ended within `limit`.
template <typename T>
T run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto out = std::make_shared<detail::TaskOutcome<T>>();
  detail::drive<T>(std::move(task), out);
  detail::spin(out, limit);
  return std::move(*out->value);
}

inline void run(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto out = std::make_shared<detail::TaskOutcome<bool>>();
  detail::driveVoid(std::move(task), out);
  detail::spin(out, limit);
}

// Runs the event loop until `ready()` or the limit; returns ready().
template <typename F>
bool spinUntil(F ready, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return detail::loopUntil(ready, limit);
}

inline void spinFor(std::chrono::milliseconds span) {
  QElapsedTimer clock;
  clock.start();
  detail::loopUntil([&] { return clock.elapsed() >= span.count(); }, span + std::chrono::seconds(1));
}

}  // namespace vlm::test
