// The meter's per-second costs: one tick over 32 interfaces without drawing, and one tray
// icon and one taskbar frame drawing. Printed next to their goals.
//   cmake --build build --target bench_meter && QT_QPA_PLATFORM=offscreen build/bench/bench_meter
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "desktop/desktop_meter.h"
#include "desktop/meter_images.h"
#include "fake_host.h"

using namespace vlm;
using namespace vlm::app;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

EncodableValue table(int n, int64_t step) {
  EncodableList rows;
  for (int i = 0; i < n; ++i)
    rows.push_back(EncodableMap{{"luid", int64_t(1000 + i)},
                                {"name", "if" + std::to_string(i)},
                                {"type", int32_t(i % 4 == 0 ? 243 : 6)},
                                {"hardware", true},
                                {"filter", false},
                                {"up", true},
                                {"rx", int64_t(step * (i + 1) * 1500)},
                                {"tx", int64_t(step * (i + 1) * 90)}});
  return EncodableMap{{"rows", rows}, {"best", int64_t(1000)}};
}

void report(const char* what, double value, const char* unit, double goal) {
  std::printf("%-52s %10.2f %-3s   goal <= %6.0f %-3s  %s\n", what, value, unit, goal, unit,
              value <= goal ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  MessengerPair pair(vlm::testing::qtPoster());
  vlm::testing::FakeHost host(pair.host());

  // In-process reading: the host's reply as it arrives, parsed and counted.
  int64_t step = 0;
  std::vector<EncodableValue> replies;
  for (int i = 0; i < 64; ++i) replies.push_back(table(32, i));
  DesktopMeter::Options o;
  o.tickTimer = false;
  o.readCounters = [&]() -> QCoro::Task<NetSnapshot> { co_return snapshotFromReply(replies[size_t(step++ % 64)]); };
  DesktopMeter meter(pair.app(), std::make_unique<DesktopUsageStore>(dir.filePath("usage.json")), o);
  DesktopMeter::Config off;
  off.enabled = false;  // no tray work: the tick's own cost
  meter.applyConfig(off);
  vlm::testing::await(meter.start());

  std::vector<double> us;
  for (int i = 0; i < 3000; ++i) {
    if (i % 30 == 29) {  // the periodic save: not part of a tick's own cost
      vlm::testing::await(meter.tick());
      continue;
    }
    const auto t0 = Clock::now();
    auto t = meter.tick();
    const auto t1 = Clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    QCoreApplication::processEvents();
  }
  report("tick, 32 interfaces, no drawing (median)", median(us), "us", 50);

  // The same through the channel: the reply encoded, sent and decoded on later turns.
  MessengerPair pair2(vlm::testing::qtPoster());
  vlm::testing::FakeHost host2(pair2.host());
  int64_t s2 = 0;
  host2.answerWith("getInterfaces", [&](const MethodCall&) { return table(32, s2++); });
  DesktopMeter::Options o2;
  o2.tickTimer = false;
  DesktopMeter viaHost(pair2.app(), std::make_unique<DesktopUsageStore>(dir.filePath("usage2.json")), o2);
  viaHost.applyConfig(off);
  vlm::testing::await(viaHost.start());
  std::vector<double> us2;
  for (int i = 0; i < 1000; ++i) {
    const auto t0 = Clock::now();
    vlm::testing::await(viaHost.tick());
    us2.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  // For comparison only: this also holds the fake host building its table, the codec both
  // ways and three turns of the event loop.
  std::printf("%-52s %10.2f us   (whole round trip, no goal)\n", "tick through the channel and event loop (median)",
              median(us2));

  std::vector<double> trayMs, barMs;
  const char* values[] = {"0", "1.2", "15", "999", "4.7", "88"};
  for (int i = 0; i < 300; ++i) {
    const auto t0 = Clock::now();
    const QByteArray icon = renderTrayIcon(i % 2, 16 + (i % 2) * 8, "MB/s", values[i % 6]);
    const auto t1 = Clock::now();
    const TaskbarFrame f = renderTaskbarMeter(0xFFFF6D00, QString(values[i % 6]) + " MB/s", "12 KB/s", 48, std::nullopt,
                                              false, 1.0 + (i % 3) * 0.25, "999 MB/s");
    const auto t2 = Clock::now();
    trayMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    barMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    if (icon.isEmpty() || f.rgba.isEmpty()) return 1;
  }
  report("tray icon drawing (median)", median(trayMs), "ms", 1);
  report("taskbar frame drawing (median)", median(barMs), "ms", 1);
  std::fflush(stdout);
  return 0;
}
