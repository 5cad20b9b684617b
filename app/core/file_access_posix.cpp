// POSIX side of file_access.h.
#ifndef _WIN32

#include "core/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace vlm::app::files {

namespace {

std::string errnoText(int err) { return std::generic_category().message(err); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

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
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

ReadResult readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
  ReadResult r;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever. O_NOFOLLOW: the
  // app never makes links, so one here is not its file.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return r;
    struct stat st {};
    if (err == ELOOP || err == ENXIO || err == ENODEV || err == EOPNOTSUPP) {
      r.status = ReadStatus::NotAFile;
      r.problem = ::lstat(path.c_str(), &st) == 0 ? kindOf(st.st_mode) : errnoText(err);
    } else {
      r.status = ReadStatus::Unreadable;
      r.problem = errnoText(err);
    }
    return r;
  }
  Fd file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.status = ReadStatus::Unreadable;
    r.problem = errnoText(errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.status = ReadStatus::NotAFile;
    r.problem = kindOf(st.st_mode);
    return r;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    r.status = ReadStatus::TooLarge;
    r.problem = "larger than " + std::to_string(maxBytes >> 20) + " MB";
    return r;
  }
  // A regular file never blocks; the size check is repeated while reading because the
  // file may grow meanwhile.
  r.bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == r.bytes.size()) {
      if (used > maxBytes) {
        r = ReadResult{ReadStatus::TooLarge, {}, "larger than " + std::to_string(maxBytes >> 20) + " MB"};
        return r;
      }
      r.bytes.resize(std::min<std::uint64_t>(maxBytes + 1, used * 2 + 4096));
    }
    const ssize_t n = ::read(fd, r.bytes.data() + used, r.bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      r = ReadResult{ReadStatus::Unreadable, {}, errnoText(errno)};
      return r;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > maxBytes)
    return ReadResult{ReadStatus::TooLarge, {}, "larger than " + std::to_string(maxBytes >> 20) + " MB"};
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
  // Whatever has the temporary name (a link planted there, a leftover of a killed save) goes
  // first; O_EXCL with O_NOFOLLOW then guarantees a fresh file of our own.
  // When it cannot be removed (a folder), the exclusive create below reports why.
  ::unlink(tmp.c_str());
  int fd;
  do fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(path, "cannot create " + narrow(tmp) + ": " + errnoText(errno));
  Fd file(fd);

  auto discard = [&](const std::string& why) {
    ::close(file.release());
    ::unlink(tmp.c_str());
    fail(path, why);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      discard(errnoText(errno));
    }
    done += static_cast<size_t>(n);
  }
  // The data must be on the disk before the rename makes it the file, or a power cut could
  // leave an empty file under the real name.
  if (::fsync(fd) != 0) discard(errnoText(errno));
  if (::close(file.release()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail(path, errnoText(err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail(path, errnoText(err));
  }
  // The rename itself is durable once the folder is synced; a failure here loses nothing
  // that a crash would not.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace vlm::app::files

#endif  // !_WIN32
