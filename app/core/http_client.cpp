/*
 * Runs HTTP requests through libcurl's multi interface and offers their progress to coroutines.
 * HttpClient holds the options and one driver that carries the transfers; each HttpReply owns one
 * easy handle. libcurl's callbacks record state in the reply and wake its reader, which tests that
 * state again before it goes on or sleeps. A body goes to a file, to a sink function or to a
 * bounded queue of chunks. Failures are stored in the reply and thrown from the next wait that
 * cannot be satisfied.
 */
#include "core/http_client.h"

#include <QFile>
#include <QtGlobal>

#include <utility>

#include <curl/curl.h>
#include <qcoro/qcorofuture.h>

#include "core/curl_library.h"

namespace vlm::app {

namespace {

// Bytes held for a slow reader before the transfer pauses. The test comes before a piece is added,
// so the queue can exceed this by one piece.
constexpr qint64 kMaxBuffered = 4 * 1024 * 1024;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Response heads

int responseStatus(CURL* easy) {
  // 0 means that no status is known yet.
  long status = 0;
  if (curl::easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return static_cast<int>(status);
}

HttpHeaders responseHeaders(CURL* easy) {
  HttpHeaders out;
  // Request -1 is the last one made on the handle, so after a redirect only the final response's
  // headers are listed. Names and values are copied because libcurl owns the originals. A repeated
  // header gives several entries.
  for (curl_header* h = nullptr; (h = curl::easy_nextheader(easy, CURLH_HEADER, -1, h));) {
    out.append({QByteArray(h->name), QByteArray(h->value)});
  }
  return out;
}

bool hasResponseHeader(CURL* easy, const char* name) {
  curl_header* h = nullptr;
  return curl::easy_header(easy, name, 0, CURLH_HEADER, -1, &h) == CURLHE_OK;
}

// The line libcurl hands over is not zero-terminated, so the length decides and not a string
// comparison. A bare newline counts as well as CR LF.
bool endsResponseHead(const char* line, size_t length) {
  return (length == 2 && line[0] == '\r' && line[1] == '\n') || (length == 1 && line[0] == '\n');
}

// ---------------------------------------------------------------------------------------------
// HttpReply

HttpReply::~HttpReply() {
  // The handle must leave the multi driver before it is cleaned up, and the header list must last
  // as long as the handle that points to it.
  detach();
  if (easy_) curl::easy_cleanup(easy_);
  if (requestHeaders_) curl::slist_free_all(requestHeaders_);
}

// Does nothing once the client or its driver is gone, or if the request never got a handle.
void HttpReply::detach() {
  if (easy_ && client_ && client_->driver_) client_->driver_->remove(easy_);
}

std::optional<QByteArray> HttpReply::header(const QByteArray& name) const {
  std::optional<QByteArray> found;
  for (const auto& [k, v] : headers_) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      if (found) return std::nullopt;  // more than one: no single value
      found = v;
    }
  }
  return found;
}

// Sets up the handle and gives it to the driver as the last step. Problems found before that do
// not throw here: they mark the reply as ended with an error, which the first wait then reports.
void HttpReply::start(HttpClient* client, HttpRequest request) {
  client_ = client;
  request_ = std::move(request);
  url_ = request_.url;
  if (auto missing = curlMissing()) {
    ended_ = true;
    error_ = std::make_exception_ptr(*missing);
    return;
  }
  easy_ = curl::easy_init();
  HttpClient::applyOptions(easy_, client->options_, client->caBlob_);
  const QByteArray url = url_.toEncoded();
  // libcurl copies string options, so the local url and method may go out of scope; the error
  // buffer is not copied and is therefore a member.
  curl::easy_setopt(easy_, CURLOPT_URL, url.constData());
  curl::easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl::easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpReply::onHeader);
  curl::easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl::easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpReply::onBody);
  curl::easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl::easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &HttpReply::onPrereq);
  curl::easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  // The two values work together: a transfer slower than the limit for that many seconds is ended
  // by libcurl.
  if (request_.lowSpeedLimit > 0 && request_.lowSpeedTime.count() > 0) {
    curl::easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, request_.lowSpeedLimit);
    curl::easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request_.lowSpeedTime.count()));
  }
  if (request_.maxRedirects > 0) {
    curl::easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easy_setopt(easy_, CURLOPT_MAXREDIRS, request_.maxRedirects);
    curl::easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }

  const QByteArray method = request_.method.toUpper();
  // POST and PUT count as having a body even if none was given, so they announce a length of 0.
  // For other methods an empty body that is not null is enough.
  const bool hasBody = request_.bodySize >= 0 || !request_.body.isNull() || method == "POST" || method == "PUT";
  if (method == "GET") {
    curl::easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl::easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (hasBody) {
    // CURLOPT_POST turns on sending a body; a method such as PUT or PATCH then only replaces the
    // word in the request line.
    curl::easy_setopt(easy_, CURLOPT_POST, 1L);
    if (method != "POST") curl::easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.constData());
  } else {
    curl::easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.constData());
  }
  if (hasBody) {
    // A set bodySize means the body is pulled piece by piece through onRead; otherwise it is sent
    // from memory.
    if (request_.bodySize >= 0) {
      curl::easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.bodySize));
      curl::easy_setopt(easy_, CURLOPT_READFUNCTION, &HttpReply::onRead);
      curl::easy_setopt(easy_, CURLOPT_READDATA, this);
    } else {
      curl::easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      // POSTFIELDS keeps the pointer without copying, so the bytes have to stay in request_ until
      // the transfer is over.
      curl::easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.constData());
    }
  }
  // Bodies go out at once: no waiting for a 100 Continue that some servers never send.
  requestHeaders_ = curl::slist_append(requestHeaders_, "Expect:");
  for (const auto& [k, v] : request_.headers) {
    const QByteArray line = k + ": " + v;
    // The list copies each line, so the temporary is enough. The list itself is used throughout
    // the transfer and freed in the destructor.
    requestHeaders_ = curl::slist_append(requestHeaders_, line.constData());
  }
  curl::easy_setopt(easy_, CURLOPT_HTTPHEADER, requestHeaders_);

  // The file is opened before the transfer is added, so a path that cannot be written fails
  // without any network traffic.
  if (!request_.saveTo.isEmpty()) {
    file_ = std::make_unique<QFile>(request_.saveTo);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      ended_ = true;
      error_ = std::make_exception_ptr(NetError(
          NetError::Kind::Other, QStringLiteral("Cannot write %1: %2").arg(request_.saveTo, file_->errorString())));
      return;
    }
  }

  // The driver's callback holds only a weak pointer, so a pending transfer does not keep an
  // abandoned reply alive. The reply must already belong to a shared_ptr here, which send() sees
  // to.
  std::weak_ptr<HttpReply> weak = weak_from_this();
  client->driver().add(easy_, [weak](int code) {
    if (auto self = weak.lock()) self->finishWith(code);
  });
}

// Called when a connection is ready and the request is about to go out. A redirect can bring
// further calls; only the first one wakes the reader.
int HttpReply::onPrereq(void* p, char*, char*, int, int) {
  auto* self = static_cast<HttpReply*>(p);
  if (!self->opened_) {
    self->opened_ = true;
    self->wake();
  }
  return CURL_PREREQFUNC_OK;
}

size_t HttpReply::onHeader(char* data, size_t size, size_t n, void* p) {
  auto* self = static_cast<HttpReply*>(p);
  const size_t len = size * n;
  // Acts on the blank line that ends a head. Once the head is taken, later header lines such as
  // trailers are passed over. Returning anything but len would end the transfer.
  if (!endsResponseHead(data, len) || self->headDone_) return len;
  self->status_ = responseStatus(self->easy_);
  // An interim head, or a redirect curl follows: the head the caller wants comes later.
  if (self->status_ >= 200 && !self->redirecting()) {
    self->takeHead();
    self->wake();
  }
  return len;
}

// Tells whether curl will follow this response. Without a Location header there is nowhere to go,
// so a 302 is then the final answer.
bool HttpReply::redirecting() const {
  if (request_.maxRedirects <= 0) return false;
  if (status_ != 301 && status_ != 302 && status_ != 303 && status_ != 307 && status_ != 308) return false;
  return hasResponseHeader(easy_, "location");
}

void HttpReply::takeHead() {
  // Read again because onBody and finishWith can get here without onHeader having seen the final
  // head.
  status_ = responseStatus(easy_);
  headers_ = responseHeaders(easy_);
  headDone_ = true;
}

size_t HttpReply::onBody(char* data, size_t size, size_t n, void* p) {
  auto* self = static_cast<HttpReply*>(p);
  const size_t len = size * n;
  if (!self->headDone_) self->takeHead();
  if (self->file_) {
    // A short write, for instance on a full disk, returns 0, which libcurl takes as a write error.
    if (self->file_->write(data, static_cast<qint64>(len)) != static_cast<qint64>(len)) return 0;
    self->bodyBytes_ += static_cast<qint64>(len);
    return len;
  }
  if (self->request_.bodySink) {
    bool news = false;
    // An exception must not pass through libcurl's C code, so it is kept and finishWith hands it
    // to the reader.
    try {
      news = self->request_.bodySink(data, len);
    } catch (...) {
      self->sinkError_ = std::current_exception();
      return 0;  // a short count ends the transfer with a write error
    }
    self->bodyBytes_ += static_cast<qint64>(len);
    // Restarts the clock that sinkNews measures silence by, even for a piece that brings no news.
    self->lastBody_.start();
    // Waking the reader for every piece would cost a timer and a resume each; it wakes for news.
    if (news) {
      self->sinkNews_ = true;
      self->wake();
    }
    return len;
  }
  // Nothing is stored or counted before pausing, so the piece is not doubled when libcurl delivers
  // it again.
  if (self->buffered_ >= kMaxBuffered) {
    self->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // the same data comes again after the reader catches up
  }
  self->chunks_.emplace_back(data, static_cast<qsizetype>(len));
  self->buffered_ += static_cast<qint64>(len);
  self->bodyBytes_ += static_cast<qint64>(len);
  self->wake();
  return len;
}

size_t HttpReply::onRead(char* data, size_t size, size_t n, void* p) {
  auto* self = static_cast<HttpReply*>(p);
  const qint64 left = self->request_.bodySize - self->sent_;
  // Never offers more than the announced size: with bodySize 10, 8 sent and room for 16, at most 2
  // bytes are asked for.
  const size_t max = std::min<size_t>(size * n, static_cast<size_t>(std::max<qint64>(left, 0)));
  if (max == 0) return 0;
  const size_t got = self->request_.bodySource ? self->request_.bodySource(data, max) : 0;
  // The source ran dry before the announced length. Returning 0 would look like a regular end, so
  // the transfer is aborted.
  if (got == 0) return CURL_READFUNC_ABORT;
  self->sent_ += static_cast<qint64>(got);
  return got;
}

// Runs when the driver reports the end. A failed flush turns success into a write error, and an
// exception from the sink goes before curl's code, which would only say that writing failed.
void HttpReply::finishWith(int code) {
  if (ended_) return;
  ended_ = true;
  if (file_) {
    if (!file_->flush() && code == CURLE_OK) code = CURLE_WRITE_ERROR;
    file_->close();
  }
  if (sinkError_) {
    error_ = sinkError_;
  } else if (code != CURLE_OK) {
    error_ = std::make_exception_ptr(NetError::fromCurl(code, errorBuffer_));
  } else if (!headDone_) {
    takeHead();
  }
  wake();
}

// Takes the handle out of the driver first and marks the reply ended, so a late finishWith changes
// nothing. What was already written to a file stays there.
void HttpReply::abort() {
  if (ended_) return;
  detach();
  ended_ = true;
  if (file_) file_->close();
  error_ = std::make_exception_ptr(NetError(NetError::Kind::Cancelled, QStringLiteral("Request aborted")));
  wake();
}

// There is one slot, and a new wait replaces the one before, so a reply supports one waiting
// reader at a time. Without a reader this does nothing; the event is not lost, because the flags
// and the queue keep it.
void HttpReply::wake() {
  if (wakeup_) {
    wakeup_->resolve(true);
    wakeup_.reset();
  }
}

void HttpReply::resumeIfPaused() {
  // Resumes at half the limit and not just below it, so that the transfer does not stop and start
  // with each chunk. The kick makes the driver go on with the resumed handle.
  if (paused_ && !ended_ && buffered_ < kMaxBuffered / 2) {
    paused_ = false;
    curl::easy_pause(easy_, CURLPAUSE_CONT);
    if (client_ && client_->driver_) client_->driver_->kick();
  }
}

// Sleeps until ready() holds, the reply ends or the limit passes; a limit of 0 or less means no
// limit. ready() is asked first, so chunks already queued can still be read after the transfer has
// ended or failed.
QCoro::Task<void> HttpReply::waitFor(std::function<bool()> ready, std::chrono::milliseconds limit, const char* step) {
  auto self = shared_from_this();  // the reply outlives the wait
  auto timedOut = std::make_shared<bool>(false);
  const bool limited = limit.count() > 0;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (ready()) co_return;
    if (ended_) {
      if (error_) std::rethrow_exception(error_);
      co_return;
    }
    // Tested after ready() and ended_, so a result that arrives together with the timeout still
    // counts.
    if (*timedOut) {
      abort();
      throw NetError(NetError::Kind::Timeout, QStringLiteral("%1 of %2 timed out after %3 ms")
                                                  .arg(QString::fromLatin1(step), url_.toString())
                                                  .arg(limit.count()));
    }
    Deferred<bool> d;
    wakeup_ = d;
    if (limited) {
      // Each round sets a timer for what is left: with a limit of 1000 ms and a wake-up at 300,
      // the next runs 700. Older timers may fire later, after the wait is over, so the flag is
      // shared and a finished Deferred is ignored.
      const auto left = std::max<qint64>(0, limit.count() - clock.elapsed());
      QTimer::singleShot(std::chrono::milliseconds(left), [d, timedOut]() mutable {
        if (d.isDone()) return;
        *timedOut = true;
        d.resolve(false);
      });
    }
    co_await d;
  }
}

QCoro::Task<void> HttpReply::opened(std::chrono::milliseconds limit) {
  // The head also counts as opened. The error test makes a failed request throw even if its
  // connection had been opened.
  QCoro::Task<void> wait = waitFor([this] { return (opened_ || headDone_) && !error_; }, limit, "Opening the request");
  co_await wait;
}

QCoro::Task<void> HttpReply::head(std::chrono::milliseconds limit) {
  QCoro::Task<void> wait = waitFor([this] { return headDone_ && !error_; }, limit, "Response head");
  co_await wait;
  if (!headDone_) throw NetError(NetError::Kind::Socket, QStringLiteral("No response from %1").arg(url_.toString()));
}

QCoro::Task<std::optional<QByteArray>> HttpReply::next(std::chrono::milliseconds limit) {
  QCoro::Task<void> wait = waitFor([this] { return !chunks_.empty(); }, limit, "Response body");
  co_await wait;
  // waitFor came back without a chunk, which means the body ended without an error.
  if (chunks_.empty()) co_return std::nullopt;
  QByteArray chunk = std::move(chunks_.front());
  chunks_.pop_front();
  buffered_ -= chunk.size();
  resumeIfPaused();
  co_return chunk;
}

// Returns false for news from the sink and true once the transfer has ended. The limit is on
// silence, not on total time, so a long stream that keeps sending does not time out.
QCoro::Task<bool> HttpReply::sinkNews(std::chrono::milliseconds idle) {
  auto self = shared_from_this();  // the reply outlives the wait
  // Before the first piece arrives, silence is counted from the first call.
  if (!lastBody_.isValid()) lastBody_.start();
  for (;;) {
    if (ended_) {
      if (error_) std::rethrow_exception(error_);
      co_return true;
    }
    if (std::exchange(sinkNews_, false)) co_return false;
    // Pieces without news do not wake this wait, so the timer may fire though data came in. With
    // idle 1000 and a piece at 600 ms, it finds 400 ms of quiet at 1000 and sleeps 600 more.
    const qint64 quiet = lastBody_.elapsed();
    if (idle.count() > 0 && quiet >= idle.count()) {
      abort();
      throw NetError(
          NetError::Kind::Timeout,
          QStringLiteral("Response body of %1 timed out after %2 ms").arg(url_.toString()).arg(idle.count()));
    }
    Deferred<bool> d;
    wakeup_ = d;
    // One timer per wait, set for the moment the body would have been quiet for `idle`.
    if (idle.count() > 0) {
      QTimer::singleShot(std::chrono::milliseconds(idle.count() - quiet), [d]() mutable { d.resolve(false); });
    }
    co_await d;
  }
}

QCoro::Task<void> HttpReply::drain(std::chrono::milliseconds limit, QByteArray* into) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    std::chrono::milliseconds left{};
    if (limit.count() > 0) {
      // At least 1 ms, because 0 would mean no limit to next(). Chunks already queued are still
      // delivered after the time is up.
      left = std::chrono::milliseconds(std::max<qint64>(1, limit.count() - clock.elapsed()));
    }
    std::optional<QByteArray> chunk;
    bool timedOut = false;
    QCoro::Task<std::optional<QByteArray>> reading = next(left);
    try {
      chunk = co_await reading;
    } catch (const NetError& e) {
      if (e.kind() != NetError::Kind::Timeout) throw;
      timedOut = true;
    }
    // The whole body had `limit`: name that, not the slice that was left of it.
    if (timedOut)
      throw NetError(
          NetError::Kind::Timeout,
          QStringLiteral("Response body of %1 timed out after %2 ms").arg(url_.toString()).arg(limit.count()));
    if (!chunk) break;
    if (into) into->append(*chunk);
  }
}

QCoro::Task<QByteArray> HttpReply::readAll(std::chrono::milliseconds limit) {
  QByteArray all;
  QCoro::Task<void> draining = drain(limit, &all);
  co_await draining;
  co_return all;
}

// Reads the body to its end and drops it; left unread, a large one would fill the queue and stay
// paused.
QCoro::Task<void> HttpReply::discard(std::chrono::milliseconds limit) {
  QCoro::Task<void> draining = drain(limit, nullptr);
  co_await draining;
}

// ---------------------------------------------------------------------------------------------
// HttpClient

HttpClient::HttpClient(HttpOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  if (options_.userAgent.isEmpty()) options_.userAgent = defaultUserAgent();
  // Built once here and applied to each request's handle.
  caBlob_ = caBundleWith(options_.extraCaPem);
}

HttpClient::~HttpClient() {
  // Replies may outlive the client, so they are aborted while the driver they must be removed from
  // still exists.
  close();
  driver_.reset();
}

QByteArray HttpClient::defaultUserAgent() { return QByteArray("Velmora/1.0 (Qt ") + qVersion() + ")"; }

QByteArray HttpClient::caBundleWith(const QByteArray& extraPem) {
  // An empty result leaves libcurl's own certificate setting in force.
  if (extraPem.trimmed().isEmpty()) return {};
  QByteArray bundle;
  // Without libcurl no request runs, so the system's part does not matter.
  const curl_version_info_data* info =
      CurlLibrary::instance().isLoaded() ? curl::version_info(CURLVERSION_NOW) : nullptr;
  if (info && info->cainfo) {
    QFile f(QString::fromLocal8Bit(info->cainfo));
    if (f.open(QIODevice::ReadOnly)) bundle = f.readAll();
  }
  // Without the newline, the end marker of the last certificate and the begin marker of the first
  // extra one would share a line. The system's part is included because a blob replaces libcurl's
  // default file.
  if (!bundle.isEmpty() && !bundle.endsWith('\n')) bundle.append('\n');
  bundle.append(extraPem);
  return bundle;
}

void HttpClient::applyOptions(CURL* easy, const HttpOptions& o, const QByteArray& caBlob) {
  // Keeps libcurl from using signals for timeouts, which is not sound in a program with several
  // threads.
  curl::easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl::easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout.count()));
  curl::easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(o.idleConnectionLife.count()));
  curl::easy_setopt(easy, CURLOPT_USERAGENT,
                    o.userAgent.isEmpty() ? defaultUserAgent().constData() : o.userAgent.constData());
  // 2TLS asks for HTTP/2 on encrypted connections and stays with 1.1 on plain ones.
  curl::easy_setopt(easy, CURLOPT_HTTP_VERSION, o.http1Only ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_2TLS);
  curl::easy_setopt(easy, CURLOPT_BUFFERSIZE, o.receiveBuffer);
  curl::easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  // Removing a handle whose name lookup still runs would otherwise wait for the lookup thread
  // (seconds on a DNS server that never answers), on whatever thread closes the request:
  // the interface thread for the warm-up, the worker at the end of a phase.
#if LIBCURL_VERSION_NUM >= 0x075700
  curl::easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
  if (!caBlob.isEmpty()) {
    // With the COPY flag libcurl takes its own copy, so neither the struct nor the bytes need to
    // last.
    curl_blob blob{const_cast<char*>(caBlob.constData()), static_cast<size_t>(caBlob.size()), CURL_BLOB_COPY};
    curl::easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }
}

CurlMultiDriver& HttpClient::driver() {
  // Made by the first request, not with the client: a client alone does not load libcurl.
  if (!driver_) {
    driver_ = std::make_unique<CurlMultiDriver>();
    curl::multi_setopt(driver_->multi(), CURLMOPT_MAX_HOST_CONNECTIONS,
                       static_cast<long>(options_.maxConnectionsPerHost));
  }
  return *driver_;
}

std::shared_ptr<HttpReply> HttpClient::send(HttpRequest request) {
  std::shared_ptr<HttpReply> reply(new HttpReply());
  // The list holds weak pointers, used to abort open requests in close(); dead ones are removed
  // here so that it does not grow with each request.
  replies_.erase(std::remove_if(replies_.begin(), replies_.end(), [](const auto& w) { return w.expired(); }),
                 replies_.end());
  replies_.append(reply);
  reply->start(this, std::move(request));
  return reply;
}

// Loads libcurl on another thread, so that the first request does not block the caller's thread.
QCoro::Task<> HttpClient::libraryReady() {
  QFuture<void> loaded = CurlLibrary::loadOffThread();
  co_await loaded;
}

QCoro::Task<HttpResponse> HttpClient::collect(HttpRequest request, std::chrono::milliseconds limit) {
  QCoro::Task<> ready = libraryReady();
  co_await ready;
  // Has to be read before the request is moved into send().
  const bool toFile = !request.saveTo.isEmpty();
  auto reply = send(std::move(request));
  co_await reply->head(limit);
  HttpResponse out;
  if (toFile) {
    // The condition is never true, so this returns when the transfer ends and throws if it failed.
    // The limit covers head and body separately: with 1000 ms a call can take nearly 2000.
    QCoro::Task<void> wait = reply->waitFor([] { return false; }, limit, "Response body");
    co_await wait;
  } else {
    out.body = co_await reply->readAll(limit);
  }
  out.status = reply->status();
  out.headers = reply->headers();
  co_return out;
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers, std::chrono::milliseconds limit) {
  HttpRequest r;
  r.url = std::move(url);
  r.headers = std::move(headers);
  return collect(std::move(r), limit);
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpHeaders headers,
                                           std::chrono::milliseconds limit) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(body);
  r.headers = std::move(headers);
  return collect(std::move(r), limit);
}

// The body in the result stays empty, as the data goes to the file. An HTTP error status does not
// throw, and its body is written to the path too, so callers check the status.
QCoro::Task<HttpResponse> HttpClient::download(QUrl url, QString path, HttpHeaders headers,
                                               std::chrono::milliseconds limit) {
  HttpRequest r;
  r.url = std::move(url);
  r.headers = std::move(headers);
  r.saveTo = std::move(path);
  return collect(std::move(r), limit);
}

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
  std::optional<QByteArray> found;
  for (const auto& [k, v] : headers) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      // A header that occurs twice gives nothing, just as if it were absent; callers who need
      // repeated ones go through headers.
      if (found) return std::nullopt;
      found = v;
    }
  }
  return found;
}

void HttpClient::close() {
  // Works on a copy with the member already emptied, so that a send() made while replies are being
  // aborted cannot disturb the loop.
  const auto replies = replies_;
  replies_.clear();
  for (const auto& w : replies) {
    if (auto r = w.lock()) r->abort();
  }
  driver_.reset();  // the next request starts on new connections
}

// Asks without calling driver(), which would create one.
int HttpClient::openRequests() const { return driver_ ? driver_->activeCount() : 0; }

}  // namespace vlm::app
