#pragma once
// What the app knows about a release: the manifest's entry for Windows, its installer package,
// and the pure rules around them (version text, version order, whether a check is due, whether
// a release is newer than the running app). No I/O here; UI thread or any thread.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vlm::app {

// The Windows installer of one release for one processor architecture.
struct UpdatePackage {
  QString url;
  qint64 size = 0;
  QString sha256;     // lower-case hexadecimal
  QString signature;  // Base64 Ed25519 signature

  // A package only for an object whose "url", "sha256" and "signature" are texts and whose
  // "size" is an integer; the digest is turned to lower case.
  static std::optional<UpdatePackage> fromJson(const QJsonValue& value);
  // The same from stored JSON text (invalid JSON: none).
  static std::optional<UpdatePackage> fromJsonText(const QString& text);
  // {"url","size","sha256","signature"}, in this order, as compact JSON text.
  QString toJsonText() const;
  bool operator==(const UpdatePackage&) const = default;
};

// The newest release known.
struct ReleaseInfo {
  QString version;  // normalised
  QString url;      // the release's download page
  std::optional<qint64> build;
  std::optional<UpdatePackage> package;  // the x64 installer

  // The manifest's "windows" entry. Nothing when there is no usable entry; throws
  // std::runtime_error when "version", "url" or "notes" has the wrong type (null included), the
  // version is not a plain version or the page is not an http or https address.
  static std::optional<ReleaseInfo> fromWebsite(const QJsonObject& manifest, const QString& arch);
  bool operator==(const ReleaseInfo&) const = default;
};

// " V1.4.2-beta+7 " -> "1.4.2": trimmed, one leading v dropped, build and pre-release cut.
QString normalizeVersion(const QString& version);
// ASCII letters, digits, ".", "-" and "+" only (blanks at the ends aside), with something left
// once normalised; no path separator, markup or control character can pass.
bool isPlainVersion(const QString& version);
// An http or https address with a host: the only kind of release page the browser is asked to open.
bool isWebPageAddress(const QString& url);
// -1 when a is older than b, 1 when newer, 0 when the first three numeric parts are equal.
int compareVersions(const QString& a, const QString& b);

// Build numbers decide when both are known; otherwise the versions, never with an unknown
// running version.
bool updateAvailable(const std::optional<ReleaseInfo>& latest, const QString& currentVersion,
                     std::optional<qint64> currentBuild);

// A check is due 24 h after a failure and 7 days after a success. A stamp in the future (the
// clock went back) counts as negative age, so it is not due until the clock passes it.
bool isDue(const std::optional<QDateTime>& lastChecked, const std::optional<QDateTime>& lastFailed,
           const QDateTime& now);

// "1.2.3 (build 41)" when the build must tell two equal versions apart, else the version.
QString releaseName(const QString& version, std::optional<qint64> build, bool sameVersions);

}  // namespace vlm::app
