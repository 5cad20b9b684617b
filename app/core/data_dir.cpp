#include "core/data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QtGlobal>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/file_sync.h"

namespace vlm::app {

namespace {

std::filesystem::path fsPath(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

[[noreturn]] void fail(const QString& path, const QString& what) {
  throw std::runtime_error(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), what).toStdString());
}

}  // namespace

QString windowsDataDir(const QString& appData, const QString& userProfile) {
  QString base = appData;
  if (base.isEmpty()) base = (userProfile.isEmpty() ? QStringLiteral(".") : userProfile) + QStringLiteral("\\AppData\\Roaming");
  if (base.endsWith(QLatin1Char('\\'))) base.chop(1);
  return base + QStringLiteral("\\Corvane\\Velmora");
}

QString desktopDataDir() {
#ifdef _WIN32
  return windowsDataDir(qEnvironmentVariable("APPDATA"), qEnvironmentVariable("USERPROFILE"));
#else
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/Corvane/Velmora");
#endif
}

void setAsideDamaged(const QString& path) {
  try {
    if (!QFileInfo::exists(path)) return;
    const QString target = path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    std::error_code ec;
    if (std::filesystem::exists(fsPath(target), ec)) return;  // never overwrite an earlier damaged copy
    std::filesystem::rename(fsPath(path), fsPath(target), ec);
  } catch (...) {
    // Setting aside is best effort: the store's next save replaces the file anyway.
  }
}

bool setAsideDamagedPreferences(const QString& folder) {
#ifdef _WIN32
  const QString path = folder + QLatin1Char('\\') + QLatin1String(kPreferencesFileName);
#else
  const QString path = folder + QLatin1Char('/') + QLatin1String(kPreferencesFileName);
#endif
  QFileInfo info(path);
  if (!info.exists()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;  // locked or unreadable: leave it alone
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  file.close();

  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) return false;  // not text: a file-system level problem, not ours to move

  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error == QJsonParseError::NoError && doc.isObject()) return false;
  setAsideDamaged(path);
  return true;
}

void saveFileAtomically(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) fail(path, QStringLiteral("cannot create folder %1").arg(info.absolutePath()));

  const QString tmp = path + QStringLiteral(".tmp");
  QFile file(tmp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(path, file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString why = file.errorString();
    file.close();
    QFile::remove(tmp);
    fail(path, why);
  }
  platform::syncFileToDisk(file.handle());
  file.close();

  std::error_code ec;
  std::filesystem::rename(fsPath(tmp), fsPath(path), ec);
  if (ec) {
    QFile::remove(tmp);
    fail(path, QString::fromStdString(ec.message()));
  }
}

}  // namespace vlm::app
