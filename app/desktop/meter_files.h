#pragma once
// The files the meter API writes: the image a share hands to the system (kept alone in a
// folder only this user can enter) and the image the user saves where they chose. Free
// functions; any thread. Failures throw std::runtime_error with a message that names the path.
#include <QString>

#include "codec/encodable_value.h"

namespace vlm::app {

// A text made safe as a Windows file name: reserved characters and control characters become
// "-", trailing dots and blanks go, white space is trimmed, and nothing left gives "Velmora".
QString safeFileName(const QString& name);

// Velmora/share in the user's runtime folder (on Windows, in the temp folder of the profile).
QString defaultShareDir();

// Makes `folder` and its parent folder (".../Velmora/share") exist as folders that only this
// user can enter; refuses links and anything else already at those paths.
void openPrivateFolder(const QString& folder);

// Deletes what `folder` holds. A link is removed itself, never followed.
void clearFolder(const QString& folder);

// Writes `bytes` as the whole of the file at `path`, replacing it whole or not at all.
void writeWhole(const QString& path, const ByteList& bytes);

}  // namespace vlm::app
