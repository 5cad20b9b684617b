/*
 * Checks and makes owner-only folders with POSIX calls, reporting failure by return value.
 */
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "desktop/private_folder.h"

namespace vlm::app {

FolderState privateFolderState(const std::string& utf8Path) {
  struct stat st {};
  // Errors other than ENOENT count as Foreign.
  if (::lstat(utf8Path.c_str(), &st) != 0) return errno == ENOENT ? FolderState::Missing : FolderState::Foreign;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return FolderState::Foreign;
  // Mode 0755 leaves 055 here, so chmod runs.
  if ((st.st_mode & 077) != 0 && ::chmod(utf8Path.c_str(), 0700) != 0) return FolderState::Foreign;
  return FolderState::Private;
}

// mkdir fails on an existing path, even a link.
bool createPrivateFolder(const std::string& utf8Path) { return ::mkdir(utf8Path.c_str(), 0700) == 0; }

}  // namespace vlm::app
#endif
