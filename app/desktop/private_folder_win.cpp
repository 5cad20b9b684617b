#ifdef _WIN32
#include <windows.h>

#include "desktop/private_folder.h"

namespace vlm::app {

namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

// The folders used here lie in the user's own profile (the temp folder), whose access list
// already shuts other users out; what remains to refuse is a junction or link planted there.
FolderState privateFolderState(const std::string& utf8Path) {
  const DWORD attrs = ::GetFileAttributesW(wide(utf8Path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FolderState::Missing : FolderState::Foreign;
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY) || (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return FolderState::Foreign;
  return FolderState::Private;
}

bool createPrivateFolder(const std::string& utf8Path) {
  return ::CreateDirectoryW(wide(utf8Path).c_str(), nullptr) != 0;
}

}  // namespace vlm::app
#endif
