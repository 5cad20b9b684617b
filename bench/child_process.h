#pragma once
// What the benches that start programs share (POSIX, Qt-free): a program beside the bench and
// ending one as a user would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vlm::bench {

// `name` in the bench program's own folder.
inline std::string besideMe(const char* argv0, const std::string& name) {
  std::string p = argv0;
  const auto slash = p.rfind('/');
  return (slash == std::string::npos ? std::string(".") : p.substr(0, slash)) + "/" + name;
}

// SIGTERM, so the program ends as a user would close it and its data stays sound for the next
// start; SIGKILL after 5 s.
inline void stopChild(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    ::usleep(50000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace vlm::bench
