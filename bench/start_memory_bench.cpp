// Memory 3 s after the first frame on screen: the program next to a window of stock Qt Quick
// Controls and an empty Qt Quick window (the toolkit's floors), started in turns, medians of the
// rounds; and, for the program, where its resident memory lies: its largest mappings, and the
// mappings where it differs most from the controls page, each by its median over the rounds.
// Each start runs in a network namespace of its own (no update check reaches the outside) with
// its own empty XDG folders.
//
//   cmake --build build --target bench_start_memory velmora
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_start_memory [ROUNDS=5] [--app PATH] [--also PATH]
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "child_process.h"

namespace {

struct Memory {
  double rssMb = -1, pssMb = -1;
  std::map<std::string, double> byMapping;  // MB resident by mapping name
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double kbField(const std::string& text, const char* key) {
  const auto at = text.find(key);
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + std::strlen(key)) / 1024.0;
}

// Resident memory by mapping name (each library, each mapped file). The heap and the anonymous
// mappings are one entry: which of the two an allocation lands in depends on the thread that
// made it (malloc's per-thread arenas are anonymous mappings) and varies from start to start.
std::map<std::string, double> residentByMapping(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, double> by;
  std::string line, name;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      std::istringstream f(line);
      std::string range, perms, offset, dev, inode;
      f >> range >> perms >> offset >> dev >> inode;
      std::getline(f, name);
      name.erase(0, name.find_first_not_of(' '));
      if (name.empty() || name == "[heap]") name = "[heap and anonymous]";
    } else if (line.rfind("Rss:", 0) == 0) {
      by[name] += std::atof(line.c_str() + 4) / 1024.0;
    }
  }
  return by;
}

// Each mapping's median over the starts that drew a frame (0 where a start lacks it).
std::map<std::string, double> medianByMapping(const std::vector<Memory>& starts) {
  std::map<std::string, std::vector<double>> all;
  size_t n = 0;
  for (const Memory& m : starts) {
    if (m.rssMb < 0) continue;
    for (const auto& [name, mb] : m.byMapping) {
      std::vector<double>& v = all[name];
      v.resize(n, 0.0);  // the starts before this one lacked the mapping
      v.push_back(mb);
    }
    ++n;
  }
  std::map<std::string, double> out;
  for (auto& [name, v] : all) {
    v.resize(n, 0.0);
    out[name] = vlm::bench::median(v);
  }
  return out;
}

// Starts `program` and waits for its first frame, then 3 s; nothing when no frame came in 30 s.
Memory oneStart(const std::string& program, const char* arg, const std::string& home) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::unshare(CLONE_NEWNET);  // root only; elsewhere the program runs as it is
    for (const char* sub : {"config", "data", "cache", "state", "runtime"}) ::mkdir((home + "/" + sub).c_str(), 0700);
    for (const auto& [var, sub] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                   {"XDG_DATA_HOME", "data"},
                                   {"XDG_CACHE_HOME", "cache"},
                                   {"XDG_STATE_HOME", "state"},
                                   {"XDG_RUNTIME_DIR", "runtime"}})
      ::setenv(var, (home + "/" + sub).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("VELMORA_TRACE", "1", 1);
    ::dup2(out[1], 2);
    ::execl(program.c_str(), program.c_str(), arg, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string seen;
  char buf[4096];
  ssize_t n;
  while (seen.find("first frame on screen") == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0)
    seen.append(buf, size_t(n));
  Memory m;
  if (seen.find("first frame on screen") != std::string::npos) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string rollup = slurp("/proc/" + std::to_string(pid) + "/smaps_rollup");
    m.rssMb = kbField(rollup, "Rss:");
    m.pssMb = kbField(rollup, "Pss:");
    m.byMapping = residentByMapping(pid);
  }
  vlm::bench::stopChild(pid);
  ::close(out[0]);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<std::pair<std::string, std::string>> subjects;  // label, program
  std::string app = vlm::bench::besideMe(argv[0], "../bin/velmora");
  std::vector<std::string> also;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--app") && i + 1 < argc)
      app = argv[++i];
    else if (!std::strcmp(argv[i], "--also") && i + 1 < argc)
      also.push_back(argv[++i]);
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
  subjects.push_back({"velmora", app});
  for (size_t i = 0; i < also.size(); ++i) subjects.push_back({"velmora --also " + std::to_string(i + 1), also[i]});
  subjects.push_back({"QML controls page", vlm::bench::besideMe(argv[0], "bench_controls_window")});
  subjects.push_back({"empty Qt Quick window", vlm::bench::besideMe(argv[0], "bench_empty_window")});

  char tmpl[] = "/tmp/velmora-memory-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  const double load0 = vlm::bench::loadAverage();
  std::vector<std::vector<Memory>> results(subjects.size());
  for (int r = 0; r < rounds; ++r) {
    for (size_t s = 0; s < subjects.size(); ++s) {
      const std::string home = root + "/" + std::to_string(s);
      ::mkdir(home.c_str(), 0700);
      // The floors quit after their first frame unless told to stay.
      const bool floor = s + 2 >= subjects.size();
      results[s].push_back(oneStart(subjects[s].second, floor ? "--stay" : nullptr, home));
    }
  }
  const double load1 = vlm::bench::loadAverage();
  std::printf("Memory 3 s after the first frame on screen, %d starts each, medians (Xvfb); load average %.1f to %.1f\n",
              rounds, load0, load1);
  std::printf("%-26s %10s %10s %14s\n", "subject", "RSS MB", "PSS MB", "RSS vs controls");
  std::vector<double> rss, pss;
  for (size_t s = 0; s < subjects.size(); ++s) {
    std::vector<double> r, p;
    for (const Memory& m : results[s])
      if (m.rssMb >= 0) r.push_back(m.rssMb), p.push_back(m.pssMb);
    rss.push_back(vlm::bench::median(r));
    pss.push_back(vlm::bench::median(p));
  }
  const size_t controls = subjects.size() - 2;
  for (size_t s = 0; s < subjects.size(); ++s) {
    std::printf("%-26s %10.1f %10.1f", subjects[s].first.c_str(), rss[s], pss[s]);
    if (s < controls && rss[controls] > 0) std::printf(" %13.2fx", rss[s] / rss[controls]);
    std::printf("\n");
  }
  std::printf("(goal: the program within 1.2x of the controls page)\n");
  // Where a program's memory lies, and where it differs from the controls page's: the mappings
  // by their medians, largest first, then the largest differences.
  const std::map<std::string, double> controlsPage = medianByMapping(results[controls]);
  auto at = [](const std::map<std::string, double>& m, const std::string& name) {
    const auto it = m.find(name);
    return it == m.end() ? 0.0 : it->second;
  };
  for (size_t s = 0; s < controls; ++s) {
    const std::map<std::string, double> mine = medianByMapping(results[s]);
    std::vector<std::pair<double, std::string>> largest, differences;
    for (const auto& [name, mb] : mine) largest.emplace_back(mb, name);
    for (const auto& [name, mb] : controlsPage)
      if (!mine.count(name)) differences.emplace_back(-mb, name);
    for (const auto& [name, mb] : mine) differences.emplace_back(mb - at(controlsPage, name), name);
    std::sort(largest.rbegin(), largest.rend());
    std::sort(differences.begin(), differences.end(),
              [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
    std::printf("\nlargest resident mappings, %s (medians):\n", subjects[s].first.c_str());
    for (size_t i = 0; i < std::min<size_t>(8, largest.size()); ++i)
      std::printf("  %8.1f MB  %s\n", largest[i].first, largest[i].second.c_str());
    std::printf("\nlargest differences, %s against the controls page (medians):\n", subjects[s].first.c_str());
    std::printf("  %8s %8s %8s\n", "program", "controls", "more");
    for (size_t i = 0; i < std::min<size_t>(12, differences.size()); ++i) {
      const std::string& name = differences[i].second;
      std::printf("  %8.1f %8.1f %+8.1f  %s\n", at(mine, name), at(controlsPage, name), differences[i].first,
                  name.c_str());
    }
  }
  const std::string cleanup = "rm -rf '" + root + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
