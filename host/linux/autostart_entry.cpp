/*
 * Turns launch at login on and off by writing or removing a desktop entry file. The file is the
 * only record of the state: Set reports no error of its own but returns what IsEnabled then reads,
 * so a failed change shows as the old state. An empty folder name means the feature is off and
 * nothing is written.
 */
#include "linux/autostart_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/host_args.h"

namespace vlm::host {
namespace {

bool makeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // create_directories returns false when the folder already exists, so the result is judged by
  // whether a folder is there now.
  return std::filesystem::is_directory(path, ec);
}

std::string trim(std::string s) {
  const char* ws = " \t\r";
  // For a string of blanks alone this finds nothing and the erase clears it all; the npos check
  // below then handles the empty string.
  s.erase(0, s.find_first_not_of(ws));
  const auto end = s.find_last_not_of(ws);
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

std::string QuoteExecArgument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string EscapeDesktopString(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string AutostartExecValue(std::string_view programPath) {
  // The order of the three layers matters, as a reader undoes them in reverse. For /opt/a$b%c,
  // quoting gives "/opt/a\$b%c", doubling the percent sign gives "/opt/a\$b%%c", and the string
  // escapes give "/opt/a\\$b%%c", followed by the switch.
  std::string command = QuoteExecArgument(programPath) + " " + kHiddenSwitch;
  std::string fields;
  for (char c : command) {
    if (c == '%') fields += '%';
    fields += c;
  }
  return EscapeDesktopString(fields);
}

std::string AutostartEntryText(std::string_view programPath) {
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Velmora\n";
  text += "Comment=Network meter\n";
  text += "Exec=" + AutostartExecValue(programPath) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

LaunchAtLogin::LaunchAtLogin(std::string autostartDir, std::string programPath)
    : dir_(std::move(autostartDir)), program_(std::move(programPath)) {}

std::string LaunchAtLogin::DefaultAutostartDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; a relative one is invalid and ignored.
  if (config && config[0] == '/') return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/autostart";
  return {};
}

std::string LaunchAtLogin::entryPath() const { return dir_.empty() ? std::string() : dir_ + "/" + kEntryFileName; }

bool LaunchAtLogin::IsEnabled() const {
  if (dir_.empty()) return false;
  const std::string path = entryPath();
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts too.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path);
  if (!in) return false;
  bool inEntry = false, sawEntry = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other group header turns this off again, so a Hidden key in a later group is not taken
      // for the entry's own.
      inEntry = line == "[Desktop Entry]";
      sawEntry = sawEntry || inEntry;
      continue;
    }
    if (!inEntry) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return sawEntry;
}

bool LaunchAtLogin::Set(bool enabled) const {
  if (dir_.empty()) return IsEnabled();
  const std::string path = entryPath();
  if (!enabled) {
    ::unlink(path.c_str());
    // Removing a file that is not there is no problem; if removal fails, the entry is still read
    // as it stands.
    return IsEnabled();
  }
  if (!makeDirs(dir_)) return IsEnabled();
  // The temporary file sits in the same folder because rename replaces a file atomically only
  // within one filesystem.
  const std::string tmp = path + ".tmp";
  const std::string text = AutostartEntryText(program_);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return IsEnabled();
  size_t written = 0;
  // write may take only part of the text, so the loop goes on from where it stopped; an
  // interrupted call is simply repeated.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // Flushed before the rename, so that a crash does not leave the final name on a file whose
  // content never reached the disk.
  const bool ok = written == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  // On failure only the temporary file is removed, and an earlier entry keeps its content.
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
  return IsEnabled();
}

}  // namespace vlm::host
