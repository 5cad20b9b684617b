#include "desktop/meter_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

#include "desktop/private_folder.h"

namespace vlm::app {

namespace {

[[noreturn]] void notPrivate(const QString& folder) {
  throw std::runtime_error(
      QStringLiteral("%1 is not a private folder of this user").arg(QDir::toNativeSeparators(folder)).toStdString());
}

}  // namespace

QString safeFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    const char16_t u = c.unicode();
    const bool bad = u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' ||
                     u == u'|' || u == u'?' || u == u'*';
    out += bad ? QChar(u'-') : c;
  }
  qsizetype end = out.size();
  while (end > 0 && (out[end - 1] == u'.' || out[end - 1] == u' ')) --end;
  out.truncate(end);
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("Velmora") : out;
}

void writeWhole(const QString& path, const ByteList& bytes) {
  // Written beside the target and renamed over it: a write cut short (a full disk, a folder
  // that takes no new files) leaves neither a partial file nor a damaged earlier one.
  QSaveFile f(path);
  auto fail = [&path](const QString& why) {
    throw std::runtime_error(
        QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), why).toStdString());
  };
  if (!f.open(QIODevice::WriteOnly)) fail(f.errorString());
  const auto n = f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  if (n != qint64(bytes.size())) {
    const QString why = f.errorString();
    f.cancelWriting();
    fail(why);
  }
  if (!f.commit()) fail(f.errorString());
}

QString defaultShareDir() {
#ifdef _WIN32
  // The temp folder lies in the user's own profile there.
  const QString base = QDir::tempPath();
#else
  // The temp folder is shared by every user: a folder there could be anyone's, or a link.
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
  return base + QStringLiteral("/Velmora/share");
}

void openPrivateFolder(const QString& folder) {
  const QString parent = QFileInfo(folder).absolutePath();
  const QString grandParent = QFileInfo(parent).absolutePath();
  if (!QDir().mkpath(grandParent))
    throw std::runtime_error(
        QStringLiteral("Could not create %1").arg(QDir::toNativeSeparators(grandParent)).toStdString());
  for (const QString& dir : {parent, folder}) {
    const std::string path = dir.toUtf8().toStdString();
    FolderState state = privateFolderState(path);
    if (state == FolderState::Missing && !createPrivateFolder(path))
      state = privateFolderState(path);
    else if (state == FolderState::Missing)
      state = FolderState::Private;
    if (state != FolderState::Private) notPrivate(dir);
  }
}

void clearFolder(const QString& folder) {
  const QDir dir(folder);
  for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (e.isSymLink() || e.isJunction() || !e.isDir()) {
      QFile::remove(e.absoluteFilePath());
    } else {
      clearFolder(e.absoluteFilePath());
      dir.rmdir(e.fileName());
    }
  }
}

}  // namespace vlm::app
