/*
 * Measures latency, download and upload speed against one HTTPS service. Blocking DNS lookups and
 * TCP connects run on a small thread pool and hand their results back to the calling thread's
 * event loop, where the engine's coroutines resume. Latency takes a warm-up request, a lookup,
 * then a series of timed connects reduced to a median and a jitter; both transfer directions share
 * one worker, whose ticks feed a PhaseSampler for the live and final speeds. A cancel flag, set
 * once and never cleared, is shared with the pool helpers and checked after waits, so a cancelled
 * engine cannot be used again.
 */
#include "features/speedtest/speed_test_engine.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "build_config.h"
#include "features/speedtest/net_socket.h"

namespace vlm::app {

namespace {

// Blocking helpers run here, never on the UI thread. A small pool of its own, so that a slow
// DNS server cannot hold up the connects.
QThreadPool& netPool() {
  // Allocated once and never deleted, so no pool destructor waits at exit for a helper still stuck
  // in a blocking call. With four threads busy, a fifth helper queues.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setMaxThreadCount(4);
    return p;
  }();
  return *pool;
}

// Runs `fn` on the pool and yields its value on the calling thread's event loop; after
// `limit` (when set) fails with a time-out instead, leaving the helper to finish unseen.
template <typename T>
QCoro::Task<T> offThread(std::function<T()> fn, std::chrono::milliseconds limit, QString timeoutMessage) {
  Deferred<T> done;
  // Created on the calling thread, so the queued call below runs in that thread's event loop;
  // without a running loop there the awaiting coroutine would never resume.
  auto* receiver = new QObject();
  netPool().start([fn = std::move(fn), done, receiver]() mutable {
    std::optional<T> value;
    std::exception_ptr error;
    try {
      // An exception must not leave a pool thread, so it travels as an exception_ptr and is raised
      // again where the task is awaited.
      value = fn();
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        receiver,
        [done, value, error, receiver]() mutable {
          if (error) {
            done.fail(error);
          } else {
            done.resolve(std::move(*value));
          }
          receiver->deleteLater();
        },
        Qt::QueuedConnection);
  });
  // The timer is tied to receiver, so a helper that answers in time also disposes of the timer.
  // The limit counts from here, including any time spent queued for a thread. After a time-out
  // receiver has to stay alive, because the late helper still posts to it; only that post deletes
  // it.
  if (limit.count() > 0) {
    QTimer::singleShot(limit, receiver, [done, timeoutMessage]() mutable {
      done.fail(NetError(NetError::Kind::Timeout, timeoutMessage));
    });
  }
  co_return co_await done;
}

}  // namespace

// Yields a non-empty list of distinct addresses in the resolver's order, or fails with a NetError:
// Timeout when the limit passes, Socket when the lookup fails or finds nothing.
QCoro::Task<QList<QHostAddress>> lookupHost(QString host, std::chrono::milliseconds limit) {
  std::function<QList<QHostAddress>()> fn = [host]() {
    // Blocking on purpose: this runs on a pool thread, and a stalled resolver only holds that.
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError) {
      throw NetError(NetError::Kind::Socket,
                     QStringLiteral("Failed host lookup: '%1' (%2)").arg(host, info.errorString()));
    }
    QList<QHostAddress> out;
    for (const QHostAddress& addr : info.addresses()) {
      if (!addr.isNull() && !out.contains(addr)) out.append(addr);
    }
    if (out.isEmpty()) throw NetError(NetError::Kind::Socket, QStringLiteral("Failed host lookup: '%1'").arg(host));
    return out;
  };
  QCoro::Task<QList<QHostAddress>> task =
      offThread<QList<QHostAddress>>(std::move(fn), limit, QStringLiteral("Host lookup of %1 timed out").arg(host));
  co_return co_await task;
}

// Yields the microseconds measured by timedConnect itself, so waiting for a pool thread or for the
// event loop does not inflate the figure. The lambda holds its own reference to the cancel flag,
// which keeps it valid if the engine is destroyed during the connect.
QCoro::Task<qint64> timeTcpConnect(QHostAddress address, quint16 port, std::chrono::milliseconds limit,
                                   std::shared_ptr<std::atomic<bool>> cancelled) {
  std::function<qint64()> fn = [address, port, limit, cancelled]() -> qint64 {
    platform::IpEndpoint to;
    to.port = port;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
      to.v6 = true;
      const Q_IPV6ADDR raw = address.toIPv6Address();
      std::memcpy(to.address.data(), raw.c, 16);
    } else {
      const quint32 v4 = address.toIPv4Address();
      // Most significant byte first, as in the IPv6 case: 0x01020304 becomes 1, 2, 3, 4.
      to.address = {static_cast<std::uint8_t>(v4 >> 24), static_cast<std::uint8_t>(v4 >> 16),
                    static_cast<std::uint8_t>(v4 >> 8), static_cast<std::uint8_t>(v4)};
    }
    const platform::ConnectOutcome outcome = platform::timedConnect(to, limit, cancelled.get());
    switch (outcome.kind) {
      case platform::ConnectOutcome::Kind::Connected:
        return outcome.micros;
      // Reported as a Socket error, unlike the Timeout kind that offThread uses for a slow lookup.
      case platform::ConnectOutcome::Kind::TimedOut:
        throw NetError(NetError::Kind::Socket, QStringLiteral("Connection to %1 timed out").arg(address.toString()));
      case platform::ConnectOutcome::Kind::Cancelled:
        throw NetError(NetError::Kind::Cancelled, QStringLiteral("Connect cancelled"));
      case platform::ConnectOutcome::Kind::Failed:
        break;
    }
    throw NetError(
        NetError::Kind::Socket,
        QStringLiteral("Connection to %1 failed: %2").arg(address.toString(), QString::fromStdString(outcome.error)));
  };
  // No limit for offThread: timedConnect enforces it, and a second timer would also count the time
  // spent in the pool's queue.
  QCoro::Task<qint64> task = offThread<qint64>(std::move(fn), {}, QString());
  co_return co_await task;
}

// ---------------------------------------------------------------------------------------------
// PhaseSampler

PhaseSampler::PhaseSampler(qint64 durationUs) : durationUs_(durationUs) {
  const qint64 durationMs = durationUs / 1000;
  // A fifth of the phase, but at least 1.5 s: a 10 s phase warms up for 2 s, a 5 s phase for 1.5 s
  // rather than 1 s.
  warmSpanUs_ = std::max<qint64>(durationMs / 5, 1500) * 1000;
}

// Takes running totals since the start of the phase, not increments. The live speed is the growth
// since the oldest kept sample of the last second: 1,000,000 bytes at 1 s and 3,500,000 at 2 s
// give 20 Mbps.
PhaseSampler::Update PhaseSampler::onTick(qint64 t, qint64 b) {
  samples_.push_back({b, t});
  // Set once, by the first tick at or past the warm span, so the mark may lie later than the span
  // itself.
  if (!warm_ && t >= warmSpanUs_) warm_ = Sample{b, t};
  const Sample* ref = &samples_.back();
  for (const Sample& s : samples_) {
    if (s.us >= t - 1'000'000) {
      ref = &s;
      break;
    }
  }
  // Zero on the first tick, where the sample is compared with itself; the speed is then reported
  // as 0.
  const qint64 dt = t - ref->us;
  const double mbps = dt > 0 ? static_cast<double>(b - ref->bytes) * 8.0 / (static_cast<double>(dt) / 1e6) / 1e6 : 0.0;
  // Bounds the list at 20 samples between ticks. With ticks closer than 50 ms apart the window
  // therefore covers less than a second.
  if (samples_.size() > 20) samples_.pop_front();
  const qint64 durationMs = durationUs_ / 1000;
  const double fraction =
      durationMs > 0 ? std::clamp(static_cast<double>(t / 1000) / static_cast<double>(durationMs), 0.0, 1.0) : 1.0;
  return {mbps, fraction};
}

// With a mark at 2 s and 20 MB, totals of 10 s and 120 MB give 100 MB over 8 s, or 100 Mbps. A
// phase that ended before any mark was set is averaged from its start.
double PhaseSampler::finalMbps(qint64 elapsedUs, qint64 bytes) const {
  qint64 fromUs = warm_ ? warm_->us : 0;
  qint64 fromBytes = warm_ ? warm_->bytes : 0;
  // Nothing moved after the warm mark (a stall at the end, or the mark's tick came late): the
  // whole phase is the only measure left; a speed of 0 would be saved as a finished result.
  if (bytes <= fromBytes || elapsedUs <= fromUs) fromUs = fromBytes = 0;
  const double seconds = static_cast<double>(elapsedUs - fromUs) / 1e6;
  if (!(seconds > 0)) return 0;
  return static_cast<double>(bytes - fromBytes) * 8.0 / seconds / 1e6;
}

// ---------------------------------------------------------------------------------------------
// SpeedTestEngine

QUrl SpeedTestEngine::defaultBase() {
  return QUrl(QStringLiteral("https://") + QString::fromUtf8(vlm::build::kSpeedTestHost));
}

std::shared_ptr<SpeedTestEngine> SpeedTestEngine::create(std::chrono::milliseconds duration,
                                                         SpeedTestEngineOptions options) {
  // The constructor is private, which rules out make_shared. Shared ownership is required because
  // the measuring coroutines call shared_from_this.
  return std::shared_ptr<SpeedTestEngine>(new SpeedTestEngine(duration, std::move(options)));
}

SpeedTestEngine::SpeedTestEngine(std::chrono::milliseconds duration, SpeedTestEngineOptions options)
    : duration_(duration), options_(std::move(options)) {
  // Fills only what the caller left empty, so the rest of the code can use the base, resolver and
  // connector without checking them.
  if (options_.base.isEmpty()) options_.base = defaultBase();
  if (!options_.resolver) options_.resolver = &lookupHost;
  if (!options_.connector) options_.connector = &timeTcpConnect;
}

SpeedTestEngine::~SpeedTestEngine() { cancel(); }

std::shared_ptr<HttpClient> SpeedTestEngine::newClient() {
  HttpOptions o;
  o.extraCaPem = options_.extraCaPem;
  auto client = std::make_shared<HttpClient>(o);
  clients_.push_back(client);
  return client;
}

// After cancel() the client is already closed and off the list; this then closes it a second time
// and the erase finds nothing.
void SpeedTestEngine::closeClient(const std::shared_ptr<HttpClient>& client) {
  client->close();
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void SpeedTestEngine::cancel() {
  // The flag goes first, so that a coroutine woken by the closing below already sees the run as
  // cancelled. The list is moved out before the loop because a closeClient call during it would
  // otherwise change the list being walked.
  cancelled_->store(true);
  const auto clients = std::move(clients_);
  clients_.clear();
  for (const auto& c : clients) c->close();
  if (transfer_) transfer_->stop();
}

// Drops samples that exceed both three times the median and the median plus 200 ms. For 20, 22,
// 21, 1020 the middle value is 22, so 1020 goes; with a median of 5, a sample of 60 stays because
// it is under 205. Arrival order is kept, as jitterOf needs it.
std::vector<double> SpeedTestEngine::withoutRetransmits(const std::vector<double>& samples) {
  if (samples.size() < 4) return samples;
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  const double m = sorted[sorted.size() / 2];
  std::vector<double> kept;
  for (double x : samples) {
    if (!(x > 3 * m && x > m + 200)) kept.push_back(x);
  }
  return kept.size() < 3 ? samples : kept;
}

// Sorts its own copy, leaving the caller's order intact. An even count averages the middle pair:
// 10, 20, 30, 40 give 25.
double SpeedTestEngine::median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Mean absolute step between neighbours in arrival order: 20, 24, 21 give (4 + 3) / 2 = 3.5.
// Sorted input would give a different, smaller meaning.
double SpeedTestEngine::jitterOf(const std::vector<double>& samples) {
  if (samples.size() < 2) return 0;
  double sum = 0;
  for (size_t i = 1; i < samples.size(); ++i) sum += std::abs(samples[i] - samples[i - 1]);
  return sum / static_cast<double>(samples.size() - 1);
}

ServerInfo SpeedTestEngine::serverInfoFrom(const HttpHeaders& headers) {
  auto single = [&headers](const char* name) -> std::optional<QString> {
    std::optional<QString> found;
    for (const auto& [k, v] : headers) {
      if (k.compare(name, Qt::CaseInsensitive) == 0) {
        // A header that occurs twice counts as absent, even when both values agree.
        if (found) return std::nullopt;
        found = QString::fromUtf8(v);
      }
    }
    return found;
  };
  return ServerInfo{single("cf-meta-city"), single("cf-meta-ip"), single("cf-ray")};
}

void SpeedTestEngine::readServerInfo(const ServerInfo& info) {
  if (!colo_ && info.ray && info.ray->contains(QLatin1Char('-'))) {
    // Takes what follows the last hyphen, in upper case: "abc-fra" gives "FRA". A value without a
    // hyphen leaves the field open for a later response.
    colo_ = info.ray->mid(info.ray->lastIndexOf(QLatin1Char('-')) + 1).toUpper();
  }
  if (!city_) city_ = info.city;
  if (!ip_) ip_ = info.ip;
}

QCoro::Task<void> SpeedTestEngine::warmUp() {
  QCoro::Task<> curlReady = HttpClient::libraryReady();
  co_await curlReady;
  auto client = newClient();
  try {
    QUrl url = options_.base;
    // Avoids a double slash: a base path of "/x/" becomes "/x/__down", and "/" becomes "/__down".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/__down"));
    url.setQuery(QStringLiteral("bytes=0"));
    HttpRequest request;
    request.url = url;
    auto reply = client->send(request);
    // Applied to each of the three waits separately, so with the default of 10 s the request may
    // take up to 30 s.
    const auto limit = options_.warmupStepLimit;
    QCoro::Task<void> opening = reply->opened(limit);
    co_await opening;
    QCoro::Task<void> heading = reply->head(limit);
    co_await heading;
    QCoro::Task<void> reading = reply->discard(limit);
    co_await reading;
    bytesUsed_ += 600;
    readServerInfo(serverInfoFrom(reply->headers()));
  } catch (...) {
    closeClient(client);
    throw;
  }
  closeClient(client);
}

// Callers should check cancelled() before trusting the outcome: depending on the moment, a
// cancelled run yields zeros, figures from the samples so far, or an exception.
QCoro::Task<LatencyResult> SpeedTestEngine::measureLatency(LatencyProgress progress) {
  // Keeps the engine alive across the awaits even if the caller drops its last reference.
  auto self = shared_from_this();
  QCoro::Task<void> warming = warmUp();
  co_await warming;
  if (options_.onStep) options_.onStep(QStringLiteral("warm-up"));
  if (cancelled()) co_return LatencyResult{};

  const QString host = options_.base.host();
  const quint16 port = static_cast<quint16>(options_.base.port(443));
  QCoro::Task<QList<QHostAddress>> lookup = options_.resolver(host, options_.dnsLimit);
  const QList<QHostAddress> addresses = co_await lookup;
  if (options_.onStep) options_.onStep(QStringLiteral("lookup"));
  // Prefers the first IPv4 address and falls back to the first of the list; an empty list from a
  // custom resolver leaves a null address.
  QHostAddress address = addresses.value(0);
  for (const QHostAddress& a : addresses) {
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
      address = a;
      break;
    }
  }

  std::vector<double> samples;
  int failures = 0;
  // Seventeen attempts for at most 16 samples, since the first one is not recorded.
  for (int attempt = 0; attempt <= 16 && !cancelled(); ++attempt) {
    qint64 us = 0;
    try {
      QCoro::Task<qint64> connecting = options_.connector(address, port, options_.connectLimit, cancelled_);
      us = co_await connecting;
    } catch (...) {
      // Checked before counting, so a connect aborted by cancel() is not taken for a network
      // failure.
      if (cancelled()) break;
      // Three failures are tolerated, the fourth ends the phase. A failed attempt uses up its turn
      // and goes on without the pause.
      if (++failures > 3) throw;
      continue;
    }
    if (cancelled()) break;
    bytesUsed_ += 240;
    if (attempt == 0) continue;
    const double ms = static_cast<double>(us) / 1000.0;
    samples.push_back(ms);
    if (progress) progress(attempt / 16.0, ms);
    QCoro::Task<void> pause = QCoro::sleepFor(options_.samplePause);
    co_await pause;
  }
  if (samples.empty()) throw NetError(NetError::Kind::Socket, QStringLiteral("No latency samples"));
  const std::vector<double> kept = withoutRetransmits(samples);
  co_return LatencyResult{median(kept), jitterOf(kept)};
}

QCoro::Task<double> SpeedTestEngine::measureDownload(TransferProgress progress) {
  return measure(std::move(progress), false);
}

QCoro::Task<double> SpeedTestEngine::measureUpload(TransferProgress progress) {
  return measure(std::move(progress), true);
}

// Runs one direction and yields its speed in Mbps, or 0 when cancelled, which callers must tell
// apart from a result through cancelled().
QCoro::Task<double> SpeedTestEngine::measure(TransferProgress progress, bool upload) {
  auto self = shared_from_this();
  if (cancelled()) co_return 0.0;
  if (!transfer_) {
    // The engine owns the transfer handle, so a strong reference in its callback would form a
    // cycle and neither would be freed.
    std::weak_ptr<SpeedTestEngine> weak = self;
    TransferConfig config;
    config.http.extraCaPem = options_.extraCaPem;
    config.tuning = options_.tuning;
    std::function<void(const ServerInfo&)> onInfo = [weak](const ServerInfo& info) {
      if (auto engine = weak.lock()) engine->readServerInfo(info);
    };
    QCoro::Task<std::unique_ptr<TransferHandle>> spawning = TransferHandle::spawn(std::move(onInfo), config);
    transfer_ = co_await spawning;
    // A cancel() during the spawn found no transfer_ to stop, so it is stopped here.
    if (cancelled()) {
      transfer_->stop();
      co_return 0.0;
    }
  }
  const qint64 durationUs = static_cast<qint64>(duration_.count()) * 1000;
  auto sampler = std::make_shared<PhaseSampler>(durationUs);
  TransferStart start{upload, durationUs, streams(), options_.base};
  TransferHandle::TickFn onTick = [sampler, progress](qint64 t, qint64 b) {
    const auto u = sampler->onTick(t, b);
    if (progress) progress(u.mbps, u.fraction);
  };
  QCoro::Task<TransferTotals> running = transfer_->run(start, std::move(onTick));
  const TransferTotals totals = co_await running;
  // Counted before the checks below, so cancelled and failed phases add their traffic too.
  bytesUsed_ += totals.bytes;
  if (cancelled()) co_return 0.0;
  if (totals.httpError) throw totals.httpError->toNetError();
  // Errors matter here only when nothing moved; with some bytes transferred the phase still yields
  // a speed. An HTTP error, checked above, fails it regardless.
  if (totals.bytes == 0 && totals.errors >= 1) {
    if (totals.error) throw totals.error->toNetError();
    throw NetError(NetError::Kind::Socket, QStringLiteral("Transfer failed"));
  }
  // Not one byte of body in the whole phase (headers that never end, an endless "100
  // Continue", a stall after the head): the service was not reachable, whatever it said.
  if (totals.bytes == 0) {
    throw NetError(NetError::Kind::Socket, upload ? QStringLiteral("No upload data reached the test server")
                                                  : QStringLiteral("No download data came from the test server"));
  }
  co_return sampler->finalMbps(totals.elapsedUs, totals.bytes);
}

}  // namespace vlm::app
