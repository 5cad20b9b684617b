#include "features/update/release_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QStringList>

#include <stdexcept>

namespace vlm::app {

namespace {
// A JSON number that is a whole number exactly representable as a 64-bit integer.
std::optional<qint64> jsonInteger(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  // QJsonValue keeps integers read from text exactly; toInteger(default) tells them apart.
  const QVariant var = v.toVariant();
  if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int || var.typeId() == QMetaType::ULongLong) {
    return var.toLongLong();
  }
  return std::nullopt;
}
}  // namespace

std::optional<UpdatePackage> UpdatePackage::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue url = o.value(QLatin1String("url"));
  const QJsonValue sha = o.value(QLatin1String("sha256"));
  const QJsonValue sig = o.value(QLatin1String("signature"));
  const auto size = jsonInteger(o.value(QLatin1String("size")));
  if (!url.isString() || !sha.isString() || !sig.isString() || !size) return std::nullopt;
  return UpdatePackage{url.toString(), *size, sha.toString().toLower(), sig.toString()};
}

std::optional<UpdatePackage> UpdatePackage::fromJsonText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return fromJson(doc.object());
}

QString UpdatePackage::toJsonText() const {
  // Written by hand: QJsonObject sorts its keys, and the stored form keeps this order.
  auto quoted = [](const QString& s) {
    const QByteArray arr = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(arr.mid(1, arr.size() - 2));
  };
  return QStringLiteral("{\"url\":%1,\"size\":%2,\"sha256\":%3,\"signature\":%4}")
      .arg(quoted(url))
      .arg(size)
      .arg(quoted(sha256), quoted(signature));
}

std::optional<ReleaseInfo> ReleaseInfo::fromWebsite(const QJsonObject& manifest, const QString& arch) {
  const QJsonValue windows = manifest.value(QLatin1String("windows"));
  if (!windows.isObject()) return std::nullopt;
  const QJsonObject w = windows.toObject();
  // null reads as absent, as a missing member does.
  auto member = [&w](const char* key) {
    const QJsonValue v = w.value(QLatin1String(key));
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
  };
  const QJsonValue version = member("version");
  const QJsonValue url = member("url");
  if (!version.isUndefined() && !version.isString()) throw std::runtime_error("\"version\" is not a text");
  if (!url.isUndefined() && !url.isString()) throw std::runtime_error("\"url\" is not a text");
  const QJsonValue notes = member("notes");
  if (!notes.isUndefined() && !notes.isString()) throw std::runtime_error("\"notes\" is not a text");
  if (version.isUndefined() || url.isUndefined()) return std::nullopt;

  const QJsonValue appimage = w.value(QLatin1String("appimage"));
  const QJsonValue packages =
      (!appimage.isUndefined() && !appimage.isNull()) ? appimage : w.value(QLatin1String("installer"));
  ReleaseInfo r;
  r.version = normalizeVersion(version.toString());
  r.url = url.toString();
  r.build = jsonInteger(w.value(QLatin1String("build")));
  if (!arch.isEmpty() && packages.isObject()) r.package = UpdatePackage::fromJson(packages.toObject().value(arch));
  return r;
}

QString normalizeVersion(const QString& version) {
  QString v = version.trimmed();
  if (v.startsWith(QLatin1Char('v')) || v.startsWith(QLatin1Char('V'))) v.remove(0, 1);
  if (const auto plus = v.indexOf(QLatin1Char('+')); plus >= 0) v.truncate(plus);
  if (const auto minus = v.indexOf(QLatin1Char('-')); minus >= 0) v.truncate(minus);
  return v;
}

int compareVersions(const QString& a, const QString& b) {
  const QStringList pa = normalizeVersion(a).split(QLatin1Char('.'));
  const QStringList pb = normalizeVersion(b).split(QLatin1Char('.'));
  auto part = [](const QStringList& parts, int i) -> qint64 {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const qint64 n = parts[i].toLongLong(&ok);
    return ok ? n : 0;
  };
  // Only major, minor and patch count.
  for (int i = 0; i < 3; ++i) {
    const qint64 x = part(pa, i);
    const qint64 y = part(pb, i);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool updateAvailable(const std::optional<ReleaseInfo>& latest, const QString& currentVersion,
                     std::optional<qint64> currentBuild) {
  if (!latest) return false;
  if (latest->build && currentBuild) return *latest->build > *currentBuild;
  if (currentVersion.isEmpty()) return false;
  return compareVersions(latest->version, currentVersion) == 1;
}

bool isDue(const std::optional<QDateTime>& lastChecked, const std::optional<QDateTime>& lastFailed,
           const QDateTime& now) {
  constexpr qint64 kRetryAfterFailureMs = 24LL * 3600 * 1000;
  constexpr qint64 kRecheckAfterSuccessMs = 7LL * 24 * 3600 * 1000;
  const bool failureOld = !lastFailed || lastFailed->msecsTo(now) >= kRetryAfterFailureMs;
  const bool successOld = !lastChecked || lastChecked->msecsTo(now) >= kRecheckAfterSuccessMs;
  return failureOld && successOld;
}

QString releaseName(const QString& version, std::optional<qint64> build, bool sameVersions) {
  if (sameVersions && build) return QStringLiteral("%1 (build %2)").arg(version).arg(*build);
  return version;
}

}  // namespace vlm::app
