#pragma once
// The local nginx of the "update_nginx" fixture playing the product site: each test writes its
// manifests and installers under www/upd/<case>/ at run time and reads the access log to see
// which requests were sent. Fault locations: /upd-stall/, /upd-e500/, /upd-e404/,
// /upd-redirect/, /upd-drip/, /upd-chunked/ (no Content-Length), /upd-stallbody/ (1000 bytes,
// then silence), /upd-cut/ (true length, a few bytes, then the connection is cut).
#include <QDir>
#include <QFile>
#include <QUuid>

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
  // Access log lines that name this case.
  QList<QByteArray> requests() const {
    QList<QByteArray> out;
    for (const QByteArray& line : server.accessLog().split('\n')) {
      if (line.contains(name.toUtf8())) out << line;
    }
    return out;
  }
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
