#pragma once
// One speed test run: latency (an HTTPS warm-up, then timed TCP connects), then download and
// upload, each for a fixed time over six streams in the transfer worker.
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "core/http_client.h"
#include "features/speedtest/transfer_messages.h"
#include "features/speedtest/transfer_worker.h"

namespace vlm::app {

struct LatencyResult {
  double ping = 0;
  double jitter = 0;
};

// Where the test goes and how long its waits may take. The defaults are the product's; tests
// point `base` at a local server and may shorten the limits.
struct SpeedTestEngineOptions {
  QUrl base;              // empty: "https://" + the build's speed-test host
  QByteArray extraCaPem;  // trusted on top of the system's certificates
  std::chrono::milliseconds warmupStepLimit{10000};
  std::chrono::milliseconds dnsLimit{10000};
  std::chrono::milliseconds connectLimit{3000};
  std::chrono::milliseconds samplePause{40};
  TransferTuning tuning;
  // Replaceable steps of the latency phase (tests inject failures). A resolver yields the
  // addresses of a host; a connector yields the microseconds one TCP connect took.
  std::function<QCoro::Task<QList<QHostAddress>>(QString host, std::chrono::milliseconds limit)> resolver;
  std::function<QCoro::Task<qint64>(QHostAddress address, quint16 port, std::chrono::milliseconds limit,
                                    std::shared_ptr<std::atomic<bool>> cancelled)>
      connector;
  // Called at the latency phase's step boundaries ("warm-up", "lookup"); lets tests act there.
  std::function<void(const QString& step)> onStep;
};

// The live-speed arithmetic of one transfer phase, fed with the worker's ticks.
class PhaseSampler {
 public:
  explicit PhaseSampler(qint64 durationUs);
  struct Update {
    double mbps;
    double fraction;
  };
  Update onTick(qint64 elapsedUs, qint64 bytes);
  // The phase's speed from its totals, counting only what moved after the warm mark.
  double finalMbps(qint64 elapsedUs, qint64 bytes) const;
  qint64 warmSpanUs() const { return warmSpanUs_; }
  bool hasWarmMark() const { return warm_.has_value(); }
  int sampleCount() const { return static_cast<int>(samples_.size()); }

 private:
  struct Sample {
    qint64 bytes;
    qint64 us;
  };
  qint64 durationUs_;
  qint64 warmSpanUs_;
  std::optional<Sample> warm_;
  std::list<Sample> samples_;
};

class SpeedTestEngine : public std::enable_shared_from_this<SpeedTestEngine> {
 public:
  using LatencyProgress = std::function<void(double fraction, double sampleMs)>;
  using TransferProgress = std::function<void(double mbps, double fraction)>;

  static std::shared_ptr<SpeedTestEngine> create(std::chrono::milliseconds duration,
                                                 SpeedTestEngineOptions options = {});
  ~SpeedTestEngine();

  static QUrl defaultBase();

  QCoro::Task<LatencyResult> measureLatency(LatencyProgress progress);
  QCoro::Task<double> measureDownload(TransferProgress progress);
  QCoro::Task<double> measureUpload(TransferProgress progress);
  void cancel();

  // Latency statistics over samples in milliseconds.
  static std::vector<double> withoutRetransmits(const std::vector<double>& samples);
  static double median(std::vector<double> samples);
  static double jitterOf(const std::vector<double>& samples);

  static ServerInfo serverInfoFrom(const HttpHeaders& headers);
  // Merges one response's server details: the first value of each field wins.
  void readServerInfo(const ServerInfo& info);

  std::chrono::milliseconds duration() const { return duration_; }
  int streams() const { return 6; }
  QUrl base() const { return options_.base; }
  bool cancelled() const { return cancelled_->load(); }
  qint64 bytesUsed() const { return bytesUsed_; }
  const std::optional<QString>& colo() const { return colo_; }
  const std::optional<QString>& city() const { return city_; }
  const std::optional<QString>& ip() const { return ip_; }
  TransferHandle* transfer() const { return transfer_.get(); }
  int openClients() const { return static_cast<int>(clients_.size()); }

 private:
  SpeedTestEngine(std::chrono::milliseconds duration, SpeedTestEngineOptions options);
  std::shared_ptr<HttpClient> newClient();
  void closeClient(const std::shared_ptr<HttpClient>& client);
  QCoro::Task<double> measure(TransferProgress progress, bool upload);
  QCoro::Task<void> warmUp();

  std::chrono::milliseconds duration_;
  SpeedTestEngineOptions options_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::shared_ptr<HttpClient>> clients_;
  std::unique_ptr<TransferHandle> transfer_;
  qint64 bytesUsed_ = 0;
  std::optional<QString> colo_;
  std::optional<QString> city_;
  std::optional<QString> ip_;
};

// The latency phase's real steps, off the UI thread: a DNS lookup, and one TCP connect timed
// with a monotonic clock around a non-blocking connect.
QCoro::Task<QList<QHostAddress>> lookupHost(QString host, std::chrono::milliseconds limit);
QCoro::Task<qint64> timeTcpConnect(QHostAddress address, quint16 port, std::chrono::milliseconds limit,
                                   std::shared_ptr<std::atomic<bool>> cancelled);

}  // namespace vlm::app
