// Windows system calls of file_access (file_access_sys.h).
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/file_access_sys.h"

namespace vlm::app::files {

namespace {

std::string errorText(DWORD err) { return std::system_category().message(static_cast<int>(err)); }

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ReadFile and WriteFile take a DWORD count.
DWORD chunk(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)); }

}  // namespace

bool entryExists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace sys {

std::optional<std::size_t> File::read(char* buf, std::size_t size, std::string& problem) {
  DWORD n = 0;
  if (ReadFile(handleOf(handle_), buf, chunk(size), &n, nullptr)) return n;
  problem = errorText(GetLastError());
  return std::nullopt;
}

std::optional<std::size_t> File::write(const char* buf, std::size_t size, std::string& problem) {
  DWORD n = 0;
  if (WriteFile(handleOf(handle_), buf, chunk(size), &n, nullptr)) return n;
  problem = errorText(GetLastError());
  return std::nullopt;
}

bool File::flush(std::string& problem) {
  if (FlushFileBuffers(handleOf(handle_))) return true;
  problem = errorText(GetLastError());
  return false;
}

bool File::close(std::string* problem) {
  if (!isOpen()) return true;
  if (CloseHandle(handleOf(release()))) return true;
  if (problem) *problem = errorText(GetLastError());
  return false;
}

Opened openRegular(const std::filesystem::path& path) {
  Opened r;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target; backup
  // semantics lets a folder be opened so that it can be told apart.
  const HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  r.file = File(reinterpret_cast<std::intptr_t>(h));
  if (!r.file.isOpen()) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return r;
    r.status = ReadStatus::Unreadable;
    r.problem = errorText(err);
    return r;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  r.status = ReadStatus::NotAFile;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) {
    r.problem = "not a regular file";
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    r.problem = "a folder";
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    r.problem = "a link";
  } else {
    r.status = ReadStatus::Ok;
    r.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  return r;
}

File createFresh(const std::filesystem::path& path, std::string& problem) {
  // CREATE_NEW makes a fresh file or nothing; with the reparse flag a link is never followed.
  // No sharing: nobody else opens, renames or removes it while it is open. DELETE lets
  // renameOpen rename it by its handle.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) problem = errorText(GetLastError());
  return File(reinterpret_cast<std::intptr_t>(h));
}

// DeleteFileW removes a link itself, never its target.
void removeEntry(const std::filesystem::path& path) {
  // DeleteFileW takes files and file links; RemoveDirectoryW an empty folder or a folder link
  // itself, never what it points to.
  if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
}

bool replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& problem) {
  // Write-through: the rename is on the disk when the call returns.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  problem = errorText(GetLastError());
  return false;
}

bool renameOpen(const File& file, const std::filesystem::path&, const std::filesystem::path& to, std::string& problem) {
  // Renamed by its handle: the file that takes the name is the open one, whatever the
  // name it was made under holds by now.
  std::error_code ec;
  const std::wstring name = std::filesystem::absolute(to, ec).wstring();
  if (ec) {
    problem = ec.message();
    return false;
  }
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  if (SetFileInformationByHandle(handleOf(file.native()), FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
    return true;
  problem = errorText(GetLastError());
  return false;
}

void syncFolder(const std::filesystem::path&) {}

}  // namespace sys
}  // namespace vlm::app::files

#endif  // _WIN32
