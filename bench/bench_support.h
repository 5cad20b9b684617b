// Helpers the Qt benchmarks share: CPU time, an event loop run for a while, the median of a
// few rounds, and the local nginx of the speed-test fixture.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vlm::bench {

// User plus system CPU seconds so far: of this process, or with RUSAGE_CHILDREN of the child
// processes it has waited for.
inline double cpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// What this same program prints when run again with `args` (a fresh process: a first visit or
// a first dialog is first for it), read as numbers separated by blanks.
inline std::vector<double> numbersFromChild(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while (spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  std::vector<double> numbers;
  const char* p = text.c_str();
  for (char* end = nullptr;; p = end) {
    const double v = std::strtod(p, &end);
    if (end == p) break;
    numbers.push_back(v);
  }
  return numbers;
}

// The load average of the last minute (the machine is shared: figures carry it).
inline double loadAverage() {
  double l[1] = {-1};
  return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The nginx of tests/app/features/speedtest/nginx_fixture.sh: the running one that
// VLM_SPEEDTEST_NGINX names, else one started here in a temporary folder and stopped again
// when this goes. `sourceDir` is the source tree's root.
class LocalNginx {
 public:
  explicit LocalNginx(const QString& sourceDir)
      : script_(sourceDir + QStringLiteral("/tests/app/features/speedtest/nginx_fixture.sh")),
        dir_(qEnvironmentVariable("VLM_SPEEDTEST_NGINX")) {
    if (dir_.isEmpty()) {
      dir_ = own_.path() + QStringLiteral("/nginx");
      started_ = QProcess::execute(QStringLiteral("bash"), {script_, QStringLiteral("start"), dir_}) == 0;
      if (!started_) {
        std::fprintf(stderr, "could not start nginx\n");
        return;
      }
    }
    QFile portFile(dir_ + QStringLiteral("/port"));
    if (portFile.open(QIODevice::ReadOnly)) port_ = portFile.readAll().trimmed().toInt();
  }
  ~LocalNginx() {
    if (started_) QProcess::execute(QStringLiteral("bash"), {script_, QStringLiteral("stop"), dir_});
  }
  LocalNginx(const LocalNginx&) = delete;
  LocalNginx& operator=(const LocalNginx&) = delete;

  // It answers on 127.0.0.1:port() (HTTPS, certificate in caFile()).
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  const QString& dir() const { return dir_; }
  QString caFile() const { return dir_ + QStringLiteral("/ca.pem"); }
  // A folder of this run's own for the bench's files, removed at the end.
  QString scratch() const { return own_.path(); }

 private:
  QString script_;
  QString dir_;
  QTemporaryDir own_;
  bool started_ = false;
  int port_ = 0;
};

}  // namespace vlm::bench
