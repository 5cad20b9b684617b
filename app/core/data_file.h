#pragma once
// Loading and saving the app's data files (preferences, usage, history, the log) through the
// safe file access of file_access.h, with the rules every store shares: a file that cannot
// be taken in is damaged and set aside under a new name, never deleted and never overwritten
// unread. Any thread.
#include <QByteArray>
#include <QString>

namespace vlm::app {

struct DataFileRead {
  enum class State {
    Missing,  // nothing at the path: start empty
    Read,     // bytes hold the file, valid UTF-8
    Damaged,  // something is there that cannot be taken in; problem says what
  };
  State state = State::Missing;
  QByteArray bytes;
  QString problem;
};

// Reads the file at path. A link, folder, FIFO, device, a file the system will not let us
// read, one above the size cap or (with checkUtf8) one that is not valid UTF-8 is Damaged.
DataFileRead readDataFile(const QString& path, bool checkUtf8 = true);

// Renames whatever is at path (a link or folder too, never what it points to) to
// "<path>.damaged-<ms since 1970>", never replacing an earlier copy. Returns true when the
// path is free afterwards.
bool moveAsideDamaged(const QString& path);

// Something is at the path (a dangling link included).
bool dataFileEntryExists(const QString& path);

// Before a save of a file that could be neither read nor set aside (`keptUnread`): throws
// std::runtime_error while it is still at the path, so that it is never replaced; once it is
// gone, clears `keptUnread` (the path is free again).
void refuseToReplaceUnreadFile(const QString& path, bool& keptUnread);

// Writes bytes to path + ".tmp", created fresh, and renames it over path (the folder is
// created first). Throws std::runtime_error naming the file and the cause.
void writeDataFile(const QString& path, const QByteArray& bytes);

}  // namespace vlm::app
