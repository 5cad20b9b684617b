// What both platforms' file_access share: the read cap, the temporary file beside the target
// and its clean-up, the messages. The system calls sit in file_access_posix.cpp and
// file_access_win.cpp.
#include "core/file_access.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "core/file_access_sys.h"

namespace vlm::app::files {

namespace {

std::string tooLarge(std::uint64_t maxBytes) { return "larger than " + std::to_string(maxBytes >> 20) + " MB"; }

// UTF-8 whatever the system's narrow code page is.
std::string narrow(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
  throw std::runtime_error("Could not save " + narrow(path) + ": " + why);
}

// A folder that holds something is moved aside whole rather than deleted: it is not ours to
// empty, and left in place it would fail every save of the run. When that fails too, the
// create after this says why.
void clearTemporaryName(const std::filesystem::path& tmp) {
  sys::removeEntry(tmp);
  moveAsideDamaged(tmp);
}

}  // namespace

bool moveAsideDamaged(const std::filesystem::path& path) {
  if (!entryExists(path)) return true;
  // Two damaged files within one millisecond (or a clock set back) must not meet.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  for (long long k = 0; k < 16; ++k) {
    std::filesystem::path aside = path;
    aside += ".damaged-" + std::to_string(ms + k);
    if (entryExists(aside)) continue;
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    return !ec && !entryExists(path);
  }
  return false;
}

ReadResult readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
  sys::Opened opened = sys::openRegular(path);
  if (opened.status != ReadStatus::Ok) return ReadResult{opened.status, {}, std::move(opened.problem)};
  if (opened.size > maxBytes) return ReadResult{ReadStatus::TooLarge, {}, tooLarge(maxBytes)};
  // The size check is repeated while reading because the file may grow meanwhile.
  ReadResult r;
  r.bytes.resize(static_cast<size_t>(opened.size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == r.bytes.size()) {
      if (used > maxBytes) return ReadResult{ReadStatus::TooLarge, {}, tooLarge(maxBytes)};
      r.bytes.resize(static_cast<size_t>(std::min<std::uint64_t>(maxBytes + 1, used * 2 + 4096)));
    }
    std::string problem;
    const auto n = opened.file.read(r.bytes.data() + used, r.bytes.size() - used, problem);
    if (!n) return ReadResult{ReadStatus::Unreadable, {}, std::move(problem)};
    if (*n == 0) break;
    used += *n;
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
  // Whatever has the temporary name (a link planted there, a leftover of a killed save, a
  // folder) goes first; the exclusive create then guarantees a fresh file of our own.
  clearTemporaryName(tmp);
  std::string problem;
  sys::File file = sys::createFresh(tmp, problem);
  if (!file.isOpen()) fail(path, "cannot create " + narrow(tmp) + ": " + problem);

  auto discard = [&] {
    file.close(nullptr);
    sys::removeEntry(tmp);
    fail(path, problem);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const auto n = file.write(bytes.data() + done, bytes.size() - done, problem);
    if (!n) discard();
    done += *n;
  }
  // The data must be on the disk before the rename makes it the file, or a power cut could
  // leave an empty file under the real name.
  if (!file.flush(problem)) discard();
  if (!file.close(&problem)) discard();
  // A link at the target is replaced by the new file; its target is never written.
  if (!sys::replace(tmp, path, problem)) discard();
  // The rename itself is durable once the folder is synced; a failure there loses nothing
  // that a crash would not.
  sys::syncFolder(folder);
}

FreshFile::FreshFile(const std::filesystem::path& path) : path_(path), file_(std::make_unique<sys::File>()) {
  sys::removeEntry(path);
  std::string problem;
  *file_ = sys::createFresh(path, problem);
  if (!file_->isOpen()) throw std::runtime_error("Could not create " + narrow(path) + ": " + problem);
}

FreshFile::~FreshFile() {
  if (!done_) discard();
}

void FreshFile::write(std::string_view bytes) {
  if (!file_->isOpen()) throw std::runtime_error("Could not write " + narrow(path_) + ": it is closed");
  std::string problem;
  while (!bytes.empty()) {
    const auto n = file_->write(bytes.data(), bytes.size(), problem);
    if (!n) throw std::runtime_error("Could not write " + narrow(path_) + ": " + problem);
    bytes.remove_prefix(*n);
  }
}

void FreshFile::commit(const std::filesystem::path& target) {
  if (!file_->isOpen()) throw std::runtime_error("Could not write " + narrow(path_) + ": it is closed");
  std::string problem;
  if (!sys::renameOpen(*file_, path_, target, problem)) {
    discard();
    throw std::runtime_error("Could not rename " + narrow(path_) + ": " + problem);
  }
  if (!file_->close(&problem)) {
    sys::removeEntry(target);
    discard();
    throw std::runtime_error("Could not write " + narrow(target) + ": " + problem);
  }
  done_ = true;
}

void FreshFile::discard() noexcept {
  done_ = true;
  file_->close(nullptr);
  sys::removeEntry(path_);
}

}  // namespace vlm::app::files
