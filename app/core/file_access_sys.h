#pragma once
// The system calls below file_access.h, one implementation per platform
// (file_access_posix.cpp, file_access_win.cpp). The rules they serve (the read cap, the
// temporary file and its clean-up, the messages) live once in file_access.cpp. Any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/file_access.h"

namespace vlm::app::files::sys {

// One open file of the system (a descriptor or a handle), closed when it goes.
class File {
 public:
  File() = default;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(nullptr); }

  bool isOpen() const { return handle_ != kNone; }
  // Bytes read into buf, 0 at the end; nullopt with the system's words in problem.
  std::optional<std::size_t> read(char* buf, std::size_t size, std::string& problem);
  // Bytes written from buf (at least one); nullopt with the system's words in problem.
  std::optional<std::size_t> write(const char* buf, std::size_t size, std::string& problem);
  // The written bytes are on the disk.
  bool flush(std::string& problem);
  // Closing may report a late write error; problem may be null when nobody asks.
  bool close(std::string* problem);
  // The descriptor or handle, for the platform's own calls.
  std::intptr_t native() const { return handle_; }

 private:
  // Both systems' "no file" reads as -1 (a descriptor of -1, INVALID_HANDLE_VALUE).
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t release() {
    const std::intptr_t h = handle_;
    handle_ = kNone;
    return h;
  }
  std::intptr_t handle_ = kNone;
};

inline File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close(nullptr);
    handle_ = other.release();
  }
  return *this;
}

struct Opened {
  // Ok: file is open on a regular file of `size` bytes. Missing, NotAFile or Unreadable
  // otherwise, with the words for the log in problem.
  ReadStatus status = ReadStatus::Missing;
  File file;
  std::uint64_t size = 0;
  std::string problem;
};

// Opens a regular file for reading without following a link and without blocking on a
// special file.
Opened openRegular(const std::filesystem::path& path);
// A new file of our own at path, never one through a link; a closed File with the system's
// words in problem when it cannot be made.
File createFresh(const std::filesystem::path& path, std::string& problem);
// Removes the entry at path itself (a link, never its target; an empty folder); quiet when
// there is none or it cannot go.
void removeEntry(const std::filesystem::path& path);
// Renames from over to, replacing whatever is there.
bool replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& problem);
// Gives the open file, made at from, the name to (replacing whatever is there). False with the
// system's words in problem when it cannot, or when what then stands at to is not that file
// (another entry took the name from in the meantime); such an entry is removed from to.
bool renameOpen(const File& file, const std::filesystem::path& from, const std::filesystem::path& to,
                std::string& problem);
// Makes a finished rename in folder durable where the system needs a word for that.
void syncFolder(const std::filesystem::path& folder);

}  // namespace vlm::app::files::sys
