#pragma once
// The app's one HTTP layer, over libcurl (core/curl_multi_driver.h drives the transfers).
// HttpClient is the awaitable client for the main thread: requests with headers and bodies,
// streamed or collected responses, downloads to a file, per-step time-outs and cancellation. libcurl itself is loaded
// by the first transfer (core/curl_library.h); without it every request fails with a NetError that says why.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "core/curl_multi_driver.h"
#include "core/deferred.h"
#include "core/net_error.h"

struct curl_slist;

namespace vlm::app {

struct HttpOptions {
  std::chrono::milliseconds connectTimeout{8000};
  std::chrono::seconds idleConnectionLife{15};
  int maxConnectionsPerHost = 8;
  QByteArray userAgent;   // empty: HttpClient::defaultUserAgent()
  QByteArray extraCaPem;  // trusted on top of the system's store
  bool http1Only = true;
  // The library's receive buffer per transfer; large buffers cut the call count at high rates.
  long receiveBuffer = 256 * 1024;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The head of the latest response curl has read on `easy`, as curl parsed it: the status, and
// that response's own headers in the order received (interim 1xx heads and trailers left out).
// Valid from the blank line that ends the head, inside the header callback too.
int responseStatus(CURL* easy);
HttpHeaders responseHeaders(CURL* easy);
bool hasResponseHeader(CURL* easy, const char* name);
// Whether a line that curl hands the header callback is the blank one ending a head.
bool endsResponseHead(const char* line, size_t length);

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaders headers;
  QByteArray body;  // sent when bodySize < 0
  // A streamed body: `bodySize` bytes pulled through `bodySource`, which copies up to `max`
  // bytes into `dest` and returns how many (0 ends early, which fails the request).
  qint64 bodySize = -1;
  std::function<size_t(char* dest, size_t max)> bodySource;
  QString saveTo;  // when set, the body goes to this file instead of the reader
  // When set, the body goes to this call piece by piece straight from the library's receive
  // buffer: nothing is copied or held, and the reader awaits sinkNews() instead of next(). It
  // runs inside the library's callback, so it must not await or touch the client; it returns
  // true when the reader should wake (it has news, a new percent say). What it throws ends the
  // exchange and is what sinkNews() throws.
  std::function<bool(const char* data, size_t size)> bodySink{};
  // A transfer slower than `lowSpeedLimit` bytes per second for `lowSpeedTime` fails with a
  // Timeout (0: no floor). A peer that drips a byte now and then never trips a per-chunk limit.
  long lowSpeedLimit = 0;
  std::chrono::seconds lowSpeedTime{0};
  // Redirects followed (0: a redirect is the response); only to https, so that a redirect
  // cannot downgrade the connection.
  long maxRedirects = 0;
};

class HttpClient;

// A whole response, collected.
struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  QByteArray body;
  std::optional<QByteArray> header(const QByteArray& name) const;
};

// One exchange. The head, the body chunks and the end are awaited in order; aborting or
// closing the client fails every pending and later wait with a Cancelled error.
class HttpReply : public std::enable_shared_from_this<HttpReply> {
 public:
  ~HttpReply();
  // Waits until the connection is made (TLS included) and the request is about to go out.
  QCoro::Task<void> opened(std::chrono::milliseconds limit = {});
  // Waits for the status line and headers. `limit` 0 means no limit of its own.
  QCoro::Task<void> head(std::chrono::milliseconds limit = {});
  // The next body chunk, or nothing at the end of the body.
  QCoro::Task<std::optional<QByteArray>> next(std::chrono::milliseconds limit = {});
  // With a body sink: waits until the sink has news (false) or the body has ended (true).
  // Fails with a Timeout once `idle` passes without a body byte (0: no limit of its own).
  QCoro::Task<bool> sinkNews(std::chrono::milliseconds idle = {});
  // The whole (remaining) body; waits for the end of the exchange.
  QCoro::Task<QByteArray> readAll(std::chrono::milliseconds limit = {});
  // Reads and drops the rest of the body.
  QCoro::Task<void> discard(std::chrono::milliseconds limit = {});

 private:
  // Reads to the end within `limit` overall, appending to `into` when given.
  QCoro::Task<void> drain(std::chrono::milliseconds limit, QByteArray* into);

 public:
  void abort();

  int status() const { return status_; }
  const HttpHeaders& headers() const { return headers_; }
  // The value of the single header of that name (case-insensitive), or nothing.
  std::optional<QByteArray> header(const QByteArray& name) const;
  qint64 bodyBytes() const { return bodyBytes_; }
  QUrl url() const { return url_; }

 private:
  friend class HttpClient;
  HttpReply() = default;
  void start(HttpClient* client, HttpRequest request);
  void finishWith(int curlCode);
  void wake();
  void detach();
  void resumeIfPaused();
  bool redirecting() const;
  void takeHead();
  QCoro::Task<void> waitFor(std::function<bool()> ready, std::chrono::milliseconds limit, const char* step);
  static size_t onHeader(char* data, size_t size, size_t n, void* self);
  static size_t onBody(char* data, size_t size, size_t n, void* self);
  static size_t onRead(char* data, size_t size, size_t n, void* self);
  static int onPrereq(void* self, char* conn_primary_ip, char* conn_local_ip, int conn_primary_port,
                      int conn_local_port);

  QPointer<HttpClient> client_;
  CURL* easy_ = nullptr;
  curl_slist* requestHeaders_ = nullptr;
  HttpRequest request_;
  QUrl url_;
  int status_ = 0;
  HttpHeaders headers_;
  bool headDone_ = false;
  bool opened_ = false;
  bool ended_ = false;
  bool paused_ = false;
  std::exception_ptr error_;
  std::exception_ptr sinkError_;  // what the body sink threw, kept for finishWith
  bool sinkNews_ = false;
  QElapsedTimer lastBody_;  // restarted at every piece of the body
  std::deque<QByteArray> chunks_;
  qint64 buffered_ = 0;
  qint64 bodyBytes_ = 0;
  qint64 sent_ = 0;
  std::unique_ptr<QFile> file_;
  std::optional<Deferred<bool>> wakeup_;
  char errorBuffer_[256] = {};
};

class HttpClient : public QObject {
  Q_OBJECT
 public:
  explicit HttpClient(HttpOptions options = {}, QObject* parent = nullptr);
  ~HttpClient() override;  // same as close()

  // "Velmora/1.0 (Qt <version>)".
  static QByteArray defaultUserAgent();
  // The system CA bundle followed by `extraPem` (empty when there is nothing extra).
  static QByteArray caBundleWith(const QByteArray& extraPem);
  // Applies the connection settings shared by every transfer of this app to an easy handle.
  static void applyOptions(CURL* easy, const HttpOptions& options, const QByteArray& caBlob);

  // Ends when libcurl is open. The process's first call opens it on a pool thread (8-25 ms with
  // its TLS stack); code on the interface thread awaits this before its first send().
  static QCoro::Task<> libraryReady();
  // Starts a request at once; await its head and body through the reply.
  std::shared_ptr<HttpReply> send(HttpRequest request);
  // Convenience: GET or POST and collect the whole response (any status). `limit` applies to
  // the head and to the body separately.
  QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, std::chrono::milliseconds limit = {});
  QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {},
                                 std::chrono::milliseconds limit = {});
  // Streams the body into `path` (any status); yields the response without its body.
  QCoro::Task<HttpResponse> download(QUrl url, QString path, HttpHeaders headers = {},
                                     std::chrono::milliseconds limit = {});

  // Aborts every exchange and drops every open connection. The client stays usable.
  void close();
  int openRequests() const;

 private:
  friend class HttpReply;
  CurlMultiDriver& driver();
  QCoro::Task<HttpResponse> collect(HttpRequest request, std::chrono::milliseconds limit);

  HttpOptions options_;
  QByteArray caBlob_;
  std::unique_ptr<CurlMultiDriver> driver_;
  QList<std::weak_ptr<HttpReply>> replies_;
};

}  // namespace vlm::app
