// What the meter costs while it sits hidden in the tray, next to the floor: a plain loop that
// reads /proc/net/dev once a second, and the same read from a 1 s QTimer in a Qt GUI program
// (what the toolkit's event loop adds to it). All run side by side in the same window, so the
// machine's load hits all. Figures come from /proc (CPU time, context switches, RSS, PSS),
// then system calls from strace -c over a second window of the same length. An empty Qt Quick
// window, shown, runs beside them as the floor for memory.
//
//   cmake --build build --target bench_resident velmora
//   xvfb-run -a build/bench/bench_resident [SECONDS=120] [--settle S] [--app PATH] [--also PATH] [--runs N]
//
// --also runs a second build of the program in the same window (before and after a change).
// --runs starts everything afresh N times and gives the CPU figures as medians: on a shared or
// virtual machine one window can differ from the next by half, more than most changes.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

struct Sample {
  double processCpuS = 0;  // utime + stime of the whole process, ended threads included
  long long rssKb = 0;
  long long pssKb = 0;
  int threads = 0;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long long field(const std::string& text, const char* key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::atoll(text.c_str() + at + std::strlen(key));
}

// Run time (ns, schedstat) and context switches of every thread seen in a window, ended ones
// included up to the last look at them. Summing the live threads at both ends instead loses
// whatever a thread that ended in between had done, and a program whose pool thread retires
// after 30 s idle then looks cheaper than it is.
class ThreadWatch {
 public:
  // The first look of a window takes each thread's totals as its starting point; a thread
  // first seen later was born in the window and counts from zero.
  void look(pid_t pid, bool windowStart) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task/";
    DIR* d = ::opendir(base.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string task = base + e->d_name;
      const std::string status = slurp(task + "/status");
      const double cpu = std::atof(slurp(task + "/schedstat").c_str());
      const long long switches =
          field(status, "voluntary_ctxt_switches:") + field(status, "nonvoluntary_ctxt_switches:");
      auto [it, first] = seen_.try_emplace(e->d_name);
      if (first && windowStart) {
        it->second.cpuFrom = cpu;
        it->second.switchesFrom = switches;
      }
      it->second.cpu = cpu;
      it->second.switches = switches;
    }
    ::closedir(d);
  }
  double cpuNs() const {
    double sum = 0;
    for (const auto& [tid, t] : seen_) sum += t.cpu - t.cpuFrom;
    return sum;
  }
  long long switches() const {
    long long sum = 0;
    for (const auto& [tid, t] : seen_) sum += t.switches - t.switchesFrom;
    return sum;
  }

 private:
  struct Totals {
    double cpuFrom = 0, cpu = 0;
    long long switchesFrom = 0, switches = 0;
  };
  std::map<std::string, Totals> seen_;
};

Sample sample(pid_t pid) {
  Sample s;
  const std::string base = "/proc/" + std::to_string(pid);
  if (DIR* d = ::opendir((base + "/task").c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') ++s.threads;
    }
    ::closedir(d);
  }
  // Fields 14 and 15 of stat, counted after the command name's closing parenthesis (the name
  // itself may hold spaces).
  const std::string stat = slurp(base + "/stat");
  if (const auto close = stat.rfind(')'); close != std::string::npos) {
    std::istringstream rest(stat.substr(close + 2));
    std::string word;
    long long utime = 0, stime = 0;
    for (int fieldNo = 3; rest >> word && fieldNo <= 15; ++fieldNo) {
      if (fieldNo == 14) utime = std::atoll(word.c_str());
      if (fieldNo == 15) stime = std::atoll(word.c_str());
    }
    s.processCpuS = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
  }
  s.rssKb = field(slurp(base + "/status"), "VmRSS:");
  s.pssKb = field(slurp(base + "/smaps_rollup"), "Pss:");
  return s;
}

std::string exeDir() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string p(path);
  return p.substr(0, p.rfind('/'));
}

// A program with its own XDG folders, so it meets no running copy and no user data.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& home) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (!home.empty()) {
    ::mkdir(home.c_str(), 0700);
    for (const char* sub : {"config", "data", "cache", "state", "runtime"}) ::mkdir((home + "/" + sub).c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  std::_Exit(127);
}

struct Traced {
  double callsPerSecond = -1;
  std::vector<std::pair<long long, std::string>> top;  // calls, name
};

// strace -c's summary: "% time  seconds  usecs/call  calls  [errors]  syscall".
Traced readStraceSummary(const std::string& path, double seconds) {
  Traced t;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() < 5 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
    const long long calls = std::atoll(w[3].c_str());
    if (w.back() == "total")
      t.callsPerSecond = calls / seconds;
    else
      t.top.emplace_back(calls, w.back());
  }
  std::sort(t.top.rbegin(), t.top.rend());
  return t;
}

std::string ratio(double a, double b) {
  if (b <= 0) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.1fx", a / b);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 120, settle = 15;
  std::string dir = exeDir();
  std::string app = dir + "/../bin/velmora", also, loop = dir + "/bench_procnet_loop";
  const std::string emptyWindow = dir + "/bench_empty_window", qtLoop = dir + "/bench_qt_timer_loop";
  bool trace = true;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--settle" && i + 1 < argc)
      settle = std::atoi(argv[++i]);
    else if (a == "--app" && i + 1 < argc)
      app = argv[++i];
    else if (a == "--also" && i + 1 < argc)
      also = argv[++i];
    else if (a == "--no-strace")
      trace = false;
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::isdigit(static_cast<unsigned char>(a[0])))
      seconds = std::max(1, std::atoi(a.c_str()));
    else {
      std::fprintf(stderr, "usage: %s [SECONDS] [--settle S] [--app PATH] [--also PATH] [--runs N] [--no-strace]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_resident: needs a display (xvfb-run -a %s)\n", argv[0]);
    return 2;
  }
  char tmpl[] = "/tmp/vlm-resident-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string home = tmpl;

  struct Subject {
    std::string label;
    pid_t pid = -1;
    Sample a, b;
    ThreadWatch watch;  // the run's window
    Traced traced;
    std::vector<double> cpuRuns;  // CPU % of the threads, one a run
  };
  std::vector<Subject> subjects;
  auto add = [&](std::string label) {
    Subject s;
    s.label = std::move(label);
    subjects.push_back(std::move(s));
  };
  add("velmora");
  if (!also.empty()) add("velmora --also");
  add("empty Qt Quick window");
  add("Qt timer loop");
  add("/proc/net/dev loop");
  const size_t windowAt = subjects.size() - 3, qtLoopAt = subjects.size() - 2;
  // Each run starts every program afresh, in folders of its own.
  auto spawnAll = [&](int run) {
    const std::string at = home + "/run" + std::to_string(run);
    ::mkdir(at.c_str(), 0700);
    size_t i = 0;
    subjects[i++].pid = spawn(app, {"--hidden"}, at + "/app");
    if (!also.empty()) subjects[i++].pid = spawn(also, {"--hidden"}, at + "/also");
    subjects[i++].pid = spawn(emptyWindow, {"--stay"}, at + "/empty");
    subjects[i++].pid = spawn(qtLoop, {}, at + "/qtloop");
    subjects[i++].pid = spawn(loop, {}, {});
  };

  // A subject that ends early spoils the comparison: the others are stopped too, so that no
  // loop or hidden program outlives the benchmark.
  auto stopAll = [&] {
    for (auto& s : subjects) {
      vlm::bench::stopChild(s.pid);
      s.pid = -1;
    }
    std::string cleanup = "rm -rf '" + home + "'";
    [[maybe_unused]] int rc = std::system(cleanup.c_str());
  };
  auto anyEnded = [&] {
    for (auto& s : subjects) {
      if (s.pid <= 0 || ::waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
        std::fprintf(stderr, "bench_resident: %s ended early\n", s.label.c_str());
        s.pid = -1;
        return true;
      }
    }
    return false;
  };

  std::printf("hidden resident cost: %d s window after %d s to settle, side by side, %d run(s)\n", seconds, settle,
              runs);
  std::fflush(stdout);
  double elapsed = 0;
  for (int run = 1; run <= runs; ++run) {
    spawnAll(run);
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    if (anyEnded()) {
      stopAll();
      return 1;
    }

    const auto t0 = std::chrono::steady_clock::now();
    for (auto& s : subjects) {
      s.a = sample(s.pid);
      s.watch = {};
      s.watch.look(s.pid, true);
    }
    // Looked at twice a second, so a thread that ends in the window is missed for at most that.
    const auto end = t0 + std::chrono::seconds(seconds);
    for (auto now = t0; now < end; now = std::chrono::steady_clock::now()) {
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(500), end - now));
      for (auto& s : subjects) s.watch.look(s.pid, false);
    }
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (auto& s : subjects) s.b = sample(s.pid);
    if (anyEnded()) {
      stopAll();
      return 1;
    }
    for (auto& s : subjects) s.cpuRuns.push_back(s.watch.cpuNs() / 1e9 / elapsed * 100.0);
    if (runs > 1) {
      std::printf("run %d, CPU %% (threads):", run);
      for (const auto& s : subjects) std::printf(" %s %.4f;", s.label.c_str(), s.cpuRuns.back());
      std::printf("\n");
      std::fflush(stdout);
    }

    if (trace && run == runs) {
      // A second window under strace: it slows what it watches, so the CPU figures come first.
      std::vector<pid_t> tracers;
      for (auto& s : subjects) {
        const std::string out = home + "/strace-" + std::to_string(s.pid);
        tracers.push_back(
            spawn("/usr/bin/strace", {"-c", "-f", "-q", "-S", "calls", "-o", out, "-p", std::to_string(s.pid)}, {}));
      }
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      for (pid_t t : tracers) {
        ::kill(t, SIGINT);
        ::waitpid(t, nullptr, 0);
      }
      for (auto& s : subjects) s.traced = readStraceSummary(home + "/strace-" + std::to_string(s.pid), seconds);
      if (anyEnded()) {
        stopAll();
        return 1;
      }
    }
    for (auto& s : subjects) {
      vlm::bench::stopChild(s.pid);
      s.pid = -1;
    }
  }

  const Subject& floor = subjects.back();
  const Subject& qtFloor = subjects[qtLoopAt];
  // The median run's CPU; the other rows come from the last run.
  auto cpu = [](const Subject& s) {
    std::vector<double> v = s.cpuRuns;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  auto wakeups = [&](const Subject& s) { return s.watch.switches() / elapsed; };
  std::printf("%-24s", "");
  for (const auto& s : subjects) std::printf("%22s", s.label.c_str());
  std::printf("%10s%12s\n", "vs loop", "vs Qt loop");
  auto row = [&](const char* name, auto value, const char* format) {
    std::printf("%-24s", name);
    for (const auto& s : subjects) {
      char cell[32];
      std::snprintf(cell, sizeof cell, format, static_cast<double>(value(s)));
      std::printf("%22s", cell);
    }
    std::printf("%10s%12s\n", ratio(value(subjects.front()), value(floor)).c_str(),
                ratio(value(subjects.front()), value(qtFloor)).c_str());
  };
  row(runs > 1 ? "CPU % (threads, median)" : "CPU % (threads)", cpu, "%.4f");
  row(
      "CPU % (process)", [&](const Subject& s) { return (s.b.processCpuS - s.a.processCpuS) / elapsed * 100.0; },
      "%.4f");
  row("wakeups / s", wakeups, "%.2f");
  if (trace)
    row(
        "system calls / s", [](const Subject& s) { return s.traced.callsPerSecond; }, "%.2f");
  row(
      "RSS MB", [](const Subject& s) { return s.b.rssKb / 1024.0; }, "%.1f");
  row(
      "PSS MB", [](const Subject& s) { return s.b.pssKb / 1024.0; }, "%.1f");
  row(
      "threads", [](const Subject& s) { return s.b.threads; }, "%.0f");
  // Memory against the empty window, which is not hidden: it is the least a Qt Quick program
  // holds once it has drawn.
  const Subject& window = subjects[windowAt];
  for (const auto& s : subjects) {
    if (&s == &window || &s == &floor || &s == &qtFloor) continue;
    std::printf("%s against the empty window: RSS %s, PSS %s\n", s.label.c_str(),
                ratio(s.b.rssKb, window.b.rssKb).c_str(), ratio(s.b.pssKb, window.b.pssKb).c_str());
  }
  if (trace) {
    for (const auto& s : subjects) {
      std::printf("%s, system calls / s:", s.label.c_str());
      for (size_t i = 0; i < s.traced.top.size() && i < 8; ++i)
        std::printf(" %s %.2f", s.traced.top[i].second.c_str(), s.traced.top[i].first / static_cast<double>(seconds));
      std::printf("\n");
    }
  }
  std::string cleanup = "rm -rf '" + home + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
