// What splitting the live controller's notify signals by kind of news (sample, today's usage,
// the link) saves the live page, next to the old single signal, in one run. The old
// behaviour is the same controller with every signal also firing the others, so every
// binding on the page wakes for every piece of news. Today's usage is re-read every 5
// samples, as every 5 seconds in the app, and grows with each sample.
//
// The figure per mode is what the split changes and nothing else:
//   - the CPU of the main thread while a sample and its usage news are delivered: QML
//     re-evaluates the woken bindings inside the emit, so this is their cost, without the
//     drawing that follows (the same in both modes). The page's animations are held still
//     (its animation scope off, reduced motion on) so that no frame work lands in the span.
//     Rounds of both modes alternate; the median round is reported with the range.
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_live_signals [ROUNDS] [SAMPLES_PER_ROUND]
#include <time.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app.h"
#include "app_fonts.h"
#include "bench_support.h"
#include "core/app_lifecycle.h"
#include "core/frame_pacing.h"
#include "core/preferences_store.h"
#include "core/settings_controller.h"
#include "coro_test.h"
#include "fake_live_feed.h"
#include "features/live/live_controller.h"

using namespace vlm::app;
using vlm::bench::spin;
using vlm::testing::FakeLiveFeed;
using vlm::testing::FakeRefreshClock;

namespace {

// CPU seconds of the calling thread (the render thread's work is not counted).
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

struct Figures {
  std::vector<double> cpuUs;  // per round: main-thread CPU microseconds per sample
};

int run(int rounds, int samplesPerRound) {
  QTemporaryDir dir;
  PreferencesStore prefs(dir.path());
  vlm::testing::run(prefs.load());
  SettingsController settings(prefs);
  auto* feed = new FakeLiveFeed;
  auto* clock = new FakeRefreshClock;
  LiveController live{std::unique_ptr<LiveFeed>(feed), std::unique_ptr<RefreshClock>(clock)};
  VelmoraApp app(nullptr, nullptr);
  app.useParts({&settings, nullptr, nullptr, &live, nullptr});
  QQuickWindow window;
  window.resize(1120, 760);
  auto engine = std::make_unique<QQmlEngine>();
  engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  VelmoraApp::provide(engine.get(), &app);
  QQmlComponent c(engine.get());
  c.setData(
      "import QtQuick\nimport Velmora\nAnimationScope { active: false\n  LiveScreen { anchors.fill: parent }\n}\n",
      QUrl(QStringLiteral("qrc:/bench/Live.qml")));
  std::unique_ptr<QQuickItem> scope(qobject_cast<QQuickItem*>(c.create()));
  if (!scope) {
    std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
    return 1;
  }
  scope->setParentItem(window.contentItem());
  scope->setSize(QSizeF(1120, 760));
  window.show();
  FrameScheduler::setWindow(&window);
  spin(1500);  // first layout

  // Every piece of news announced as all of them, as the one shared signal did.
  bool oneSignal = false;
  auto fanOut = [&live, &oneSignal, busy = std::make_shared<bool>(false)] {
    if (!oneSignal || *busy) return;
    *busy = true;
    Q_EMIT live.sampleChanged();
    Q_EMIT live.usageChanged();
    Q_EMIT live.networkChanged();
    *busy = false;
  };
  QObject::connect(&live, &LiveController::sampleChanged, fanOut);
  QObject::connect(&live, &LiveController::usageChanged, fanOut);
  QObject::connect(&live, &LiveController::networkChanged, fanOut);

  int n = 0;
  // One sample (and every fifth, today's usage re-read), timed on the main thread alone.
  auto deliver = [&] {
    ++n;
    const double rx = 3'000'000 + (n % 7) * 100'000;
    feed->usage.wifiRx += qint64(rx);
    feed->usage.wifiTx += qint64(rx / 8);
    const double t0 = threadCpuSeconds();
    feed->send(rx, rx / 8);
    if (n % 5 == 0) clock->fire();
    return threadCpuSeconds() - t0;
  };
  Figures figures[2];  // [0] split, [1] one signal
  for (int round = 0; round < 2 * rounds + 2; ++round) {
    const int mode = round % 2;
    oneSignal = mode == 1;
    double cpu = 0;
    for (int k = 0; k < samplesPerRound; ++k) {
      cpu += deliver();
      spin(5);  // the frame that shows it, outside the measured span
    }
    if (round < 2) continue;  // one round of each to warm up
    figures[mode].cpuUs.push_back(1e6 * cpu / samplesPerRound);
  }
  FrameScheduler::setWindow(nullptr);
  scope.reset();
  engine.reset();

  const Figures& split = figures[0];
  const Figures& one = figures[1];
  auto range = [](const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.0f-%.0f", *lo, *hi);
    return std::string(text);
  };
  std::printf("%-52s %14s %14s\n", "", "one signal", "split signals");
  std::printf("%-52s %14.0f %14.0f\n", "main-thread CPU us per sample (median round)", median(one.cpuUs),
              median(split.cpuUs));
  std::printf("%-52s %14s %14s\n", "  range over rounds", range(one.cpuUs).c_str(), range(split.cpuUs).c_str());
  std::printf("%-52s %14.3f %14.3f\n", "CPU % of one core at one sample a second", median(one.cpuUs) / 1e4,
              median(split.cpuUs) / 1e4);
  std::printf("(%d rounds of %d samples per mode, alternating)\n", rounds, samplesPerRound);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  FramePacing::setEnabled(true);
  AppLifecycle::instance().setReducedMotion(true);
  loadBundledFonts();
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
  const int samples = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;
  return run(rounds, samples);
}
