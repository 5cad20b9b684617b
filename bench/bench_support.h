// Helpers the Qt benchmarks share: CPU time, an event loop run for a while, the median of a
// few rounds, and the local nginx of the speed-test fixture.
#pragma once

#include <sys/resource.h>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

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
