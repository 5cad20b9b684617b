// The share cards at 1080 x 1350: time to paint each card and to encode it as PNG, next to
// QImage::save of a blank image of the same size in the same run. With --out DIR it also
// writes both fixture cards there (tools/share-cards).
//   cmake --build build --target bench_share_cards && QT_QPA_PLATFORM=offscreen build/bench/bench_share_cards
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app.h"
#include "app_fonts.h"
#include "features/share/share_cards.h"
#include "features/share/share_image.h"

using namespace vlm::app;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  work();  // warm caches (fonts, icons, the card theme)
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void report(const char* what, double ms, double goal) {
  if (goal > 0)
    std::printf("%-48s %8.2f ms   goal <= %4.0f ms  %s\n", what, ms, goal, ms <= goal ? "ok" : "OVER");
  else
    std::printf("%-48s %8.2f ms\n", what, ms);
}

QByteArray encodePng(const QImage& img) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// A speed test result and a month of usage, split between mobile data and Wi-Fi.
ResultCard fixtureResult() {
  return ResultCard(SpeedTestResult(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), 94.27, 18.4, 12.6, 3.2, "wifi",
                                    QString("LHR"), std::nullopt, 150'000'000),
                    TestUnit::Mbps, true);
}

UsageCard fixtureUsage() {
  UsageBuckets month;
  for (int i = 0; i < 31; ++i) {
    UsageBucket b;
    b.start = QDate(2026, 3, 1).addDays(i);
    b.mobileRx = qint64((i * 37) % 11) * 45'000'000;
    b.mobileTx = qint64((i * 37) % 11) * 4'000'000;
    b.wifiRx = (i % 7 == 5 ? 0 : 900'000'000 + qint64((i * 53) % 17) * 120'000'000);
    b.wifiTx = b.wifiRx / 12;
    month.push_back(b);
  }
  return UsageCard("March 2026", month, NetFilter::All, true, false);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  loadBundledFonts();
  const ResultCard result = fixtureResult();
  const UsageCard usage = fixtureUsage();

  const QStringList args = app.arguments();
  const qsizetype out = args.indexOf("--out");
  if (out >= 0 && out + 1 < args.size()) {
    const QDir dir(args[out + 1]);
    QDir().mkpath(dir.path());
    const bool ok =
        result.render().save(dir.filePath("result-card.png")) && usage.render().save(dir.filePath("usage-card.png"));
    std::printf("%s\n%s\n", qPrintable(dir.filePath("result-card.png")), qPrintable(dir.filePath("usage-card.png")));
    return ok ? 0 : 1;
  }

  const int runs = 40;
  const QImage card = result.render();
  QImage blank(card.size(), QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::black);
  std::printf("share cards at %dx%d, median of %d runs\n", card.width(), card.height(), runs);
  report("paint ResultCard", medianMs(runs, [&] { (void)result.render(); }), 30);
  report("paint UsageCard (31 stacked bars)", medianMs(runs, [&] { (void)usage.render(); }), 30);
  report("PNG of the result card (QImage::save)", medianMs(runs / 4, [&] { (void)encodePng(card); }), 0);
  report("PNG of a blank image, same size (QImage::save)", medianMs(runs / 4, [&] { (void)encodePng(blank); }), 0);
  report("capture for Copy: PNG + straight RGBA", medianMs(runs / 4, [&] { (void)encodeImage(card, true); }), 0);
  std::printf("PNG size: card %lld bytes, blank %lld bytes\n", qlonglong(encodePng(card).size()),
              qlonglong(encodePng(blank).size()));
  return 0;
}
