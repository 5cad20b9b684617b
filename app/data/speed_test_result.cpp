/*
 * Builds speed test results and converts them to and from the rows of the history file. A new
 * result passes its figures through finite in the constructor, while one read from a row takes the
 * fields as history::readRow delivers them.
 */
#include "data/speed_test_result.h"

#include <cmath>

namespace vlm::app {

namespace {
// JSON cannot hold NaN or infinity; a figure that is not a number is stored as 0.
double finite(double d) { return std::isfinite(d) ? d : 0.0; }

std::optional<QString> text(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return QString::fromStdString(*s);
}
}  // namespace

SpeedTestResult::SpeedTestResult(QDateTime at, double download, double upload, double ping, double jitter, QString net,
                                 std::optional<QString> server, std::optional<QString> ip, qint64 dataUsed)
    : at_(std::move(at)),
      download_(finite(download)),
      upload_(finite(upload)),
      ping_(finite(ping)),
      jitter_(finite(jitter)),
      net_(std::move(net)),
      server_(std::move(server)),
      ip_(std::move(ip)),
      dataUsed_(dataUsed) {}

// Replaces an id that is already set; the original stays as it was.
SpeedTestResult SpeedTestResult::withId(qint64 id) const {
  SpeedTestResult copy = *this;
  copy.id_ = id;
  return copy;
}

history::Row SpeedTestResult::toRow() const {
  // An absent text becomes null, which keeps it apart from an empty one.
  auto orNull = [](const std::optional<QString>& s) {
    return s ? history::Row(s->toStdString()) : history::Row(nullptr);
  };
  history::Row row = history::Row::object();
  // Only the instant is stored, not the time zone; fromRow gives it back in local time.
  row["ts"] = at_.toMSecsSinceEpoch();
  row["download"] = download_;
  row["upload"] = upload_;
  row["ping"] = ping_;
  row["jitter"] = jitter_;
  row["net"] = net_.toStdString();
  row["server"] = orNull(server_);
  row["ip"] = orNull(ip_);
  row["data_used"] = dataUsed_;
  // A result without an id gets no "id" key at all, not a null.
  if (id_) row["id"] = *id_;
  return row;
}

SpeedTestResult SpeedTestResult::fromRow(const history::Row& row) {
  // Called before any field is filled, so a row it refuses throws and yields no half-made result.
  const history::RowFields f = history::readRow(row);
  SpeedTestResult r;
  r.id_ = f.id;
  r.at_ = QDateTime::fromMSecsSinceEpoch(f.ts);
  r.download_ = f.download;
  r.upload_ = f.upload;
  r.ping_ = f.ping;
  r.jitter_ = f.jitter;
  r.net_ = QString::fromStdString(f.net);
  r.server_ = text(f.server);
  r.ip_ = text(f.ip);
  r.dataUsed_ = f.dataUsed;
  return r;
}

}  // namespace vlm::app
