// The usage model and the live page at their work: bucketize of a year view from ten years of
// day rows next to a bucket search by scanning the list, and the CPU of the live page while it
// is shown with one meter sample a second next to an empty page in the same run; and what
// one save of "usage.json" with ten years of days costs the UI thread (a copy of the days)
// next to making the file's text there, as it was done before.
// Run under a display: xvfb-run -a build/bin/bench_usage
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/detached.h"
#include "desktop/usage_store.h"
#include "core/frame_pacing.h"
#include "features/usage/usage_query.h"
#include "meter_page_rig.h"
#include "bench_support.h"

using namespace vlm::app;
using vlm::bench::cpuSeconds;
using vlm::bench::spin;

namespace {

// What the model must not do: find each row's bucket by walking the list.
UsageBuckets bucketizeByScan(const QList<DailyUsage>& rows, const UsageQuery& query) {
  UsageBuckets buckets = bucketize({}, query);
  for (const DailyUsage& row : rows) {
    const QDate day = QDate::fromString(row.day, QStringLiteral("yyyy-MM-dd"));
    for (UsageBucket& b : buckets) {
      if (b.start.year() == day.year() && b.start.month() == day.month()) {
        b.wifiRx += row.wifiRx;
        b.wifiTx += row.wifiTx;
        b.mobileRx += row.mobileRx;
        b.mobileTx += row.mobileTx;
        break;
      }
    }
  }
  return buckets;
}

template <typename F>
double medianMicros(F&& f, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    f();
    t.push_back(clock.nsecsElapsed() / 1000.0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// CPU share of one core while `type` is shown and the meter ticks once a second with
// `bytesPerSecond` of download (0: a quiet link, nothing on the page moves).
double pageCpu(const char* type, int seconds, int64_t bytesPerSecond) {
  vlm::testing::MeterPageRig rig;
  rig.open(type);
  FrameScheduler::setWindow(&rig.window);
  spin(1500);  // entrances and first layout
  int64_t rx = 0;
  QTimer tick;
  tick.setInterval(1000);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (bytesPerSecond > 0) rx += bytesPerSecond + (rx % 7) * 100'000;
    rig.meter.host.setInterfaces({{1, 6, rx, rx / 8}});
    rig.meter.advance(1.0);
    vlm::app::runDetached(rig.meter.meter->tick());
  });
  tick.start();
  spin(2000);
  const double c0 = cpuSeconds();
  spin(seconds * 1000);
  const double used = cpuSeconds() - c0;
  tick.stop();
  FrameScheduler::setWindow(nullptr);
  return 100.0 * used / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  FramePacing::setEnabled(true);

  // Ten years of days up to today, every day with traffic.
  const QDate today = QDate::currentDate();
  QList<DailyUsage> rows;
  for (QDate d = today.addYears(-10); d <= today; d = d.addDays(1)) {
    DailyUsage u;
    u.day = d.toString(QStringLiteral("yyyy-MM-dd"));
    u.wifiRx = 1'000'000 + d.day();
    u.wifiTx = 100'000;
    u.mobileRx = d.day() % 3 ? 0 : 50'000;
    rows.push_back(u);
  }
  const UsageQuery year = UsageQuery(today, UsagePeriod::Year, today).step(-1);
  const UsageQuery week(today, UsagePeriod::Week, today);
  volatile qint64 sink = 0;
  const double keyed = medianMicros([&] { sink = sink + bucketize(rows, year).front().wifiRx; }, 200);
  const double scan = medianMicros([&] { sink = sink + bucketizeByScan(rows, year).front().wifiRx; }, 200);
  const double weekKeyed = medianMicros([&] { sink = sink + bucketize(rows, week).front().wifiRx; }, 200);
  const double avg =
      medianMicros([&] { sink = sink + qint64(averagePerBucket(bucketize({}, week), NetFilter::All)); }, 200);

  std::printf("%-46s %12s %12s\n", "", "bucketize", "list scan");
  std::printf("%-46s %12.1f %12.1f\n", "year view, 10 years of rows (us, median)", keyed, scan);
  std::printf("%-46s %12.1f\n", "week view, 10 years of rows (us, median)", weekKeyed);
  std::printf("%-46s %12.1f\n", "empty week + averagePerBucket (us, median)", avg);
  std::printf("%-46s %12s\n", "goal for the year view", "< 1000 us");

  {
    QTemporaryDir dir;
    DesktopUsageStore store(dir.filePath(QStringLiteral("usage.json")));
    for (const DailyUsage& u : rows) store.add(u.day, u.wifiRx, u.wifiTx, u.mobileRx, u.mobileTx);
    const QString todayKey = rows.back().day;
    // The UI thread's part of a save: from the call until the coroutine waits for the pool.
    std::vector<QCoro::Task<>> saves;
    std::vector<double> ui;
    for (int i = 0; i < 60; ++i) {
      while (store.saving()) spin(1);
      saves.clear();
      ui.push_back(medianMicros(
          [&] {
            store.add(todayKey, 1, 0, 0, 0);
            saves.push_back(store.save());
          },
          1));
    }
    while (store.saving()) spin(1);
    saves.clear();
    std::sort(ui.begin(), ui.end());
    const double whole = medianMicros([&] { sink = sink + store.serialise().size(); }, 60);
    const DesktopUsageStore::Days copy = store.snapshot();
    const double text = medianMicros([&] { sink = sink + DesktopUsageStore::serialise(copy).size(); }, 60);
    std::printf("\n%-46s %12s %12s\n", "", "copy + pool", "text on UI");
    std::printf("%-46s %12.1f %12.1f\n", "UI thread per save, 10 years of days (us)", ui[ui.size() / 2], whole);
    std::printf("%-46s %12.1f\n", "the text, now made on a pool thread (us)", text);
  }

  const int seconds = 10;
  const double placeholder = pageCpu("Item", seconds, 0);  // an empty page
  const double quiet = pageCpu("LiveScreen", seconds, 0);
  const double busy = pageCpu("LiveScreen", seconds, 3'000'000);
  std::printf("\n%-46s %12s %12s %12s\n", "", "live, quiet", "live, 3 MB/s", "empty page");
  std::printf("%-46s %12.2f %12.2f %12.2f\n", "CPU % of one core, one sample a second", quiet, busy, placeholder);
  std::printf("%-46s %12.2f %12.2f\n", "difference (goal: within 3 points)", quiet - placeholder, busy - placeholder);
  return 0;
}
