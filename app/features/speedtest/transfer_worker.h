#pragma once
// The speed test's transfer phases run in a thread of their own: TransferWorker lives there
// with a curl multi handle (one easy handle per stream); TransferHandle is its main-side end.
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "core/http_client.h"
#include "features/speedtest/transfer_messages.h"

namespace vlm::app {

// Timing of the worker. The defaults are the product's; tests may shorten the pauses.
struct TransferTuning {
  int tickMs = 150;
  int retryMs = 250;
  qint64 firstUploadBytes = 512 * 1024;
  qint64 maxUploadBytes = 64 * 1024 * 1024;
  qint64 fastRequestUs = 900'000;
  qint64 downloadBytes = 50'000'000;
  // false: uploads are counted as on a system without acknowledged-byte counters (tests).
  bool ackCounters = true;
};

struct TransferConfig {
  HttpOptions http;
  TransferTuning tuning;
};

// Lives in the worker thread. Only its slots are called from outside (through queued
// connections) and only its signals leave it.
class TransferWorker : public QObject {
  Q_OBJECT
 public:
  explicit TransferWorker(TransferConfig config);
  ~TransferWorker() override;

  // Worker threads alive in this process; lets tests check that none is left behind.
  static int liveThreads();

 public Q_SLOTS:
  void begin();  // first call inside the thread: reports readiness
  void onStart(vlm::app::TransferStart start);
  void onStop();

 Q_SIGNALS:
  void ready();
  void tick(vlm::app::TransferTick tick);
  void serverInfo(vlm::app::ServerInfo info);
  void totals(vlm::app::TransferTotals totals);
  void errorReport(QString error, QString stack);
  void exited();

 private:
  struct Stream;
  struct Phase;
  friend struct Stream;

  void startRequest(Stream* s);
  void requestDone(Stream* s, int curlCode);
  void failRequest(Stream* s, const TransferError& error);
  void endStream(Stream* s);
  bool phaseOver() const;
  qint64 elapsedUs() const;
  void endPhase();
  void finish();
  void report(const char* where);

  static size_t onHeader(char* data, size_t size, size_t n, void* p);
  static size_t onBody(char* data, size_t size, size_t n, void* p);
  static size_t onRead(char* data, size_t size, size_t n, void* p);

  TransferConfig config_;
  QByteArray caBlob_;
  std::vector<char> payload_;
  std::mt19937_64 rng_;
  bool stopped_ = false;
  bool busy_ = false;
  bool finished_ = false;
  std::optional<ServerInfo> lastInfo_;
  std::unique_ptr<Phase> phase_;

  static std::atomic<int> liveThreads_;
  friend class TransferHandle;
};

// Main side of one worker. Made at the first transfer phase; ends with stop().
class TransferHandle : public QObject {
  Q_OBJECT
 public:
  using TickFn = std::function<void(qint64 elapsedUs, qint64 bytes)>;
  ~TransferHandle() override;

  // Starts the worker thread and yields once it has reported ready.
  static QCoro::Task<std::unique_ptr<TransferHandle>> spawn(std::function<void(const ServerInfo&)> onServerInfo,
                                                            TransferConfig config);
  // Runs one phase and yields its totals.
  QCoro::Task<TransferTotals> run(TransferStart start, TickFn onTick);
  // Tells the worker to stop; only the first call does anything.
  void stop();
  bool isStopped() const { return stopped_; }
  // True until the worker has sent its exit notice.
  bool workerAlive() const { return workerAlive_; }
  // How many times a stop went out to the worker.
  int stopsSent() const { return stopsSent_; }

 Q_SIGNALS:
  void startRequested(vlm::app::TransferStart start);
  void stopRequested();

 private:
  TransferHandle() = default;
  void onTick(const TransferTick& t);
  void onTotals(const TransferTotals& t);
  void onErrorReport(const QString& error, const QString& stack);
  void onExited();
  std::optional<Deferred<TransferTotals>> endPhase();
  void joinThread();

  std::function<void(const ServerInfo&)> onServerInfo_;
  QThread* thread_ = nullptr;
  TransferWorker* worker_ = nullptr;
  Deferred<bool> ready_;
  bool workerAlive_ = false;
  bool stopped_ = false;
  int stopsSent_ = 0;
  TickFn onTick_;
  std::optional<Deferred<TransferTotals>> phase_;
};

}  // namespace vlm::app
