// Cost per call of the formatters that run on every meter tick (tray text, tray icon, taskbar
// meter, live page), next to Qt's own size formatter and a bare QString::number for scale.
#include <benchmark/benchmark.h>

#include <QLocale>
#include <QString>

#include "core/format.h"

using namespace vlm::app;

// A spread of values that crosses every unit boundary.
static const double kValues[] = {0, 51, 900, 52345, 1023487, 1023488, 3.5e6, 9.9e7, 1.048e9, 1.2e10, 5e12};

static void BM_FormatLiveSpeedBytes(benchmark::State& state) {
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(formatLiveSpeed(false, kValues[k++ % std::size(kValues)]));
}
BENCHMARK(BM_FormatLiveSpeedBytes);

static void BM_FormatLiveSpeedBits(benchmark::State& state) {
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(formatLiveSpeed(true, kValues[k++ % std::size(kValues)]));
}
BENCHMARK(BM_FormatLiveSpeedBits);

static void BM_FormatLiveSpeedText(benchmark::State& state) {
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(formatLiveSpeed(true, kValues[k++ % std::size(kValues)]).text());
}
BENCHMARK(BM_FormatLiveSpeedText);

static void BM_FormatBytes(benchmark::State& state) {
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(formatBytes(kValues[k++ % std::size(kValues)]));
}
BENCHMARK(BM_FormatBytes);

// Peer: Qt's own size text ("1.5 MiB" style), the nearest library equivalent.
static void BM_QtFormattedDataSize(benchmark::State& state) {
  const QLocale locale(QLocale::English, QLocale::UnitedStates);
  size_t k = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        locale.formattedDataSize(qint64(kValues[k++ % std::size(kValues)]), 2, QLocale::DataSizeTraditionalFormat));
}
BENCHMARK(BM_QtFormattedDataSize);

// Floor: one fixed-point number to text.
static void BM_QStringNumber(benchmark::State& state) {
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(QString::number(kValues[k++ % std::size(kValues)] / 1024.0, 'f', 1));
}
BENCHMARK(BM_QStringNumber);

BENCHMARK_MAIN();
