// A page's first visit next to later visits and to a stock page: from the key press (Ctrl+N)
// to the frame that shows the page, for the navigation shell's five pages (made ahead after the
// first frame, and made at the first visit as the shell did before) and for a window of stock
// Qt Quick Controls whose second page is made on its first visit. Each round is a fresh
// process (a first visit is first for the process: fonts, types, glyphs), the subjects in
// turns. Two clocks: the wall time a user waits, and the interface thread's CPU time for it,
// which the load of a shared machine disturbs far less. The shell is shown for three seconds
// before the first key, as a user would look at the first page; its RSS is taken then.
//
//   cmake --build build --target bench_page_switch
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_page_switch [ROUNDS=7]
#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "core/frame_pacing.h"
#include "rig_bench.h"

using namespace vlm::app;
using vlm::bench::median;
using vlm::bench::spin;

namespace {

const char* kStockPages = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
Item {
    id: root
    focus: true
    property int current: 0
    property var visited: [true, false, false, false, false]
    Keys.onPressed: (e) => {
        if (e.key >= Qt.Key_1 && e.key <= Qt.Key_5) {
            const v = visited.slice(); v[e.key - Qt.Key_1] = true; visited = v
            current = e.key - Qt.Key_1
        }
    }
    Column {
        id: side
        width: 236; height: parent.height
        Repeater {
            model: ["Live", "Test", "Usage", "History", "Settings"]
            ItemDelegate { width: side.width; text: modelData; highlighted: index === root.current }
        }
    }
    Repeater {
        model: 5
        Loader {
            required property int index
            x: 260; y: 24; width: root.width - 284; height: root.height - 48
            visible: index === root.current
            active: root.visited[index]
            sourceComponent: Flickable {
                contentHeight: 1200
                ScrollBar.vertical: ScrollBar {}
                Column {
                    spacing: 12
                    Label { text: "Page " + (index + 1); font.pixelSize: 28; font.bold: true }
                    Repeater {
                        model: 8
                        Rectangle {
                            required property int index
                            width: 600; height: 96; radius: 20; color: "white"; border.color: "#e3e5ea"
                            Label { x: 20; y: 14; text: "Row " + index; font.pixelSize: 18 }
                            Switch { x: 20; y: 46; checked: index % 2 === 0 }
                            Slider { x: 140; y: 50; width: 200; value: index / 8 }
                            Button { x: 380; y: 44; text: "Action" }
                        }
                    }
                }
            }
        }
    }
}
)";

// Resident memory of this process, MB.
double residentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// Presses Ctrl+key: from the press to the next frame on screen.
vlm::bench::ToFrame press(QQuickWindow& window, int key) {
  return vlm::bench::timeToFrame(window, [&] { QTest::keyClick(&window, Qt::Key(key), Qt::ControlModifier); });
}

// One process, one subject: first visits of pages 2..5, then a later visit of each; printed as
// "wall cpu" pairs on one line.
int child(const char* subject) {
  vlm::testing::MeterPageRig rig;
  // "app-on-visit": the shell makes each page at its first visit only (nothing made ahead).
  const bool onVisit = std::strcmp(subject, "app-on-visit") == 0;
  const bool app = std::strcmp(subject, "app") == 0 || onVisit;
  if (app) {
    rig.open("HomeShell");
    if (onVisit) vlm::testing::findNamed(rig.scope, "page-stack")->setProperty("prepareAhead", false);
  } else {
    vlm::bench::showQml(rig, kStockPages);
  }
  FrameScheduler::setWindow(&rig.window);
  QQuickItem* focus = app ? rig.page : rig.scope;
  if (focus) focus->forceActiveFocus();
  spin(3000);
  std::printf("%.1f ", residentMb());
  std::vector<vlm::bench::ToFrame> visits;
  for (int key : {Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5}) {
    visits.push_back(press(rig.window, key));
    spin(600);  // the fade ends; the page settles
  }
  for (int key : {Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5}) {
    press(rig.window, Qt::Key_1);
    spin(600);
    visits.push_back(press(rig.window, key));
    spin(600);
  }
  for (const auto& v : visits) std::printf("%.2f %.2f ", v.wallMs, v.cpuMs);
  std::printf("\n");
  std::fflush(stdout);
  FrameScheduler::setWindow(nullptr);
  return 0;
}

using Visit = vlm::bench::ToFrame;

struct Run {
  double rssMb = -1;
  std::vector<Visit> visits;
};

// The child prints its RSS, then "wall cpu" per visit.
Run runChild(const char* subject) {
  const std::vector<double> n = vlm::bench::numbersFromChild({"--child", subject});
  Run run;
  if (n.empty()) return run;
  run.rssMb = n[0];
  for (size_t i = 1; i + 1 < n.size(); i += 2) run.visits.push_back({n[i], n[i + 1]});
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = vlm::bench::runAsChild(argc, argv, child); code >= 0) return code;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const double load0 = vlm::bench::loadAverage();
  std::vector<std::vector<Visit>> app, onVisit, stock;
  std::vector<double> rssApp, rssOnVisit, rssStock;
  for (int r = 0; r < rounds; ++r) {
    for (auto [name, visits, rss] :
         {std::tuple{"app", &app, &rssApp}, std::tuple{"app-on-visit", &onVisit, &rssOnVisit},
          std::tuple{"stock", &stock, &rssStock}}) {
      Run run = runChild(name);
      visits->push_back(run.visits);
      rss->push_back(run.rssMb);
    }
  }
  const double load1 = vlm::bench::loadAverage();
  auto col = [](const std::vector<std::vector<Visit>>& runs, size_t i, bool cpu) {
    std::vector<double> v;
    for (const auto& r : runs)
      if (r.size() > i) v.push_back(cpu ? r[i].cpuMs : r[i].wallMs);
    return median(v);
  };
  std::printf("%d rounds, load average %.1f at the start and %.1f at the end (%ld cores)\n", rounds, load0, load1,
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("key press to the page on screen, medians; ms wall / ms of interface-thread CPU\n\n");
  std::printf("%-12s %22s %22s %22s %22s %22s\n", "", "app, first visit", "app, later visit", "made on visit, first",
              "stock, first visit", "stock, later visit");
  const char* names[] = {"Speed test", "Usage", "History", "Settings"};
  for (size_t i = 0; i < 4; ++i) {
    std::printf("%-12s %10.1f / %9.1f %10.1f / %9.1f %10.1f / %9.1f %10.1f / %9.1f %10.1f / %9.1f\n", names[i],
                col(app, i, false), col(app, i, true), col(app, i + 4, false), col(app, i + 4, true),
                col(onVisit, i, false), col(onVisit, i, true), col(stock, i, false), col(stock, i, true),
                col(stock, i + 4, false), col(stock, i + 4, true));
  }
  std::printf("\ngoal: every first visit under 50 ms when the machine is quiet\n");
  std::printf("\nRSS 3 s after the first frame, MB (medians): pages made ahead %.1f, made on visit %.1f, stock %.1f\n",
              median(rssApp), median(rssOnVisit), median(rssStock));
  return 0;
}
