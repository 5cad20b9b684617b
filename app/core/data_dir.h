#pragma once
// The app's data folder and the two file rules every store follows: saves go through a
// temporary file renamed over the target, and a file that cannot be read at start is set
// aside under a new name instead of being overwritten.
#include <QByteArray>
#include <QString>

namespace vlm::app {

// The preferences file's name inside the data folder, shared by the preferences store and
// the start-up check below.
inline constexpr char kPreferencesFileName[] = "preferences.json";

// The folder that holds every file of the app. Not created here: each writer creates it.
// Windows: %APPDATA%\Corvane\Velmora. Elsewhere: $XDG_DATA_HOME/Corvane/Velmora
// (default ~/.local/share/Corvane/Velmora).
QString desktopDataDir();

// The Windows rule behind desktopDataDir, from the values of APPDATA and USERPROFILE (empty
// when unset); kept separate so that it can be checked on every platform.
QString windowsDataDir(const QString& appData, const QString& userProfile);

// Renames whatever is at path to "<path>.damaged-<ms since 1970>" (moveAsideDamaged). Never
// fails: when the rename does not work the file stays where it is.
void setAsideDamaged(const QString& path);

// The start-up check of the preferences file in `folder`: sets the file aside and returns
// true when it is not a JSON object (empty or malformed text included) or cannot be taken in
// at all (unreadable, not UTF-8, not a regular file, too large). Returns false when it is
// missing or a JSON object.
bool setAsideDamagedPreferences(const QString& folder);

// Writes `bytes` to path + ".tmp" (created fresh, creating the folder first), flushes it to
// disk and renames it over `path` (writeDataFile). Throws std::runtime_error naming the file
// and the cause.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace vlm::app
