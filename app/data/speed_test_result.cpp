#include "data/speed_test_result.h"

#include <cmath>
#include <stdexcept>

namespace vlm::app {

namespace {
// JSON cannot hold NaN or infinity; a figure that is not a number is stored as 0.
double finite(double d) { return std::isfinite(d) ? d : 0.0; }

[[noreturn]] void bad(const QString& what) { throw std::invalid_argument(what.toStdString()); }

const json::Value& required(const json::Object& row, const char* key) {
  const json::Value* v = json::find(row, QString::fromLatin1(key));
  if (!v) bad(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
  return *v;
}

qint64 integerField(const json::Object& row, const char* key) {
  const json::Value& v = required(row, key);
  if (!v.isInteger()) bad(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
  return v.integer();
}

double numberField(const json::Object& row, const char* key) {
  const json::Value& v = required(row, key);
  if (!v.isNumber()) bad(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
  return v.number();
}

std::optional<QString> optionalText(const json::Object& row, const char* key) {
  const json::Value* v = json::find(row, QString::fromLatin1(key));
  if (!v || v->isNull()) return std::nullopt;
  if (!v->isString()) bad(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return v->string();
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

SpeedTestResult SpeedTestResult::withId(qint64 id) const {
  SpeedTestResult copy = *this;
  copy.id_ = id;
  return copy;
}

json::Object SpeedTestResult::toRow() const {
  auto text = [](const std::optional<QString>& s) { return s ? json::Value::string(*s) : json::Value::null(); };
  json::Object row{
      {QStringLiteral("ts"), json::Value::integer(at_.toMSecsSinceEpoch())},
      {QStringLiteral("download"), json::Value::real(download_)},
      {QStringLiteral("upload"), json::Value::real(upload_)},
      {QStringLiteral("ping"), json::Value::real(ping_)},
      {QStringLiteral("jitter"), json::Value::real(jitter_)},
      {QStringLiteral("net"), json::Value::string(net_)},
      {QStringLiteral("server"), text(server_)},
      {QStringLiteral("ip"), text(ip_)},
      {QStringLiteral("data_used"), json::Value::integer(dataUsed_)},
  };
  if (id_) row.emplace_back(QStringLiteral("id"), json::Value::integer(*id_));
  return row;
}

SpeedTestResult SpeedTestResult::fromRow(const json::Object& row) {
  SpeedTestResult r;
  if (const json::Value* id = json::find(row, QStringLiteral("id")); id && !id->isNull()) {
    if (!id->isInteger()) bad(QStringLiteral("\"id\" is not an integer"));
    r.id_ = id->integer();
  }
  r.at_ = QDateTime::fromMSecsSinceEpoch(integerField(row, "ts"));
  r.download_ = numberField(row, "download");
  r.upload_ = numberField(row, "upload");
  r.ping_ = numberField(row, "ping");
  r.jitter_ = numberField(row, "jitter");
  const json::Value& net = required(row, "net");
  if (!net.isString()) bad(QStringLiteral("\"net\" is not a text"));
  r.net_ = net.string();
  r.server_ = optionalText(row, "server");
  r.ip_ = optionalText(row, "ip");
  r.dataUsed_ = integerField(row, "data_used");
  return r;
}

}  // namespace vlm::app
