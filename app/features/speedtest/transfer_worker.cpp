/*
 * Runs timed download or upload phases in a worker thread and hands their figures to the main
 * thread by queued signals. A phase opens several streams, and each of them sends request after
 * request until the time is up, retrying after a pause when one fails. Curl's callbacks add to the
 * phase's shared byte counter, a timer reports it as ticks, and the first sign of the end freezes
 * the figures that become the totals. The handle on the main side must see the worker ready before
 * it runs a phase, and it waits for one phase at a time. A stop ends the running phase first, so
 * its totals go out before the exit notice.
 */
#include "features/speedtest/transfer_worker.h"

#include <QElapsedTimer>
#include <QHash>

#include <curl/curl.h>

#include <cstring>

#include "core/app_log.h"
#include "core/curl_library.h"
#include "features/speedtest/net_socket.h"
#include "features/speedtest/speed_test_engine.h"

namespace vlm::app {

// Raised in the worker thread by begin() and lowered when that thread finishes, while any thread
// may read it, hence atomic.
std::atomic<int> TransferWorker::liveThreads_{0};

int TransferWorker::liveThreads() { return liveThreads_.load(); }

// One stream: one easy handle that runs request after request on its own connection.
struct TransferWorker::Stream {
  TransferWorker* worker = nullptr;
  Phase* phase = nullptr;
  CURL* easy = nullptr;
  // Curl keeps only a pointer to this list, so it must live as long as the easy handle can use it.
  curl_slist* headers = nullptr;
  bool upload = false;
  qint64 size = 0;                         // this stream's upload request size
  qint64 sent = 0;                         // bytes of the running upload request handed to curl
  curl_socket_t socket = CURL_SOCKET_BAD;  // its connection's, once made
  qint64 startedUs = 0;                    // when the running request began
  int status = 0;
  bool headDone = false;
  bool accepted = false;
  // Keeps endStream() from lowering the phase's live count twice for one stream.
  bool ended = false;
  std::optional<TransferError> refused;  // the running request's non-200 status
  QTimer retry;
  // Curl writes its error text here during a transfer. startRequest() empties it so that an old
  // text is not taken for a new one.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static int onSocket(void* self, curl_socket_t fd, curlsocktype) {
    static_cast<Stream*>(self)->socket = fd;
    return CURL_SOCKOPT_OK;
  }

  // The handle goes first because it still refers to the header list.
  ~Stream() {
    if (easy) curl::easy_cleanup(easy);
    if (headers) curl::slist_free_all(headers);
  }
};

// One phase: the shared counters of its streams, its client and its timers.
struct TransferWorker::Phase {
  // Queued calls carry this number instead of a pointer, so a late call meant for an earlier phase
  // finds a mismatch and does nothing.
  quint64 generation = 0;
  TransferStart start;
  QUrl url;
  std::unique_ptr<CurlMultiDriver> client;
  QElapsedTimer watch;
  qint64 bytes = 0;
  int errors = 0;
  std::optional<TransferError> lastError;
  std::optional<TransferError> httpError;
  // Responses with status 200. While it is zero, endPhase() passes on httpError; one success is
  // enough to leave it out.
  int okCount = 0;
  // Set by endPhase() before the teardown, after which requestDone() ignores completions.
  bool stopped = false;
  QTimer tick;
  QTimer end;
  std::vector<std::unique_ptr<Stream>> streams;
  // Streams that have not ended yet. The one that brings it to zero queues the end of the phase,
  // even if time is left.
  int live = 0;

  qint64 elapsedUs() const { return watch.nsecsElapsed() / 1000; }
  bool over() const { return stopped || elapsedUs() >= start.durationUs; }

  // Upload bytes count once the server has acknowledged them (from the TCP counters of the
  // phase's connections where the system offers them), so that filling buffers never shows
  // as speed. Elsewhere: the bytes taken by the requests less what curl still holds and less
  // all that the connection's send buffer may hold (counting what only reached the buffer
  // read a capped upload at 112 %). Never less than a figure already given: each is a lower
  // bound of what the server has.
  QHash<curl_socket_t, bool> sockets;  // the phase's open connections
  // Acknowledged bytes of connections already closed, kept so that the sum does not drop when curl
  // replaces a connection.
  qint64 closedAcked = 0;
  // Turns false at the first failed reading and stays so for the rest of the phase, which then
  // uses the estimate.
  bool ackCounters = true;
  qint64 lowerBound = 0;

  static qint64 ackedOn(curl_socket_t fd) { return platform::bytesAcknowledged(fd); }

  qint64 movedBytes() {
    if (!start.upload) return bytes;
    if (ackCounters) {
      qint64 sum = closedAcked;
      for (auto it = sockets.cbegin(); it != sockets.cend() && ackCounters; ++it) {
        const qint64 a = ackedOn(it.key());
        if (a < 0) ackCounters = false;
        sum += a;
      }
      // The connections' counters also cover headers and encryption overhead, so the sum is capped
      // at the body bytes handed over: 1,050,000 acknowledged against 1,048,576 handed over gives
      // 1,048,576.
      if (ackCounters) return std::min(sum, bytes);
    }
    // Example with one unanswered request: 524,288 bytes sent, 400,000 written and a buffer limit
    // of 100,000. Curl holds 124,288 and the buffer may hold 100,000, so 224,288 are held back and
    // 300,000 count.
    qint64 held = 0;
    for (const auto& s : streams) {
      if (!s->easy) continue;
      curl_off_t written = 0;
      if (curl::easy_getinfo(s->easy, CURLINFO_SIZE_UPLOAD_T, &written) != CURLE_OK) continue;
      // In curl's hands: taken from us, not yet written to the connection.
      if (s->sent > written) held += s->sent - static_cast<qint64>(written);
      // Written by the running request and perhaps still in the send buffer (what earlier
      // requests wrote was all received: their answers came).
      qint64 buffered = s->accepted ? 0 : written;  // an answer came: the server read it all
      if (buffered > 0 && s->socket != CURL_SOCKET_BAD) {
        const qint64 limit = platform::sendBufferLimit(s->socket);
        // A negative limit means it is unknown; then everything the running request wrote stays
        // held back until its answer comes.
        if (limit >= 0) buffered = std::min<qint64>(written, limit);
      }
      held += buffered;
    }
    lowerBound = std::max(lowerBound, bytes - held);
    return lowerBound;
  }

  // Curl calls this in place of its own socket creation. Recording the descriptor lets
  // movedBytes() read the counters of each open connection, whichever stream uses it.
  static curl_socket_t openSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
    auto* p = static_cast<Phase*>(clientp);
    const curl_socket_t fd = platform::openSocket(address->family, address->socktype, address->protocol);
    if (fd != CURL_SOCKET_BAD) p->sockets.insert(fd, true);
    return fd;
  }
  // Streams forget the descriptor before it closes, since the system may give the same number to
  // another socket.
  static int closeSocket(void* clientp, curl_socket_t fd) {
    auto* p = static_cast<Phase*>(clientp);
    for (const auto& s : p->streams)
      if (s->socket == fd) s->socket = CURL_SOCKET_BAD;
    // The counter has to be read while the socket is still open. Removing the entry first means a
    // connection is counted either as open or as closed, not as both.
    if (p->sockets.remove(fd)) {
      const qint64 a = ackedOn(fd);
      if (a >= 0) p->closedAcked += a;
    }
    return platform::closeSocket(fd);
  }

  // The phase's figures at the moment it ended, taken before any stream reacts to the end (a
  // stream that gives up its request drops what its buffers held).
  std::optional<std::pair<qint64, qint64>> final;
  // The first call wins. Later calls, such as the one in endPhase(), leave the stored pair as it
  // is.
  void freeze() {
    if (!final) final = std::make_pair(elapsedUs(), movedBytes());
  }
  // Used by the callbacks in place of over(), so that the figures are taken before the caller
  // abandons its request.
  bool overNow() {
    if (!over()) return false;
    freeze();
    return true;
  }
};

TransferWorker::TransferWorker(TransferConfig config)
    : config_(std::move(config)), payload_(65536), rng_(std::random_device{}()) {
  caBlob_ = HttpClient::caBundleWith(config_.http.extraCaPem);
  if (config_.http.userAgent.isEmpty()) config_.http.userAgent = HttpClient::defaultUserAgent();
}

// Defined here because destroying the phase pointer needs the complete Phase type.
TransferWorker::~TransferWorker() = default;

void TransferWorker::report(const char* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    Q_EMIT errorReport(QStringLiteral("%1: %2").arg(QString::fromLatin1(where), QString::fromUtf8(e.what())),
                       QString());
  } catch (...) {
    Q_EMIT errorReport(QStringLiteral("%1: unknown error").arg(QString::fromLatin1(where)), QString());
  }
}

// Runs in the new thread once it has started; the ready signal is what lets spawn() return on the
// main side.
void TransferWorker::begin() {
  ++liveThreads_;
  Q_EMIT ready();
}

qint64 TransferWorker::elapsedUs() const { return phase_ ? phase_->elapsedUs() : 0; }

bool TransferWorker::phaseOver() const { return !phase_ || phase_->over() || stopped_; }

// Builds the phase, starts its clock and timers, then sets all streams going. Every accepted start
// is answered by one totals signal, also when the setup throws, because run() on the main side
// waits for it.
void TransferWorker::onStart(TransferStart start) {
  if (finished_) return;
  if (busy_) {
    Q_EMIT errorReport(QStringLiteral("A transfer phase was started while another one runs"), QString());
    return;
  }
  busy_ = true;
  try {
    static quint64 generations = 0;
    auto phase = std::make_unique<Phase>();
    phase->generation = ++generations;
    phase->start = start;
    phase->ackCounters = config_.tuning.ackCounters;
    QUrl url = start.base;
    // Trailing slashes are cut so that the joined path has just one: "/a/" gives "/a/__up", and
    // "/" gives "/__up".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (start.upload) {
      url.setPath(path + QStringLiteral("/__up"));
      // New pseudo-random bytes for every upload phase, so nothing on the path can compress them.
      std::uniform_int_distribution<int> byte(0, 255);
      for (char& c : payload_) c = static_cast<char>(byte(rng_));
    } else {
      url.setPath(path + QStringLiteral("/__down"));
      // The size of one request, not of the phase: a stream that finishes it asks for the same
      // amount again while time is left.
      url.setQuery(QStringLiteral("bytes=%1").arg(config_.tuning.downloadBytes));
    }
    phase->url = url;
    phase->client = std::make_unique<CurlMultiDriver>();
    curl::multi_setopt(phase->client->multi(), CURLMOPT_MAX_HOST_CONNECTIONS,
                       static_cast<long>(config_.http.maxConnectionsPerHost));
    phase_ = std::move(phase);
    Phase* p = phase_.get();
    // Must run before the timers and requests, as they all measure against this clock.
    p->watch.start();

    p->tick.setTimerType(Qt::PreciseTimer);
    p->tick.setInterval(config_.tuning.tickMs);
    // The timer is a member of the phase, so it cannot fire once p is gone.
    connect(&p->tick, &QTimer::timeout, this, [this, p] {
      Q_EMIT tick(TransferTick{p->elapsedUs(), p->movedBytes()});
    });
    p->tick.start();

    const quint64 gen = p->generation;
    p->end.setSingleShot(true);
    p->end.setTimerType(Qt::PreciseTimer);
    // The figures are frozen at once, but the teardown is queued: endPhase() destroys this very
    // timer, which must not happen while its signal is being handled.
    connect(&p->end, &QTimer::timeout, this, [this, p, gen] {
      p->freeze();
      QMetaObject::invokeMethod(
          this,
          [this, gen] {
            if (phase_ && phase_->generation == gen) endPhase();
          },
          Qt::QueuedConnection);
    });
    // Whole milliseconds, rounded down: 10,500,999 µs becomes 10,500 ms. A negative duration
    // becomes 0.
    p->end.start(static_cast<int>(std::max<qint64>(0, start.durationUs / 1000)));

    // A stream count of zero or less still gives one stream.
    for (int i = 0; i < std::max(1, start.streams); ++i) {
      auto s = std::make_unique<Stream>();
      s->worker = this;
      s->phase = p;
      s->upload = start.upload;
      s->size = config_.tuning.firstUploadBytes;
      s->retry.setSingleShot(true);
      Stream* raw = s.get();
      connect(&s->retry, &QTimer::timeout, this, [this, raw] { startRequest(raw); });
      p->streams.push_back(std::move(s));
      ++p->live;
    }
    // Requests start only after all streams are counted in live. With a duration of 0, each stream
    // ends right here, and live falls from 6 to 0 once instead of reaching zero after the first
    // stream.
    for (auto& s : p->streams) startRequest(s.get());
  } catch (...) {
    // The phase fails with its own error, so the controller can tell what it was.
    TransferError failure{NetError::Kind::State, QStringLiteral("Transfer could not start"), 0, {}};
    // Rethrown to sort by type: a NetError keeps its kind, another standard exception gives only
    // its text, and anything else leaves the default message.
    try {
      throw;
    } catch (const NetError& e) {
      failure = TransferError::from(e);
    } catch (const std::exception& e) {
      failure.message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    phase_.reset();
    busy_ = false;
    TransferTotals t;
    t.errors = 1;
    t.error = failure;
    Q_EMIT totals(t);
    if (stopped_) finish();
  }
}

// Begins a stream's first request, its next one after a success, or a repeat after a failure. The
// easy handle is made once and reused, so its options persist and the connection can be kept open
// between requests.
void TransferWorker::startRequest(Stream* s) {
  Phase* p = s->phase;
  if (p->overNow() || stopped_) {
    endStream(s);
    return;
  }
  s->status = 0;
  s->headDone = false;
  s->accepted = false;
  s->refused.reset();
  // Makes onRead() begin the new body at its first byte.
  s->sent = 0;
  s->errorBuffer[0] = 0;
  s->startedUs = p->elapsedUs();
  if (!s->easy) {
    s->easy = curl::easy_init();
    HttpClient::applyOptions(s->easy, config_.http, caBlob_);
    const QByteArray url = p->url.toEncoded();
    // Curl copies string options, so the local byte array may go out of scope.
    curl::easy_setopt(s->easy, CURLOPT_URL, url.constData());
    curl::easy_setopt(s->easy, CURLOPT_ERRORBUFFER, s->errorBuffer);
    curl::easy_setopt(s->easy, CURLOPT_OPENSOCKETFUNCTION, &Phase::openSocket);
    curl::easy_setopt(s->easy, CURLOPT_OPENSOCKETDATA, p);
    curl::easy_setopt(s->easy, CURLOPT_CLOSESOCKETFUNCTION, &Phase::closeSocket);
    curl::easy_setopt(s->easy, CURLOPT_CLOSESOCKETDATA, p);
    curl::easy_setopt(s->easy, CURLOPT_SOCKOPTFUNCTION, &Stream::onSocket);
    curl::easy_setopt(s->easy, CURLOPT_SOCKOPTDATA, s);
    curl::easy_setopt(s->easy, CURLOPT_HEADERFUNCTION, &TransferWorker::onHeader);
    curl::easy_setopt(s->easy, CURLOPT_HEADERDATA, s);
    curl::easy_setopt(s->easy, CURLOPT_WRITEFUNCTION, &TransferWorker::onBody);
    curl::easy_setopt(s->easy, CURLOPT_WRITEDATA, s);
    // An empty value removes the Expect header that curl may add to larger uploads, which would
    // hold the body back until the server gives an interim answer.
    s->headers = curl::slist_append(s->headers, "Expect:");
    if (s->upload) {
      s->headers = curl::slist_append(s->headers, "Content-Type: application/octet-stream");
      curl::easy_setopt(s->easy, CURLOPT_POST, 1L);
      curl::easy_setopt(s->easy, CURLOPT_READFUNCTION, &TransferWorker::onRead);
      curl::easy_setopt(s->easy, CURLOPT_READDATA, s);
      // Larger pieces per read call: fewer calls per gigabyte.
      curl::easy_setopt(s->easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    } else {
      curl::easy_setopt(s->easy, CURLOPT_HTTPGET, 1L);
    }
    curl::easy_setopt(s->easy, CURLOPT_HTTPHEADER, s->headers);
  }
  // Set for every request, outside the one-time setup, because requestDone() may have doubled the
  // size.
  if (s->upload) curl::easy_setopt(s->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s->size));
  p->client->add(s->easy, [this, s](int code) { requestDone(s, code); });
}

// Curl delivers the head line by line. Only the line that ends a final head is acted on; the
// others are just accepted by returning their full length.
size_t TransferWorker::onHeader(char* data, size_t size, size_t n, void* ptr) {
  auto* s = static_cast<Stream*>(ptr);
  const size_t len = size * n;
  if (!endsResponseHead(data, len) || s->headDone) return len;
  s->status = responseStatus(s->easy);
  if (s->status < 200) return len;  // an interim head: the final one follows
  s->headDone = true;
  TransferWorker* w = s->worker;
  Phase* p = s->phase;
  if (!s->upload) {
    const ServerInfo info = SpeedTestEngine::serverInfoFrom(responseHeaders(s->easy));
    // The streams usually get the same details, so a signal goes out only when they differ from
    // the last ones sent, also across phases.
    if (!w->lastInfo_ || *w->lastInfo_ != info) {
      w->lastInfo_ = info;
      Q_EMIT w->serverInfo(info);
    }
  }
  // Only 200 counts as success. Any other final status, even 204, marks the request as refused.
  if (s->status == 200) {
    ++p->okCount;
    s->accepted = true;
  } else {
    TransferError e{NetError::Kind::Http, QStringLiteral("HTTP %1").arg(s->status), s->status, p->url.toString()};
    // The phase keeps the latest refusal for its totals, while the stream's copy lets
    // requestDone() report this request's own status.
    p->httpError = e;
    s->refused = e;
  }
  return len;
}

size_t TransferWorker::onBody(char*, size_t size, size_t n, void* ptr) {
  auto* s = static_cast<Stream*>(ptr);
  const size_t len = size * n;
  if (!s->accepted) return len;                              // a refused response is read to its end, not counted
  if (s->phase->overNow() || s->worker->stopped_) return 0;  // cancels the rest of the body
  // The body that answers an upload is read but not counted, since bytes then stands for what was
  // sent.
  if (!s->upload) s->phase->bytes += static_cast<qint64>(len);
  return len;
}

// Fills curl's buffer from the payload, which repeats until the request's size is reached. With
// 100,000 of 524,288 bytes sent and a 65,536-byte payload, the offset is 34,464, so this call
// gives at most 31,072 bytes, up to the payload's end.
size_t TransferWorker::onRead(char* dest, size_t size, size_t n, void* ptr) {
  auto* s = static_cast<Stream*>(ptr);
  Phase* p = s->phase;
  if (p->overNow() || s->worker->stopped_) return CURL_READFUNC_ABORT;
  const auto& payload = s->worker->payload_;
  const qint64 left = s->size - s->sent;
  // Returning 0 tells curl that the body is complete.
  if (left <= 0) return 0;
  const qint64 offset = s->sent % static_cast<qint64>(payload.size());
  const size_t piece = static_cast<size_t>(
      std::min<qint64>({static_cast<qint64>(size * n), left, static_cast<qint64>(payload.size()) - offset}));
  std::memcpy(dest, payload.data() + offset, piece);
  s->sent += static_cast<qint64>(piece);
  // Counted when handed to curl; movedBytes() later holds back what has not reached the server.
  p->bytes += static_cast<qint64>(piece);
  return piece;
}

void TransferWorker::requestDone(Stream* s, int code) {
  Phase* p = s->phase;
  if (p->stopped) return;
  if (code == CURLE_OK && s->accepted) {
    // Quick uploads double in size so that fast links spend less time between requests. From 512
    // KiB, the default limit of 64 MiB is reached after seven doublings.
    if (s->upload && p->elapsedUs() - s->startedUs < config_.tuning.fastRequestUs) {
      s->size = std::min(s->size * 2, config_.tuning.maxUploadBytes);
    }
    startRequest(s);
    return;
  }
  // Tested before the curl code, because a refused request can complete without a curl error and
  // its status says more.
  if (s->refused) {
    failRequest(s, *s->refused);
    return;
  }
  // Completed without a final head: neither accepted nor refused was set.
  if (code == CURLE_OK) {
    failRequest(s, TransferError{NetError::Kind::Socket, QStringLiteral("Empty response"), 0, p->url.toString()});
    return;
  }
  failRequest(s, TransferError::from(NetError::fromCurl(code, s->errorBuffer)));
}

// While time is left, the error is counted and the stream tries again after the pause. Once the
// phase is over, the stream just ends, so requests cancelled by onBody() or onRead() do not appear
// as errors.
void TransferWorker::failRequest(Stream* s, const TransferError& error) {
  Phase* p = s->phase;
  if (!p->overNow() && !stopped_) {
    ++p->errors;
    p->lastError = error;
    s->retry.start(config_.tuning.retryMs);
  } else {
    endStream(s);
  }
}

void TransferWorker::endStream(Stream* s) {
  if (s->ended) return;
  s->ended = true;
  Phase* p = s->phase;
  if (--p->live == 0 && !p->stopped) {
    // Not from inside curl's callbacks: the phase's client is torn down there.
    const quint64 gen = p->generation;
    QMetaObject::invokeMethod(
        this,
        [this, gen] {
          if (phase_ && phase_->generation == gen) endPhase();
        },
        Qt::QueuedConnection);
  }
}

// Reached from the end timer, the last stream or a stop; whichever comes first does the work and
// the others return early.
void TransferWorker::endPhase() {
  if (!phase_ || phase_->stopped) return;
  Phase* p = phase_.get();
  p->freeze();
  // Set before the client goes, so that a completion reported during the teardown starts no new
  // request.
  p->stopped = true;
  p->tick.stop();
  p->end.stop();
  TransferTotals t;
  t.elapsedUs = p->final->first;
  t.bytes = p->final->second;
  t.errors = p->errors;
  t.error = p->lastError;
  if (p->okCount == 0) t.httpError = p->httpError;
  // Dropping the client closes every connection of the phase at once.
  p->client.reset();
  // Comes after the client because closing its connections calls closeSocket(), which still uses
  // the phase's sockets and streams.
  phase_.reset();
  busy_ = false;
  Q_EMIT totals(t);
  if (stopped_) finish();
}

// The flag is set first, since endPhase() goes on to finish() only when it is set.
void TransferWorker::onStop() {
  stopped_ = true;
  if (busy_) {
    endPhase();  // reports the running phase, then ends the worker
  } else {
    finish();
  }
}

void TransferWorker::finish() {
  if (finished_) return;
  finished_ = true;
  // Sent after any totals from this thread, and queued delivery keeps that order, so the main side
  // gets the result before the exit notice.
  Q_EMIT exited();
  thread()->quit();
}

// ---------------------------------------------------------------------------------------------
// TransferHandle

namespace {
// Queued signals can carry these types only once Qt knows them, so spawn() calls this before it
// connects anything.
void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qRegisterMetaType<vlm::app::ServerInfo>();
  qRegisterMetaType<vlm::app::TransferStart>();
  qRegisterMetaType<vlm::app::TransferTick>();
  qRegisterMetaType<vlm::app::TransferTotals>();
}
}  // namespace

QCoro::Task<std::unique_ptr<TransferHandle>> TransferHandle::spawn(std::function<void(const ServerInfo&)> onServerInfo,
                                                                   TransferConfig config) {
  registerTypes();
  std::unique_ptr<TransferHandle> h(new TransferHandle());
  h->onServerInfo_ = std::move(onServerInfo);
  h->thread_ = new QThread();
  h->thread_->setObjectName(QStringLiteral("speed test"));
  h->worker_ = new TransferWorker(std::move(config));
  // From here on the worker's queued slots run in the new thread. Moving it requires that it has
  // no parent.
  h->worker_->moveToThread(h->thread_);
  TransferHandle* self = h.get();
  connect(h->thread_, &QThread::started, h->worker_, &TransferWorker::begin);
  // Direct, so the count is lowered in the ending thread itself, before a wait for that thread
  // returns.
  connect(
      h->thread_, &QThread::finished, h->thread_, [] { --TransferWorker::liveThreads_; }, Qt::DirectConnection);
  connect(self, &TransferHandle::startRequested, h->worker_, &TransferWorker::onStart, Qt::QueuedConnection);
  connect(self, &TransferHandle::stopRequested, h->worker_, &TransferWorker::onStop, Qt::QueuedConnection);
  connect(
      h->worker_, &TransferWorker::ready, self,
      [self] {
        // Set before the result is resolved, so that whoever resumes from spawn() can call run()
        // at once.
        self->workerAlive_ = true;
        self->ready_.resolve(true);
      },
      Qt::QueuedConnection);
  connect(h->worker_, &TransferWorker::tick, self, &TransferHandle::onTick, Qt::QueuedConnection);
  connect(
      h->worker_, &TransferWorker::serverInfo, self,
      [self](const ServerInfo& info) {
        if (self->onServerInfo_) self->onServerInfo_(info);
      },
      Qt::QueuedConnection);
  connect(h->worker_, &TransferWorker::totals, self, &TransferHandle::onTotals, Qt::QueuedConnection);
  connect(h->worker_, &TransferWorker::errorReport, self, &TransferHandle::onErrorReport, Qt::QueuedConnection);
  connect(h->worker_, &TransferWorker::exited, self, &TransferHandle::onExited, Qt::QueuedConnection);
  h->thread_->start();
  Deferred<bool> ready = h->ready_;
  co_await ready;
  co_return h;
}

// Blocks for up to ten seconds while the worker ends. A caller still waiting in run() then gets
// empty totals instead of waiting forever.
TransferHandle::~TransferHandle() {
  stop();
  joinThread();
  if (auto d = endPhase()) d->resolve(TransferTotals{});
  if (!ready_.isDone()) ready_.fail(NetError(NetError::Kind::State, QStringLiteral("Speed test worker exited")));
}

// Does nothing once the thread is gone, so the exit notice and the destructor can both call it.
void TransferHandle::joinThread() {
  if (!thread_) return;
  if (!thread_->wait(QDeadlineTimer(10000))) {
    // The worker did not end; leave it rather than block the interface forever.
    qWarning("speed test worker did not end");
    // Both objects are left undeleted here because the running thread may still use them.
    thread_ = nullptr;
    worker_ = nullptr;
    return;
  }
  // Deleted from the main thread, which is allowed only because the worker's own thread has ended.
  delete worker_;
  worker_ = nullptr;
  delete thread_;
  thread_ = nullptr;
}

// After a stop this yields empty totals; without a live worker it throws. The previous phase must
// have ended, since phase_ holds a single waiting result.
QCoro::Task<TransferTotals> TransferHandle::run(TransferStart start, TickFn onTick) {
  if (stopped_) co_return TransferTotals{};
  if (!workerAlive_) throw NetError(NetError::Kind::State, QStringLiteral("Speed test worker has exited"));
  Deferred<TransferTotals> phase;
  // Stored before the signal goes out, so that the totals find someone waiting.
  phase_ = phase;
  onTick_ = std::move(onTick);
  Q_EMIT startRequested(start);
  co_return co_await phase;
}

void TransferHandle::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (workerAlive_) {
    ++stopsSent_;
    Q_EMIT stopRequested();
  }
}

// Clears the callback and takes the waiting result out before the caller completes it, so that a
// new run() started from there is not wiped. Ticks that arrive later are dropped.
std::optional<Deferred<TransferTotals>> TransferHandle::endPhase() {
  onTick_ = nullptr;
  return std::exchange(phase_, std::nullopt);
}

void TransferHandle::onTick(const TransferTick& t) {
  if (onTick_) onTick_(t.elapsedUs, t.bytes);
}

void TransferHandle::onTotals(const TransferTotals& t) {
  if (auto d = endPhase()) d->resolve(t);
}

void TransferHandle::onErrorReport(const QString& error, const QString& stack) {
  AppLog::instance().e(QStringLiteral("Uncaught error"), QStringLiteral("Speed test worker: %1").arg(error), stack);
}

void TransferHandle::onExited() {
  workerAlive_ = false;
  joinThread();
  const NetError exited(NetError::Kind::State, QStringLiteral("Speed test worker exited"));
  if (!ready_.isDone()) ready_.fail(exited);
  // Still waiting here means that no totals came. After a requested stop that is a normal end with
  // empty totals; otherwise it is an error.
  if (auto d = endPhase()) {
    if (stopped_) {
      d->resolve(TransferTotals{});
    } else {
      d->fail(exited);
    }
  }
}

}  // namespace vlm::app
