// Start to the first frame a user sees: the program with its window shown next to an empty
// 1120x760 Qt Quick window, started in turns in the same run so the machine's state hits both.
// A third subject, a QML page of stock controls, shows what the toolkit's QML stack costs by itself.
// The clock runs from fork() to the "first frame on screen" trace line on stderr. Each subject
// keeps one set of XDG folders across its runs (an ordinary start, not the first one ever) and
// has one warm-up start that is not counted.
//
//   cmake --build build --target bench_startup velmora
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup [RUNS=10] [--app PATH] [--also PATH]
//
// --also times another build of the program in the same run (before and after a change); it may
// be given more than once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Subject {
  std::string label;
  std::string program;
  std::string home;
  std::vector<double> ms;
};

// Milliseconds from fork() to the line, or -1 when the program ended or 30 s passed first.
double timeOneStart(const Subject& s) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    for (const char* sub : {"config", "data", "cache", "state", "runtime"}) ::mkdir((s.home + "/" + sub).c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (s.home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (s.home + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (s.home + "/cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (s.home + "/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (s.home + "/runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("VELMORA_TRACE", "1", 1);
    ::dup2(out[1], 2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::execl(s.program.c_str(), s.program.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string seen;
  double result = -1;
  const auto deadline = start + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find("first frame on screen") != std::string::npos) {
      result = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
  }
  vlm::bench::stopChild(pid);
  ::close(out[0]);
  if (result < 0)
    std::fprintf(stderr, "%s: no first frame on screen; its output:\n%s\n", s.label.c_str(), seen.c_str());
  return result;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::string app = vlm::bench::besideMe(argv[0], "../bin/velmora");
  std::vector<std::string> also;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--app") && i + 1 < argc)
      app = argv[++i];
    else if (!std::strcmp(argv[i], "--also") && i + 1 < argc)
      also.push_back(argv[++i]);
    else
      runs = std::max(1, std::atoi(argv[i]));
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display: xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n", argv[0]);
    return 2;
  }
  char tmpl[] = "/tmp/velmora-startup-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;

  std::vector<Subject> subjects{
      {"velmora", app, root + "/app", {}},
      {"empty Qt Quick window", vlm::bench::besideMe(argv[0], "bench_empty_window"), root + "/empty", {}},
      {"QML controls page", vlm::bench::besideMe(argv[0], "bench_controls_window"), root + "/controls", {}}};
  for (size_t i = 0; i < also.size(); ++i) {
    const std::string n = also.size() == 1 ? "" : " " + std::to_string(i + 1);
    subjects.push_back({"velmora (--also" + n + ")", also[i], root + "/also" + std::to_string(i + 1), {}});
  }
  for (auto& s : subjects) {
    ::mkdir(s.home.c_str(), 0700);
    timeOneStart(s);  // warm-up: files made, caches filled
  }
  for (int r = 0; r < runs; ++r) {
    for (auto& s : subjects) {
      const double ms = timeOneStart(s);
      if (ms >= 0) s.ms.push_back(ms);
    }
  }

  const double floor = median(subjects[1].ms);
  const double toolkit = median(subjects[2].ms);
  std::printf("Start to the first frame on screen, %d starts each, medians (Xvfb)\n", runs);
  std::printf("%-24s %10s %10s %10s %8s %12s\n", "subject", "median ms", "min ms", "max ms", "ratio", "vs controls");
  for (const auto& s : subjects) {
    if (s.ms.empty()) {
      std::printf("%-24s %10s\n", s.label.c_str(), "failed");
      continue;
    }
    const auto [lo, hi] = std::minmax_element(s.ms.begin(), s.ms.end());
    std::printf("%-24s %10.0f %10.0f %10.0f %7.2fx %11.2fx\n", s.label.c_str(), median(s.ms), *lo, *hi,
                floor > 0 ? median(s.ms) / floor : 0.0, toolkit > 0 ? median(s.ms) / toolkit : 0.0);
  }
  std::string cleanup = "rm -rf '" + root + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
