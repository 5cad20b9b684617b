// HttpClient against the local nginx: bodies in both directions, downloads to a file, the
// trusted certificate, step time-outs, cut connections and cancellation; and heads as a
// scripted loopback server sends them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/http_client.h"
#include "speedtest_support.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;

namespace {

// A client built with these options accepts the local server's certificate, because its CA is
// supplied as an extra root. One built with default options fails the handshake.
HttpOptions trusting(const vlm::test::SpeedTestServer& server) {
  HttpOptions o;
  o.extraCaPem = server.caPem;
  return o;
}

// A file that can't be opened reads as an empty array, so comparing it with a body that has bytes
// fails the test.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `fn` and hands back the kind of the NetError it throws. When nothing is thrown, the test is
// marked failed but goes on, with Other as a filler value. Exceptions of other types pass through
// to the caller.
NetError::Kind failureKind(auto&& fn) {
  try {
    fn();
  } catch (const NetError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no NetError";
  return NetError::Kind::Other;
}

}  // namespace

TEST(HttpClientTest, GetReturnsTheBodyAndHeaders) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  HttpClient client(trusting(server));
  const HttpResponse r = run(client.get(server.url(QStringLiteral("/__down?bytes=100000"))));
  EXPECT_EQ(r.status, 200);
  // The query's byte count names the file that is served: bytes=100000 gives www/down/100000. No
  // such file backs bytes=7 below, hence its 404.
  EXPECT_EQ(r.body, fileBytes(server.dir + QStringLiteral("/www/down/100000")));
  EXPECT_EQ(r.header("CF-RAY"), QByteArray("8f0a1b2c3d4e5f60-LHR"));
  EXPECT_EQ(r.header("cf-meta-city"), QByteArray("London"));
  EXPECT_FALSE(r.header("x-missing"));

  const HttpResponse missing = run(client.get(server.url(QStringLiteral("/__down?bytes=7"))));
  EXPECT_EQ(missing.status, 404);  // any status is a response, not a failure
}

TEST(HttpClientTest, StreamedUploadIsReadWholeByTheServer) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  HttpClient client(trusting(server));
  // 3,145,745 bytes: the odd 17 keeps the size from being a multiple of a power-of-two buffer, so
  // the last piece asked for has to be a short one.
  constexpr qint64 kSize = 3 * 1024 * 1024 + 17;
  qint64 produced = 0;
  HttpRequest req;
  req.method = "POST";
  req.url = server.url(QStringLiteral("/__up?tag=streamed"));
  req.headers = {{"content-type", "application/octet-stream"}};
  req.bodySize = kSize;
  // The source fills whatever room it is offered and never signals an end, so only `bodySize`
  // stops the upload. `produced` adds up the room offered, and its check below would fail if the
  // client asked for even one byte beyond the declared size.
  req.bodySource = [&](char* dest, size_t max) {
    std::memset(dest, 'v', max);
    produced += static_cast<qint64>(max);
    return max;
  };
  auto reply = client.send(req);
  run(reply->head(10s));
  EXPECT_EQ(reply->status(), 200);
  EXPECT_EQ(run(reply->readAll(10s)).trimmed(), QByteArray("ok"));
  EXPECT_EQ(produced, kSize);
  // nginx logged the whole request body as read (its line comes once the request has ended,
  // after the answer went out).
  const auto found = [&] {
    for (const QByteArray& line : server.accessLog().split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      // The field count is tested first because it guards the indexing: the empty piece after the
      // log's last newline splits into a single field. The size is a lower bound, so a logged
      // count that covers more than the body still matches.
      if (f.size() == 6 && f[0] == "POST" && f[1] == "/__up" && f[3] == "200" && f[4].toLongLong() >= kSize)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(vlm::test::spinUntil(found, 20s)) << server.accessLog().right(500).constData();

  const HttpResponse small = run(client.post(server.url(QStringLiteral("/__up")), QByteArray(1000, 'x')));
  EXPECT_EQ(small.status, 200);
}

TEST(HttpClientTest, DownloadToAFile) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  QTemporaryDir tmp;
  HttpClient client(trusting(server));
  const QString path = tmp.path() + QStringLiteral("/body.bin");
  const HttpResponse r = run(client.download(server.url(QStringLiteral("/__down?bytes=1000000")), path));
  EXPECT_EQ(r.status, 200);
  // The bytes went to the file, so the response carries status and headers but no second copy in
  // memory.
  EXPECT_TRUE(r.body.isEmpty());
  EXPECT_EQ(fileBytes(path), fileBytes(server.dir + QStringLiteral("/www/down/1000000")));
}

TEST(HttpClientTest, TheServerCertificateMustBeTrusted) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  HttpClient untrusting;
  EXPECT_EQ(failureKind([&] { run(untrusting.get(server.url(QStringLiteral("/__down?bytes=0")))); }),
            NetError::Kind::Tls);
}

TEST(HttpClientTest, FaultsEndWithTheirKindOfError) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  HttpClient client(trusting(server));
  struct Case {
    const char* name;
    QString path;
    NetError::Kind kind;
    // Upper bound on the whole exchange, well above the 700 ms step limit passed below. The
    // stalled head should end at about 700 ms and has until 2000 ms on a slow machine.
    qint64 maxMs;
  };
  const Case cases[] = {
      {"stalled head", QStringLiteral("/stall/__down?bytes=0"), NetError::Kind::Timeout, 2000},
      {"cut mid-body", QStringLiteral("/reset/__down?bytes=0"), NetError::Kind::Socket, 3000},
      {"short body", QStringLiteral("/short/__down?bytes=0"), NetError::Kind::Socket, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureKind([&] { run(client.get(server.url(c.path), {}, 700ms)); }), c.kind);
    EXPECT_LT(clock.elapsed(), c.maxMs);
  }
  // The client still works afterwards.
  EXPECT_EQ(run(client.get(server.url(QStringLiteral("/__down?bytes=1000")))).body.size(), 1000);
}

TEST(HttpClientTest, CloseAbortsEveryExchangeAtOnce) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  HttpClient client(trusting(server));
  auto stalled =
      client.send(HttpRequest{"GET", server.url(QStringLiteral("/stall/__down?bytes=0")), {}, {}, -1, {}, {}});
  auto big = client.send(HttpRequest{"GET", server.url(QStringLiteral("/__down?bytes=50000000")), {}, {}, -1, {}, {}});
  run(big->head(5s));
  // Both count as open: one still waits for its head, the other has its head but an unread body.
  EXPECT_EQ(client.openRequests(), 2);
  // Both waits begin before the close and get 50 ms to settle, so the close has to end waits in
  // progress, not merely refuse new ones.
  auto waitingHead = stalled->head();
  auto readingBody = big->readAll();
  vlm::test::spinFor(50ms);
  QElapsedTimer clock;
  clock.start();
  client.close();
  // Checked without turning the event loop in between: the count must be zero by the time `close`
  // returns.
  EXPECT_EQ(client.openRequests(), 0);
  EXPECT_EQ(failureKind([&] { run(std::move(waitingHead), 2s); }), NetError::Kind::Cancelled);
  EXPECT_EQ(failureKind([&] { run(std::move(readingBody), 2s); }), NetError::Kind::Cancelled);
  EXPECT_LT(clock.elapsed(), 1000);
  // A slow reader holds the transfer back instead of buffering 50 MB.
  auto paced =
      client.send(HttpRequest{"GET", server.url(QStringLiteral("/__down?bytes=50000000")), {}, {}, -1, {}, {}});
  // The client was closed above and still takes this new request, so `close` ends the current
  // exchanges without retiring the client.
  run(paced->head(5s));
  vlm::test::spinFor(300ms);
  EXPECT_LT(paced->bodyBytes(), 16 * 1024 * 1024);
  // An empty chunk result ends the loop. The full total shows that holding the transfer back lost
  // and repeated nothing.
  qint64 total = 0;
  while (auto chunk = run(paced->next(10s))) total += chunk->size();
  EXPECT_EQ(total, 50'000'000);
}

TEST(HttpClientTest, DroppingAReplyCancelsIt) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  HttpClient client(trusting(server));
  {
    // A stalled head keeps the exchange open for as long as the reply lives, so the count of 1
    // can't be missed by an early finish. Leaving the block destroys the reply, and the count must
    // drop right then.
    auto reply =
        client.send(HttpRequest{"GET", server.url(QStringLiteral("/stall/__down?bytes=0")), {}, {}, -1, {}, {}});
    vlm::test::spinFor(50ms);
    EXPECT_EQ(client.openRequests(), 1);
  }
  EXPECT_EQ(client.openRequests(), 0);
}

TEST(HttpClientTest, UserAgentNamesTheAppAndToolkit) {
  // Only the two ends are compared, since the text between them depends on the Qt in use.
  EXPECT_TRUE(HttpClient::defaultUserAgent().startsWith("Velmora/1.0 (Qt "));
  EXPECT_TRUE(HttpClient::defaultUserAgent().endsWith(")"));
}

namespace {

// A plain-HTTP listener on loopback that answers every request with the same bytes and closes.
class ScriptedServer {
 public:
  explicit ScriptedServer(QByteArray reply) : reply_(std::move(reply)) {
    // No port is given, so the system picks a free one. `url()` reads it back, which works only
    // after this call.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // The socket is also the context object, so the handler goes away with it and can't run on
        // a dead pointer.
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request_ += s->readAll();
          // A request head may arrive in pieces. Nothing is sent until the blank line that ends it
          // has been seen.
          if (!request_.contains("\r\n\r\n")) return;
          s->write(reply_);
          // Closes only after the queued reply has been written out, so the client gets all of it
          // before the connection ends.
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }

 private:
  QTcpServer server_;
  QByteArray reply_;
  QByteArray request_;
};

}  // namespace

TEST(HttpClientTest, TheHeadIsTheFinalResponsesOwn) {
  struct Case {
    const char* name;
    QByteArray reply;
    int status;
    // Compared as a whole list, so order, repeats and the spelling of names all count. Values are
    // expected without surrounding blanks: "x-twice:  2 " becomes {"x-twice", "2"}. X-Interim and
    // X-Tail are absent from their lists because neither belongs to the final head.
    HttpHeaders headers;
  };
  const Case cases[] = {
      {"an interim head first",
       "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\nHTTP/1.1 200 OK\r\nX-Final: a\r\nContent-Length: 2\r\n\r\nok",
       200,
       {{"X-Final", "a"}, {"Content-Length", "2"}}},
      {"a header twice, in order",
       "HTTP/1.1 404 Not Found\r\nX-Twice: 1\r\nx-twice:  2 \r\nContent-Length: 0\r\n\r\n",
       404,
       {{"X-Twice", "1"}, {"x-twice", "2"}, {"Content-Length", "0"}}},
      {"trailers after the body",
       "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-Tail: t\r\n\r\n",
       201,
       {{"Transfer-Encoding", "chunked"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.reply);
    // Default options are enough here, as the scripted server speaks plain HTTP and no certificate
    // is involved.
    HttpClient client;
    const HttpResponse r = run(client.get(server.url(), {}, 5000ms));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.headers, c.headers);
  }
  // The full list keeps both lines of a repeated header, but the lookup by name gives an empty
  // result, just as for a header that was not sent.
  ScriptedServer twice("HTTP/1.1 200 OK\r\nX-Twice: 1\r\nX-Twice: 2\r\nContent-Length: 0\r\n\r\n");
  HttpClient client;
  EXPECT_FALSE(run(client.get(twice.url(), {}, 5000ms)).header("x-twice")) << "two values are no single value";
}
