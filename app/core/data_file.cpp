/*
 * Adapts Qt strings and byte arrays to the Qt-free files layer, which does the disk work. Reading
 * folds that layer's statuses into three states. writeDataFile does not check for an unread file
 * itself, so a store tracking keptUnread calls refuseToReplaceUnreadFile first.
 */
#include "core/data_file.h"

#include <QStringDecoder>

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "core/file_access.h"

namespace vlm::app {

namespace {

// Going through UTF-16 keeps non-ASCII names intact whatever the narrow code page is.
std::filesystem::path fsPath(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

}  // namespace

DataFileRead readDataFile(const QString& path, bool checkUtf8) {
  DataFileRead out;
  files::ReadResult r = files::readRegularFile(fsPath(path));
  switch (r.status) {
    case files::ReadStatus::Missing:
      return out;
    case files::ReadStatus::Ok:
      break;
    // NotAFile, TooLarge and Unreadable all become Damaged; only problem still tells them apart.
    default:
      out.state = DataFileRead::State::Damaged;
      out.problem = QString::fromStdString(r.problem);
      return out;
  }
  if (checkUtf8) {
    // Stateless makes a sequence cut off at the end of the file an error, not a remainder held for
    // more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the text must be made for the check to run.
    const QString text = utf8.decode(QByteArrayView(r.bytes.data(), static_cast<qsizetype>(r.bytes.size())));
    if (utf8.hasError()) {
      out.state = DataFileRead::State::Damaged;
      out.problem = QStringLiteral("not valid UTF-8");
      return out;
    }
  }
  out.state = DataFileRead::State::Read;
  out.bytes = QByteArray(r.bytes.data(), static_cast<qsizetype>(r.bytes.size()));
  return out;
}

bool dataFileEntryExists(const QString& path) { return files::entryExists(fsPath(path)); }

bool moveAsideDamaged(const QString& path) { return files::moveAsideDamaged(fsPath(path)); }

void refuseToReplaceUnreadFile(const QString& path, bool& keptUnread) {
  if (!keptUnread) return;
  if (!dataFileEntryExists(path)) {
    keptUnread = false;
    return;
  }
  throw std::runtime_error(
      QStringLiteral("Could not save %1: it could not be read nor set aside, so it is not overwritten")
          .arg(path)
          .toStdString());
}

void writeDataFile(const QString& path, const QByteArray& bytes) {
  // The view borrows the buffer of bytes, which outlives this call.
  files::replaceFileAtomically(fsPath(path), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace vlm::app
