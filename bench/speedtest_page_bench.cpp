// The speed test page's cost while a test runs against the local nginx, next to the same run
// with an empty page shown instead (the engine and controller alone) and next to the page
// sitting idle, all in one process. CPU is split by thread: the interface thread (page, controller,
// and on the basic render loop the drawing), the render thread, and the engine's threads (the
// transfer worker and the connection pool). Frames are the window's swapped frames per second.
// The idle page draws at the display's rate while its ring's orbit turns (an ordinary ticker by
// design, stopped by the animation scope when the window is hidden or reduced motion is asked).
//
// It starts its own nginx with tests/app/features/speedtest/nginx_fixture.sh unless
// VLM_SPEEDTEST_NGINX names a running one.
//
//   cmake --build build --target bench_speedtest_page
//   xvfb-run -a build/bench/bench_speedtest_page [TEST_SECONDS=10] [ROUNDS=3]
#include <dirent.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/frame_pacing.h"
#include "features/speedtest/speed_test_controller.h"
#include "app.h"
#include "core/preferences_store.h"
#include "coro_test.h"
#include "data/json_history_store.h"
#include "meter_rig.h"

using namespace vlm::app;
using vlm::bench::median;
using vlm::bench::spin;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Run time of each thread of this process (ns), by thread id, with its name.
struct Threads {
  std::map<int, std::pair<std::string, double>> byTid;

  void sample() {
    if (DIR* d = ::opendir("/proc/self/task")) {
      while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string name = slurp(task + "/comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        const double ns = std::atof(slurp(task + "/schedstat").c_str());
        // A thread that ends keeps the last figure read for it.
        byTid[std::atoi(e->d_name)] = {name, ns};
      }
      ::closedir(d);
    }
  }
};

enum Group { interfaceThread, renderThread, rasterThreads, engineThreads, otherThreads, groups };

Group groupOf(int tid, const std::string& name) {
  if (tid == ::getpid()) return interfaceThread;
  if (name.rfind("QSGRender", 0) == 0) return renderThread;
  if (name.rfind("llvmpipe", 0) == 0) return rasterThreads;  // Mesa's software GL under Xvfb
  if (name == "speed test" || name.rfind("Thread (pooled)", 0) == 0) return engineThreads;
  return otherThreads;
}

struct Window {
  double seconds = 0;
  double cpu[groups] = {};  // % of one core
  double frames = 0;        // per second
  bool done = true;
};

// Measures from now until `over()` (or `limitMs`), sampling the threads as it goes.
template <typename F>
Window measure(QQuickWindow& window, F over, int limitMs) {
  Threads before, after;
  before.sample();
  after = before;
  std::atomic<int> frames = 0;  // counted on the render thread
  auto c = QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; }, Qt::DirectConnection);
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QEventLoop loop;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    after.sample();
    if (over() || clock.elapsed() >= limitMs) loop.quit();
  });
  poll.start(100);
  loop.exec();
  after.sample();
  QObject::disconnect(c);
  Window w;
  w.seconds = clock.nsecsElapsed() / 1e9;
  w.done = over();
  for (const auto& [tid, t] : after.byTid) {
    const auto b = before.byTid.find(tid);
    const double ns = t.second - (b == before.byTid.end() ? 0 : b->second.second);
    w.cpu[groupOf(tid, t.first)] += 100.0 * ns / 1e9 / w.seconds;
  }
  w.frames = frames / w.seconds;
  return w;
}

// The app's root object over a meter on the scripted host (for the network lookup) and a history
// in a throwaway folder, with one page in a window of the shell's default size.
struct Rig {
  vlm::testing::MeterRig meter;
  QTemporaryDir dir;
  std::unique_ptr<PreferencesStore> prefs;
  std::unique_ptr<VelmoraApp> app;
  std::unique_ptr<QQmlEngine> engine;
  QQuickWindow window;
  QQuickItem* scope = nullptr;

  explicit Rig(const char* type) {
    meter.host.setInterfaces({{1, 6, 0, 0}});
    meter.make();
    prefs = std::make_unique<PreferencesStore>(dir.path());
    vlm::testing::run(prefs->load());
    auto store = vlm::testing::run(JsonHistoryStore::open(dir.filePath(QStringLiteral("speed_tests.json"))));
    app = createApp(prefs.get(), store);
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    VelmoraApp::provide(engine.get(), app.get());
    app->rootBuilt();
    window.resize(1120, 760);
    QQmlComponent c(engine.get());
    c.setData(QByteArray("import QtQuick\nimport Velmora\nAnimationScope { active: true\n  ") + type +
                  " { anchors.fill: parent }\n}\n",
              QUrl(QStringLiteral("qrc:/bench/Page.qml")));
    scope = qobject_cast<QQuickItem*>(c.create());
    if (!scope) {
      std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
      std::exit(1);
    }
    scope->setParentItem(window.contentItem());
    scope->setSize(QSizeF(1120, 760));
    window.show();
  }
  ~Rig() {
    delete scope;
    engine.reset();
    app.reset();
  }
};

struct Figures {
  Window idle, withPage, withoutPage;
};

Figures oneRound(int testSeconds) {
  Figures f;
  auto runTest = [&](Rig& rig) {
    SpeedTestController* test = rig.app->speedTest();
    test->startTest(testSeconds);
    vlm::testing::spinUntil([&] { return test->phase() == TestPhase::Latency; }, 20000);
    Window w = measure(
        rig.window, [&] { return test->phase() == TestPhase::Done || test->phase() == TestPhase::Failed; },
        testSeconds * 4000 + 30000);
    if (test->phase() != TestPhase::Done) {
      std::fprintf(stderr, "the test did not finish: %s\n", test->error() ? qPrintable(*test->error()) : "");
      std::exit(1);
    }
    return w;
  };
  {
    Rig rig("SpeedTestScreen");
    FrameScheduler::setWindow(&rig.window);
    spin(2000);  // entrances and the first layout
    f.idle = measure(
        rig.window, [] { return false; }, testSeconds * 1000);
    f.withPage = runTest(rig);
    spin(1500);  // the result counts up before the rig goes
    FrameScheduler::setWindow(nullptr);
  }
  {
    Rig rig("Item");  // an empty page
    FrameScheduler::setWindow(&rig.window);
    spin(2000);
    f.withoutPage = runTest(rig);
    FrameScheduler::setWindow(nullptr);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  FramePacing::setEnabled(true);
  const int testSeconds = argc > 1 ? std::max(6, std::atoi(argv[1])) : 10;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  std::vector<Figures> all;
  {
    vlm::bench::LocalNginx nginx(QStringLiteral(VELMORA_SOURCE_DIR));
    if (!nginx.ok()) return 1;
    qputenv("VELMORA_DEV_SPEEDTEST", QByteArray("https://127.0.0.1:") + QByteArray::number(nginx.port()) + ";" +
                                         QFile::encodeName(nginx.caFile()));
    for (int r = 0; r < rounds; ++r) all.push_back(oneRound(testSeconds));
  }

  auto column = [&](Window Figures::*which, auto get) {
    std::vector<double> v;
    for (const Figures& f : all) v.push_back(get(f.*which));
    return median(v);
  };
  std::printf("Speed test page, 1120x760, %d s tests against the local nginx, medians of %d rounds (%s)\n", testSeconds,
              rounds, qPrintable(QGuiApplication::platformName()));
  std::printf("%-40s %12s %12s %14s\n", "", "page idle", "run, page", "run, no page");
  const char* names[groups] = {"interface thread CPU (% of a core)", "render thread CPU (%)",
                               "software GL threads CPU (%)", "engine threads CPU (%)", "other threads CPU (%)"};
  for (int g = 0; g < groups; ++g) {
    auto get = [g](const Window& w) { return w.cpu[g]; };
    std::printf("%-40s %12.1f %12.1f %14.1f\n", names[g], column(&Figures::idle, get), column(&Figures::withPage, get),
                column(&Figures::withoutPage, get));
  }
  auto total = [](const Window& w) {
    double s = 0;
    for (double c : w.cpu) s += c;
    return s;
  };
  auto frames = [](const Window& w) { return w.frames; };
  std::printf("%-40s %12.1f %12.1f %14.1f\n", "whole process CPU (%)", column(&Figures::idle, total),
              column(&Figures::withPage, total), column(&Figures::withoutPage, total));
  std::printf("%-40s %12.1f %12.1f %14.1f\n", "frames per second", column(&Figures::idle, frames),
              column(&Figures::withPage, frames), column(&Figures::withoutPage, frames));
  const double pageCost = column(&Figures::withPage, total) - column(&Figures::withoutPage, total);
  std::printf("%-40s %12.1f\n", "the page's own cost during a run (%)", pageCost);
  return 0;
}
