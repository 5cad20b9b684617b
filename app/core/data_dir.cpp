#include "core/data_dir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtGlobal>

#include "core/data_file.h"

namespace vlm::app {

QString windowsDataDir(const QString& appData, const QString& userProfile) {
  QString base = appData;
  if (base.isEmpty())
    base = (userProfile.isEmpty() ? QStringLiteral(".") : userProfile) + QStringLiteral("\\AppData\\Roaming");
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

void setAsideDamaged(const QString& path) { moveAsideDamaged(path); }

bool setAsideDamagedPreferences(const QString& folder) {
#ifdef _WIN32
  const QString path = folder + QLatin1Char('\\') + QLatin1String(kPreferencesFileName);
#else
  const QString path = folder + QLatin1Char('/') + QLatin1String(kPreferencesFileName);
#endif
  const DataFileRead read = readDataFile(path);
  if (read.state == DataFileRead::State::Missing) return false;
  if (read.state == DataFileRead::State::Read) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &err);
    if (err.error == QJsonParseError::NoError && doc.isObject()) return false;
  }
  // Also a file that could not be read: keeping it in place would let the first setting
  // written replace it, losing every setting it holds.
  setAsideDamaged(path);
  return true;
}

void saveFileAtomically(const QString& path, const QByteArray& bytes) { writeDataFile(path, bytes); }

}  // namespace vlm::app
