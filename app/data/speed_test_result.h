#pragma once
// One saved speed test. A plain value: never changed after it is made; withId makes a copy.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

#include "data/history_file.h"

namespace vlm::app {

class SpeedTestResult {
  Q_GADGET
  Q_PROPERTY(QVariant id READ idValue)
  Q_PROPERTY(QDateTime at READ at)
  Q_PROPERTY(double download READ download)
  Q_PROPERTY(double upload READ upload)
  Q_PROPERTY(double ping READ ping)
  Q_PROPERTY(double jitter READ jitter)
  Q_PROPERTY(QString net READ net)
  Q_PROPERTY(QVariant server READ serverValue)
  Q_PROPERTY(QVariant ip READ ipValue)
  Q_PROPERTY(qint64 dataUsed READ dataUsed)

 public:
  SpeedTestResult() = default;
  SpeedTestResult(QDateTime at, double download, double upload, double ping, double jitter, QString net,
                  std::optional<QString> server, std::optional<QString> ip, qint64 dataUsed);

  std::optional<qint64> id() const { return id_; }
  QDateTime at() const { return at_; }
  double download() const { return download_; }
  double upload() const { return upload_; }
  double ping() const { return ping_; }
  double jitter() const { return jitter_; }
  QString net() const { return net_; }
  std::optional<QString> server() const { return server_; }
  std::optional<QString> ip() const { return ip_; }
  qint64 dataUsed() const { return dataUsed_; }

  SpeedTestResult withId(qint64 id) const;

  // The history file's row: "ts", "download", "upload", "ping", "jitter", "net", "server",
  // "ip", "data_used", then "id" when set.
  history::Row toRow() const;
  // Throws std::invalid_argument when the row breaks a reading rule.
  static SpeedTestResult fromRow(const history::Row& row);

  bool operator==(const SpeedTestResult&) const = default;

 private:
  QVariant idValue() const { return id_ ? QVariant(*id_) : QVariant(); }
  QVariant serverValue() const { return server_ ? QVariant(*server_) : QVariant(); }
  QVariant ipValue() const { return ip_ ? QVariant(*ip_) : QVariant(); }

  std::optional<qint64> id_;
  QDateTime at_;
  double download_ = 0;
  double upload_ = 0;
  double ping_ = 0;
  double jitter_ = 0;
  QString net_ = QStringLiteral("other");
  std::optional<QString> server_;
  std::optional<QString> ip_;
  qint64 dataUsed_ = 0;
};

}  // namespace vlm::app

Q_DECLARE_METATYPE(vlm::app::SpeedTestResult)
