// The live page while traffic is counted, next to its floor in the same run: a plain QML page
// with the same live chart and two rolling figures, fed the same samples. Each is also shown in
// the other kind of window (the program's settings, a stock one), to tell what the page adds from
// what the settings save. Per subject: CPU of one core (all threads: interface, render, GL
// driver), wakeups a second (context switches of every thread), frames a second, and which
// threads wake. Subjects take turns in rounds; the figures are medians of the rounds. The load
// average is printed with them: the machine is shared, and CPU time counts what this process
// used, not what it waited for.
//
//   cmake --build build --target bench_live_page
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_live_page [SECONDS=8] [ROUNDS=3]
// BENCH_ONLY=<n> measures subject n alone (for a profiler); BENCH_FLOOR_QML=<file> puts a page of
// one's own in place of the plain one.
#include <dirent.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/detached.h"
#include "core/animation_scope.h"
#include "core/frame_pacing.h"
#include "rig_bench.h"
#include "view/window_settings.h"

using namespace vlm::app;
using vlm::bench::cpuSeconds;
using vlm::bench::median;
using vlm::bench::spin;

namespace {

// The floor: what any meter page must at least do for one sample a second.
const char* kPlainPage = R"(
import QtQuick
import Velmora
AnimationScope {
    active: true
    readonly property LiveController live: App.live
    Rectangle { anchors.fill: parent; color: Theme.pageBackground }
    Column {
        x: 24; y: 24
        width: parent.width - 48
        spacing: 12
        Row {
            spacing: 24
            SpeedText { value: live ? live.rx : 0 }
            SpeedText { value: live ? live.tx : 0 }
        }
        AreaChart {
            width: parent.width
            height: 220
            series: live ? [live.rxHistory, live.txHistory] : []
            colors: [Theme.download, Theme.upload]
            scrolling: true
            minMax: 51200
            grid: true
            textColor: Theme.onSurfaceVariant
        }
    }
}
)";

struct ThreadCounts {
  std::string name;
  long switches = 0;
  double cpu = 0;  // seconds
};

// Voluntary plus involuntary context switches and CPU time of every thread of this process, by
// thread id.
std::map<int, ThreadCounts> threadSwitches() {
  std::map<int, ThreadCounts> out;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    const int tid = std::atoi(e->d_name);
    if (tid <= 0) continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    ThreadCounts c;
    std::ifstream comm(base + "/comm");
    std::getline(comm, c.name);
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        c.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    // utime and stime, the 14th and 15th fields, after the name in parentheses.
    std::ifstream stat(base + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close != std::string::npos) {
      std::istringstream rest(all.substr(close + 2));
      std::string field;
      long utime = 0, stime = 0;
      for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
      }
      c.cpu = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    }
    out[tid] = c;
  }
  ::closedir(dir);
  return out;
}

struct Sample {
  double cpu = 0, wakeups = 0, frames = 0;
  std::map<std::string, double> byThread;     // wakeups a second by thread name (llvmpipe's summed)
  std::map<std::string, double> cpuByThread;  // % of a core by thread name (llvmpipe's summed)
};

// Shows `qml` (a page of the app by type name, or QML text) for `seconds` while the meter
// counts `bytesPerSecond` of download (0: a quiet link), in a window with the program's
// settings or a stock one.
Sample measure(const char* page, bool isText, int seconds, int64_t bytesPerSecond, bool programWindow) {
  vlm::testing::MeterPageRig rig;
  if (isText) {
    // BENCH_FLOOR_QML=<file>: that page in place of the plain one, to cost one element added to it.
    static QByteArray other;
    if (qEnvironmentVariableIsSet("BENCH_FLOOR_QML")) {
      QFile f(qEnvironmentVariable("BENCH_FLOOR_QML"));
      if (f.open(QIODevice::ReadOnly)) other = f.readAll();
      if (!other.isEmpty()) page = other.constData();
    }
    if (programWindow) vlm::applyWindowSettings(rig.window);
    vlm::bench::showQml(rig, page);
  } else {
    rig.programWindow = programWindow;
    rig.open(page);
    // On the page background, as the program's window clears to it.
    QQmlComponent theme(rig.engine.get());
    theme.setData("import QtQuick\nimport Velmora\nQtObject { readonly property color c: Theme.pageBackground }",
                  QUrl());
    std::unique_ptr<QObject> colours(theme.create());
    if (colours) rig.window.setColor(colours->property("c").value<QColor>());
  }
  FrameScheduler::setWindow(&rig.window);
  int frames = 0;
  QObject::connect(&rig.window, &QQuickWindow::frameSwapped, &rig.window, [&] { ++frames; });
  int64_t rx = 0, tx = 0, n = 0;
  QTimer tick;
  tick.setInterval(1000);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Counted traffic that varies from second to second around the given rate.
    if (bytesPerSecond > 0) {
      rx += bytesPerSecond * (85 + (n * 37) % 30) / 100;
      tx += bytesPerSecond / 20 * (80 + (n * 53) % 40) / 100;
    }
    ++n;
    rig.meter.host.setInterfaces({{1, 6, rx, tx}});
    rig.meter.advance(1.0);
    runDetached(rig.meter.meter->tick());
  });
  tick.start();
  spin(3000);  // entrances, first layout, a full chart of samples under way
  const auto t0 = threadSwitches();
  const double c0 = cpuSeconds();
  const int f0 = frames;
  spin(seconds * 1000);
  const double used = cpuSeconds() - c0;
  const auto t1 = threadSwitches();
  Sample s;
  s.cpu = 100.0 * used / seconds;
  s.frames = double(frames - f0) / seconds;
  for (const auto& [tid, c] : t1) {
    const auto before = t0.find(tid);
    const long d = c.switches - (before == t0.end() ? 0 : before->second.switches);
    // The GL driver's rasterizer threads, one per core, count as one.
    const std::string group = c.name.rfind("llvmpipe-", 0) == 0 ? "llvmpipe-*" : c.name;
    s.wakeups += double(d) / seconds;
    s.byThread[group] += double(d) / seconds;
    const double cpu0 = before == t0.end() ? 0 : before->second.cpu;
    s.cpuByThread[group] += 100.0 * (c.cpu - cpu0) / seconds;
  }
  tick.stop();
  FrameScheduler::setWindow(nullptr);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  FramePacing::setEnabled(true);
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int64_t counted = 50'000'000 / 8;  // 50 Mbit/s

  struct Subject {
    const char* label;
    const char* page;
    bool text;
    int64_t rate;
    bool programWindow;
    std::vector<Sample> samples;
  } subjects[] = {
      {"live page, 50 Mbit/s", "LiveScreen", false, counted, true, {}},
      {"plain QML page, 50 Mbit/s", kPlainPage, true, counted, false, {}},
      {"live page, quiet", "LiveScreen", false, 0, true, {}},
      {"plain QML page, quiet", kPlainPage, true, 0, false, {}},
      {"plain page, program's window", kPlainPage, true, counted, true, {}},
      {"live page, stock window", "LiveScreen", false, counted, false, {}},
  };
  // BENCH_ONLY=<n> measures subject n alone (to profile it); the table then shows only it.
  const int only = qEnvironmentVariableIsSet("BENCH_ONLY") ? qEnvironmentVariableIntValue("BENCH_ONLY") : -1;
  if (only >= int(std::size(subjects))) {
    std::fprintf(stderr, "BENCH_ONLY: subjects are 0 to %d\n", int(std::size(subjects)) - 1);
    return 2;
  }
  const double load0 = vlm::bench::loadAverage();
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < int(std::size(subjects)); ++i) {
      Subject& s = subjects[i];
      if (only < 0 || only == i) s.samples.push_back(measure(s.page, s.text, seconds, s.rate, s.programWindow));
    }
  }
  if (only >= 0) {
    std::vector<double> cpu;
    for (const Sample& x : subjects[only].samples) cpu.push_back(x.cpu);
    std::printf("%s: %.1f %% of a core\n", subjects[only].label, median(cpu));
    return 0;
  }
  const double load1 = vlm::bench::loadAverage();

  std::printf("%d rounds of %d s, load average %.1f at the start and %.1f at the end (%ld cores)\n\n", rounds, seconds,
              load0, load1, ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-28s %14s %14s %14s\n", "", "CPU % of core", "wakeups/s", "frames/s");
  auto pick = [](const Subject& s, double Sample::*field) {
    std::vector<double> v;
    for (const Sample& x : s.samples) v.push_back(x.*field);
    return median(v);
  };
  for (const Subject& s : subjects) {
    std::printf("%-28s %14.1f %14.0f %14.1f\n", s.label, pick(s, &Sample::cpu), pick(s, &Sample::wakeups),
                pick(s, &Sample::frames));
  }
  const double busy = pick(subjects[0], &Sample::cpu), floor = pick(subjects[1], &Sample::cpu);
  std::printf("\n%-28s %14.2fx   (goal: at most 1.2x)\n", "live / plain, 50 Mbit/s", floor > 0 ? busy / floor : 0);
  const double same = pick(subjects[4], &Sample::cpu), stock = pick(subjects[5], &Sample::cpu);
  std::printf("%-28s %14.2fx   (both in the program's window)\n", "", same > 0 ? busy / same : 0);
  std::printf("%-28s %14.2fx   (both in a stock window)\n", "", floor > 0 ? stock / floor : 0);
  std::printf("%-28s %14.1f    (goal: 0.7-1.1 %%)\n", "live page quiet, CPU %", pick(subjects[2], &Sample::cpu));

  std::printf("\nby thread at 50 Mbit/s (medians of the rounds): wakeups a second, %% of a core\n");
  std::printf("  %-24s %10s %10s %10s %10s\n", "", "live", "plain", "live CPU", "plain CPU");
  std::map<std::string, std::vector<double>> wakes[2], cpus[2];
  for (int i = 0; i < 2; ++i) {
    for (const Sample& x : subjects[i].samples) {
      for (const auto& [name, w] : x.byThread) wakes[i][name].push_back(w);
      for (const auto& [name, c] : x.cpuByThread) cpus[i][name].push_back(c);
    }
  }
  std::map<std::string, bool> names;
  for (int i = 0; i < 2; ++i) {
    for (const auto& [name, v] : wakes[i]) names[name] = true;
    for (const auto& [name, v] : cpus[i]) names[name] = true;
  }
  auto med = [](std::map<std::string, std::vector<double>>& m, const std::string& k) {
    const auto it = m.find(k);
    return it == m.end() ? 0.0 : median(it->second);
  };
  for (const auto& [name, unused] : names) {
    std::printf("  %-24s %10.0f %10.0f %10.1f %10.1f\n", name.c_str(), med(wakes[0], name), med(wakes[1], name),
                med(cpus[0], name), med(cpus[1], name));
  }
  return 0;
}
