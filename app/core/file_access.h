#pragma once
// Opening and replacing the app's data files safely, whatever sits at their paths. Qt-free;
// the rules in file_access.cpp, the system calls per platform (file_access_posix.cpp,
// file_access_win.cpp). Any thread.
//
// Reading never blocks on a special file (FIFO, device, socket), never follows a link, and
// never takes in more than a cap, so a planted file can neither hang start-up nor fill
// memory. Writing goes through a temporary file created fresh beside the target and renamed
// over it, so a link in the folder is replaced, never written through, and a cut-off write
// never damages the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vlm::app::files {

namespace sys {
class File;
}

// Far above anything the app writes (the largest, the history, grows by about 200 bytes per
// test), so only a planted or corrupted file ever reaches it.
inline constexpr std::uint64_t kMaxDataFileBytes = 64ull * 1024 * 1024;

enum class ReadStatus {
  Ok,          // bytes hold the whole file
  Missing,     // nothing at the path
  NotAFile,    // a link, folder, FIFO, socket or device
  TooLarge,    // a regular file above the cap
  Unreadable,  // the system refused (permissions, I/O error)
};

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;
  std::string problem;  // for the log; empty when Ok or Missing
};

// Reads a regular file of at most maxBytes.
ReadResult readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes = kMaxDataFileBytes);

// Something is at the path, a dangling link included.
bool entryExists(const std::filesystem::path& path);

// Renames whatever stands at path to "<path>.damaged-<ms since 1970>", whole. True when nothing
// stands there afterwards.
bool moveAsideDamaged(const std::filesystem::path& path);

// Creates the parent folders, writes bytes to path + ".tmp" (removing whatever had that
// name, never following it), flushes it to the disk and renames it over path. Throws
// std::runtime_error with the cause; the target is then untouched.
void replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A file written piece by piece under a name of its own (a download in progress). Opening it
// removes whatever stands at the path first (a link planted there goes, its target is never
// touched) and then creates a fresh file exclusively, as the temporary file above is made.
// It stays open until it is committed under its final name, so that what takes that name is
// the file written and nothing put in its place meanwhile.
class FreshFile {
 public:
  // Throws std::runtime_error with the cause when no fresh file can be made at path (a
  // folder there, a missing or read-only folder).
  explicit FreshFile(const std::filesystem::path& path);
  ~FreshFile();  // a file neither committed nor discarded is discarded
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;

  // Appends all of bytes; throws std::runtime_error with the cause.
  void write(std::string_view bytes);
  // Gives the open file the name target (replacing what is there), then closes it. Throws
  // std::runtime_error with the cause, and the file is discarded, when it cannot be renamed,
  // when a late write error shows at the close, or when another entry took its name while it
  // was open (that entry is then removed from target, never run or read). No sync to the
  // disk: a download that a power cut loses is fetched again.
  void commit(const std::filesystem::path& target);
  // Closes and removes the file, quietly.
  void discard() noexcept;

 private:
  std::filesystem::path path_;
  std::unique_ptr<sys::File> file_;
  bool done_ = false;
};

}  // namespace vlm::app::files
