// The live page's CPU with one sample a second, with the live controller's notify signals
// split by kind of news (sample, today's usage, the link) next to the old single signal, in
// one run: the old behaviour is the same controller with every signal also firing the others,
// so every binding on the page wakes for every piece of news. Today's usage is re-read every
// 5 seconds, as in the app, and grows with each sample.
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_live_signals [SECONDS]
#include <sys/resource.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app.h"
#include "core/frame_pacing.h"
#include "core/preferences_store.h"
#include "core/settings_controller.h"
#include "coro_test.h"
#include "fake_live_feed.h"
#include "features/live/live_controller.h"
#include "bench_support.h"

using namespace vlm::app;
using vlm::bench::cpuSeconds;
using vlm::bench::spin;
using vlm::testing::FakeLiveFeed;
using vlm::testing::FakeRefreshClock;

namespace {

// CPU milliseconds per sample while the live page is shown and fed one sample a second.
double cpuPerSample(bool oneSignal, int seconds) {
  QTemporaryDir dir;
  PreferencesStore prefs(dir.path());
  vlm::testing::run(prefs.load());
  SettingsController settings(prefs);
  auto* feed = new FakeLiveFeed;
  auto* clock = new FakeRefreshClock;
  LiveController live{std::unique_ptr<LiveFeed>(feed), std::unique_ptr<RefreshClock>(clock)};
  if (oneSignal) {
    // Every piece of news announced as all of them, as the one shared signal did.
    auto fanOut = [&live, busy = std::make_shared<bool>(false)] {
      if (*busy) return;
      *busy = true;
      Q_EMIT live.sampleChanged();
      Q_EMIT live.usageChanged();
      Q_EMIT live.networkChanged();
      *busy = false;
    };
    QObject::connect(&live, &LiveController::sampleChanged, fanOut);
    QObject::connect(&live, &LiveController::usageChanged, fanOut);
    QObject::connect(&live, &LiveController::networkChanged, fanOut);
  }
  VelmoraApp app(nullptr, nullptr);
  app.useParts({&settings, nullptr, nullptr, &live, nullptr});
  QQuickWindow window;
  window.resize(1120, 760);
  auto engine = std::make_unique<QQmlEngine>();
  engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  VelmoraApp::provide(engine.get(), &app);
  QQmlComponent c(engine.get());
  c.setData("import QtQuick\nimport Velmora\nAnimationScope { active: true\n  LiveScreen { anchors.fill: parent }\n}\n",
            QUrl(QStringLiteral("qrc:/bench/Live.qml")));
  std::unique_ptr<QQuickItem> scope(qobject_cast<QQuickItem*>(c.create()));
  if (!scope) {
    std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
    return -1;
  }
  scope->setParentItem(window.contentItem());
  scope->setSize(QSizeF(1120, 760));
  window.show();
  FrameScheduler::setWindow(&window);
  spin(1500);  // entrances and first layout

  int n = 0;
  double rx = 0;
  QTimer tick;
  tick.setInterval(1000);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++n;
    rx = 3'000'000 + (n % 7) * 100'000;
    feed->send(rx, rx / 8);
    feed->usage.wifiRx += qint64(rx);
    feed->usage.wifiTx += qint64(rx / 8);
    if (n % 5 == 0) clock->fire();
  });
  tick.start();
  spin(2000);
  const int n0 = n;
  const double c0 = cpuSeconds();
  spin(seconds * 1000);
  const double used = cpuSeconds() - c0;
  const int samples = n - n0;
  tick.stop();
  FrameScheduler::setWindow(nullptr);
  scope.reset();
  engine.reset();
  return samples > 0 ? 1000.0 * used / samples : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  FramePacing::setEnabledOverride(1);
  loadBundledFonts();
  const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
  const double one = cpuPerSample(true, seconds);
  const double split = cpuPerSample(false, seconds);
  std::printf("%-44s %14s %14s\n", "", "one signal", "split signals");
  std::printf("%-44s %14.2f %14.2f\n", "CPU ms per sample (one a second)", one, split);
  std::printf("%-44s %14.3f %14.3f\n", "CPU % of one core", one / 10.0, split / 10.0);
  return 0;
}
