// Windows side of file_access.h.
#ifdef _WIN32

#include "core/file_access.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace vlm::app::files {

namespace {

std::string errorText(DWORD err) { return std::system_category().message(static_cast<int>(err)); }

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  BOOL close() {
    if (!valid()) return TRUE;
    return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE h_;
};

std::string tooLarge(std::uint64_t maxBytes) { return "larger than " + std::to_string(maxBytes >> 20) + " MB"; }

// UTF-8 whatever the system's narrow code page is.
std::string narrow(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
  throw std::runtime_error("Could not save " + narrow(path) + ": " + why);
}

}  // namespace

bool entryExists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

ReadResult readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
  ReadResult r;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target; backup
  // semantics lets a folder be opened so that it can be told apart.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return r;
    r.status = ReadStatus::Unreadable;
    r.problem = errorText(err);
    return r;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
    r.status = ReadStatus::NotAFile;
    r.problem = "not a regular file";
    return r;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    r.status = ReadStatus::NotAFile;
    r.problem = "a folder";
    return r;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    r.status = ReadStatus::NotAFile;
    r.problem = "a link";
    return r;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxBytes) {
    r.status = ReadStatus::TooLarge;
    r.problem = tooLarge(maxBytes);
    return r;
  }
  r.bytes.resize(static_cast<size_t>(size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == r.bytes.size()) {
      if (used > maxBytes) return ReadResult{ReadStatus::TooLarge, {}, tooLarge(maxBytes)};
      r.bytes.resize(static_cast<size_t>(std::min<std::uint64_t>(maxBytes + 1, used * 2 + 4096)));
    }
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(r.bytes.size() - used, 1u << 30));
    if (!ReadFile(file.get(), r.bytes.data() + used, want, &n, nullptr))
      return ReadResult{ReadStatus::Unreadable, {}, errorText(GetLastError())};
    if (n == 0) break;
    used += n;
  }
  if (used > maxBytes) return ReadResult{ReadStatus::TooLarge, {}, tooLarge(maxBytes)};
  r.bytes.resize(used);
  r.status = ReadStatus::Ok;
  return r;
}

void replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) fail(path, "cannot create folder " + narrow(folder) + ": " + ec.message());

  std::filesystem::path tmp = path;
  tmp += ".tmp";
  // DeleteFileW removes a link itself, never its target; CREATE_NEW then makes a fresh file.
  DeleteFileW(tmp.c_str());
  Handle file(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) fail(path, "cannot create " + narrow(tmp) + ": " + errorText(GetLastError()));

  auto discard = [&](DWORD err) {
    file.close();
    DeleteFileW(tmp.c_str());
    fail(path, errorText(err));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(file.get(), bytes.data() + done, want, &n, nullptr)) discard(GetLastError());
    done += n;
  }
  // On the disk before the rename makes it the file.
  if (!FlushFileBuffers(file.get())) discard(GetLastError());
  if (!file.close()) {
    const DWORD err = GetLastError();
    DeleteFileW(tmp.c_str());
    fail(path, errorText(err));
  }
  // Replaces a link at the target by the new file; the link's target is never written.
  if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    DeleteFileW(tmp.c_str());
    fail(path, errorText(err));
  }
}

}  // namespace vlm::app::files

#endif  // _WIN32
