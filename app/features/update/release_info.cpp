#include "features/update/release_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QStringList>
#include <QUrl>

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
  // Only a missing member is absent; null is a value of another type and fails the check.
  const QJsonValue version = w.value(QLatin1String("version"));
  const QJsonValue url = w.value(QLatin1String("url"));
  if (!version.isUndefined() && !version.isString()) throw std::runtime_error("\"version\" is not a text");
  if (!url.isUndefined() && !url.isString()) throw std::runtime_error("\"url\" is not a text");
  const QJsonValue notes = w.value(QLatin1String("notes"));
  if (!notes.isUndefined() && !notes.isString()) throw std::runtime_error("\"notes\" is not a text");
  if (version.isUndefined() || url.isUndefined()) return std::nullopt;
  // The version names the installer's file and is shown to the user: nothing but a version.
  if (!isPlainVersion(version.toString())) throw std::runtime_error("\"version\" is not a plain version");
  // The browser opens it: a javascript:, file: or custom-handler address never gets that far.
  if (!isWebPageAddress(url.toString())) throw std::runtime_error("\"url\" is not an http or https address");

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

bool isWebPageAddress(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool isPlainVersion(const QString& version) {
  const QString v = version.trimmed();
  if (v.isEmpty()) return false;
  for (const QChar c : v) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'.' ||
                    u == u'-' || u == u'+';
    if (!ok) return false;
  }
  // "v", "+7" or "-rc1" alone leave nothing to name a release by.
  return !normalizeVersion(v).isEmpty();
}

QString normalizeVersion(const QString& version) {
  QString v = version.trimmed();
  if (v.startsWith(QLatin1Char('v')) || v.startsWith(QLatin1Char('V'))) v.remove(0, 1);
  if (const auto plus = v.indexOf(QLatin1Char('+')); plus >= 0) v.truncate(plus);
  if (const auto minus = v.indexOf(QLatin1Char('-')); minus >= 0) v.truncate(minus);
  return v;
}

// Not QVersionNumber: its reading stops at the first part that is not a number ("1.x.3" would
// be 1, where the rule reads 1.0.3), holds parts in an int, and ranks 1.2.0 above 1.2.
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
