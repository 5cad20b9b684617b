// Frames drawn by paced animations against an ordinary ticker, and the app's CPU while its
// window is shown and idle. Run under a display (xvfb-run -a build/bin/bench_shell).
#include <sys/resource.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "core/frame_pacing.h"
#include "bench_support.h"

using namespace vlm::app;
using vlm::bench::cpuSeconds;
using vlm::bench::spin;

// Measures three equal stretches in turn: the paced ticker alone, the ordinary ticker alone, then
// neither. Only one ticker runs at a time, so each CPU difference belongs to a single case.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  FramePacing::setEnabled(true);
  QQuickWindow window;
  window.resize(400, 300);
  window.show();
  FrameScheduler::setWindow(&window);
  // Lets the work of showing the window pass before the first CPU reading.
  spin(500);

  const int seconds = 5;
  // These count ticker callbacks, so the printed frame rates are ticks per second, not buffer
  // swaps.
  int paced = 0, plain = 0;
  PacedTicker pacedTicker([&](qint64) { ++paced; });
  FrameTicker plainTicker([&](qint64) { ++plain; });

  pacedTicker.start();
  double c0 = cpuSeconds();
  spin(seconds * 1000);
  double pacedCpu = cpuSeconds() - c0;
  pacedTicker.stop();

  plainTicker.start();
  c0 = cpuSeconds();
  spin(seconds * 1000);
  double plainCpu = cpuSeconds() - c0;
  plainTicker.stop();

  // Both tickers are stopped by now, which leaves the cost of the shown window itself.
  c0 = cpuSeconds();
  spin(seconds * 1000);
  double idleCpu = cpuSeconds() - c0;

  std::printf("%-28s %10s %10s\n", "", "paced", "ordinary");
  std::printf("%-28s %10.1f %10.1f\n", "frames per second", paced / double(seconds), plain / double(seconds));
  // CPU seconds over wall seconds: 0.25 s of CPU in a 5 s stretch prints 5.0.
  std::printf("%-28s %10.1f %10.1f\n", "CPU % while animating", 100 * pacedCpu / seconds, 100 * plainCpu / seconds);
  std::printf("%-28s %10.1f\n", "CPU % window shown, idle", 100 * idleCpu / seconds);
  return 0;
}
