#pragma once
// Folders that only the current user may touch: the check and the creation that sharing
// relies on, so that nobody else can point the app at their own folder or plant a link
// where it deletes files. Qt-free; one implementation per platform (private_folder_posix.cpp,
// private_folder_win.cpp). Any thread.
#include <string>

namespace vlm::app {

enum class FolderState {
  Missing,  // nothing at that path
  Private,  // a real folder of the current user that nobody else can enter
  Foreign,  // a link, a file, another user's folder, or one that others can write to
};

// Looks at `path` itself (a link is not followed). A folder of the current user whose mode lets
// others in is closed to them first and then counts as private.
FolderState privateFolderState(const std::string& utf8Path);

// Creates one folder that only the current user can enter; false when it could not be made
// (it exists already, or its parent is missing).
bool createPrivateFolder(const std::string& utf8Path);

}  // namespace vlm::app
