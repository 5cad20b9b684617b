#pragma once
// The local nginx of the "update_nginx" fixture playing the product site: each test writes its
// manifests and installers under www/upd/<case>/ at run time and reads the access log to see
// which requests were sent (loggedRequests: nginx writes a line only once a request has ended,
// after its answer went out). Fault locations: /upd-stall/, /upd-e500/, /upd-e404/,
// /upd-redirect/, /upd-drip/, /upd-chunked/ (no Content-Length), /upd-stallbody/ (1000 bytes,
// then silence), /upd-cut/ (true length, a few bytes, then the connection is cut), /upd-drip1/
// (a byte a second for 12 s, no length).
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUuid>
#include <chrono>

#include <sodium.h>

#include "speedtest_support.h"

namespace vlm::test {

struct UpdateSite {
  const SpeedTestServer& server;
  QString name;  // this case's folder under www/upd

  UpdateSite(const SpeedTestServer& s, QString caseName)
      : server(s), name(caseName + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8)) {
    QDir().mkpath(folder());
  }
  QString folder() const { return server.dir + QStringLiteral("/www/upd/") + name; }
  void put(const QString& file, const QByteArray& bytes) const {
    QFile f(folder() + QLatin1Char('/') + file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.fileName().toStdString();
    f.write(bytes);
  }
  // The site's address for this case, through a location ("upd" or a fault location).
  QString base(const QString& location = QStringLiteral("upd")) const {
    return QStringLiteral("https://127.0.0.1:%1/%2/%3").arg(server.port).arg(location, name);
  }
  QString url(const QString& file, const QString& location = QStringLiteral("upd")) const {
    return base(location) + QLatin1Char('/') + file;
  }
  // Access log lines that name this case, as far as nginx has written them (markers left out).
  QList<QByteArray> requests() const {
    QList<QByteArray> out;
    for (const QByteArray& line : server.accessLog().split('\n')) {
      if (line.contains(name.toUtf8()) && !line.contains(kMarker)) out << line;
    }
    return out;
  }
  // This case's requests once at least `expected` of them are in the log and so is a marker
  // request sent now: a request whose answer came back before this call has had its line
  // written by then, so a count above `expected` shows too. Gives up after a generous limit.
  QList<QByteArray> loggedRequests(qsizetype expected) const {
    using namespace std::chrono_literals;
    spinUntil([&] { return requests().size() >= expected; }, 20s);
    // Through the fixture's plain upstream one port up, which shares the access log; HTTP/1.0,
    // so the server closes once it has answered.
    const QByteArray marker = kMarker + QByteArray::number(++markers);
    put(QString::fromLatin1(marker), "-");
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port + 1));
    if (socket.waitForConnected(20'000)) {
      socket.write("GET /upd/" + name.toUtf8() + "/" + marker + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
      while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(20'000)) socket.readAll();
    }
    const QByteArray markerPath = name.toUtf8() + "/" + marker + " ";
    EXPECT_TRUE(spinUntil([&] { return server.accessLog().contains(markerPath); }, 20s)) << "the marker was not logged";
    return requests();
  }

  static constexpr const char* kMarker = "log-marker-";
  mutable int markers = 0;
};

// An Ed25519 key pair made for one test run.
struct SigningKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  SigningKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(pk, sk);
  }
  QString publicKey() const {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64());
  }
  QString sign(const QString& message) const {
    unsigned char sig[crypto_sign_BYTES];
    const QByteArray m = message.toUtf8();
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(m.constData()),
                         static_cast<unsigned long long>(m.size()), sk);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64());
  }
};

}  // namespace vlm::test
