// POSIX system calls of file_access (file_access_sys.h).
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/file_access_sys.h"

namespace vlm::app::files {

namespace {

std::string errnoText(int err) { return std::generic_category().message(err); }

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISREG(mode)) return "a file";
  return "not a regular file";
}

int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

// The bytes a read or write moved, the call repeated while a signal interrupts it.
template <class Call>
std::optional<std::size_t> transferred(Call call, std::string& problem) {
  for (;;) {
    const ssize_t n = call();
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    problem = errnoText(errno);
    return std::nullopt;
  }
}

}  // namespace

bool entryExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

namespace sys {

std::optional<std::size_t> File::read(char* buf, std::size_t size, std::string& problem) {
  return transferred([&] { return ::read(fdOf(handle_), buf, size); }, problem);
}

std::optional<std::size_t> File::write(const char* buf, std::size_t size, std::string& problem) {
  return transferred([&] { return ::write(fdOf(handle_), buf, size); }, problem);
}

bool File::flush(std::string& problem) {
  if (::fsync(fdOf(handle_)) == 0) return true;
  problem = errnoText(errno);
  return false;
}

bool File::close(std::string* problem) {
  if (!isOpen()) return true;
  if (::close(fdOf(release())) == 0) return true;
  if (problem) *problem = errnoText(errno);
  return false;
}

Opened openRegular(const std::filesystem::path& path) {
  Opened r;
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
  r.file = File(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.status = ReadStatus::Unreadable;
    r.problem = errnoText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    r.status = ReadStatus::NotAFile;
    r.problem = kindOf(st.st_mode);
  } else {
    // A regular file never blocks.
    r.status = ReadStatus::Ok;
    r.size = static_cast<std::uint64_t>(st.st_size);
  }
  return r;
}

File createFresh(const std::filesystem::path& path, std::string& problem) {
  // O_EXCL with O_NOFOLLOW: a fresh file of our own or nothing.
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) problem = errnoText(errno);
  return File(fd);
}

void removeEntry(const std::filesystem::path& path) {
  // unlink takes anything but a folder (a link to one included); rmdir an empty folder.
  if (::unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(path.c_str());
}

bool replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& problem) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  problem = errnoText(errno);
  return false;
}

bool renameOpen(const File& file, const std::filesystem::path& from, const std::filesystem::path& to,
                std::string& problem) {
  // There is no rename by descriptor here: rename the name, then make sure the entry now at
  // to is the open file (same device and inode), not a link or file swapped in at from.
  if (!replace(from, to, problem)) return false;
  struct stat mine {};
  struct stat there {};
  if (::fstat(fdOf(file.native()), &mine) != 0) {
    problem = errnoText(errno);
  } else if (::lstat(to.c_str(), &there) != 0) {
    problem = errnoText(errno);
  } else if (mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
    return true;
  } else {
    problem = "another entry took its name while it was open (" + kindOf(there.st_mode) + ")";
  }
  removeEntry(to);
  return false;
}

void syncFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace sys
}  // namespace vlm::app::files

#endif  // !_WIN32
