// The share dialog's first open next to a stock Qt Quick Controls dialog showing the same card
// as an image, both over the navigation shell two seconds after its first frame (a user looks
// at the first page before sharing); and how soon Copy and Save answer after the dialog opened.
// From the call to the first frame on screen that holds the dialog; each round a fresh process,
// the subjects in turns. Wall time and the interface thread's CPU time (the machine is shared).
//
//   cmake --build build --target bench_share_dialog
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_share_dialog [ROUNDS=7]
#include <time.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app_fonts.h"
#include "bench_support.h"
#include "core/frame_pacing.h"
#include "features/share/share_cards.h"
#include "features/share/share_image.h"
#include "rig_bench.h"

using namespace vlm::app;
using vlm::bench::median;
using vlm::bench::spin;

namespace {

SpeedTestResult fixture() {
  return SpeedTestResult(QDateTime(QDate(2026, 3, 3), QTime(9, 5)), 94.27, 18.4, 12.6, 3.2, "wifi", QString("LHR"),
                         std::nullopt, 150'000'000);
}

void printToFrame(QQuickWindow& window, const std::function<void()>& open) {
  const vlm::bench::ToFrame t = vlm::bench::timeToFrame(window, open);
  std::printf("%.2f %.2f ", t.wallMs, t.cpuMs);
}

const char* kOpeners = R"(
import QtQuick
import QtQuick.Controls.Basic
import Velmora
QtObject {
    property Component stock: Dialog {
        modal: true
        dim: true
        title: "Share your result"
        standardButtons: Dialog.Save | Dialog.Close
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        property alias source: picture.source
        Image { id: picture; width: 360; height: 450; fillMode: Image.PreserveAspectFit; smooth: true }
    }
    function openApp(context, result) { AppDialogs.showShareResult(context, result, 0) }
    function openStock(context, file) {
        const d = stock.createObject(context.Window.window.contentItem, { source: file })
        d.open()
    }
}
)";

int child(const char* subject) {
  vlm::testing::MeterPageRig rig;
  rig.open("HomeShell");
  // "app-nothing-ahead": the shell makes no page and prepares no dialog ahead.
  const bool nothingAhead = std::strcmp(subject, "app-nothing-ahead") == 0;
  if (nothingAhead) vlm::testing::findNamed(rig.scope, "page-stack")->setProperty("prepareAhead", false);
  FrameScheduler::setWindow(&rig.window);
  QQmlComponent c(rig.engine.get());
  c.setData(kOpeners, QUrl(QStringLiteral("qrc:/bench/Openers.qml")));
  std::unique_ptr<QObject> openers(c.create());
  if (!openers) {
    std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
    return 1;
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("card.png"));
  ResultCard(fixture(), TestUnit::Mbps, true).render(card::kPixelRatio).save(file);
  spin(2000);
  if (std::strcmp(subject, "app") == 0 || nothingAhead) {
    printToFrame(rig.window, [&] {
      QMetaObject::invokeMethod(openers.get(), "openApp", Q_ARG(QVariant, QVariant::fromValue<QObject*>(rig.page)),
                                Q_ARG(QVariant, QVariant::fromValue(fixture())));
    });
  } else {
    printToFrame(rig.window, [&] {
      QMetaObject::invokeMethod(openers.get(), "openStock", Q_ARG(QVariant, QVariant::fromValue<QObject*>(rig.page)),
                                Q_ARG(QVariant, QVariant::fromValue(QUrl::fromLocalFile(file))));
    });
  }
  std::printf("\n");
  std::fflush(stdout);
  FrameScheduler::setWindow(nullptr);
  return 0;
}

// The card's PNG as Qt's own writer makes it (the peer of the app's writer).
std::optional<CapturedImage> qtWriter(const QImage& image) {
  CapturedImage out;
  out.width = image.width();
  out.height = image.height();
  QBuffer buffer(&out.png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return out;
}

// Copy and Save on hooks that answer at once: from the click to the hook's call. The first
// click comes 300 ms after the card was set (the dialog's opening), the next ones right after.
// With `qtPng` the card is encoded by Qt's writer instead of the app's.
void actions(bool qtPng) {
  for (const char* action : {"copy", "save"}) {
    std::vector<double> first, later;
    for (int r = 0; r < 5; ++r) {
      QElapsedTimer clock;
      double calledAt = -1;
      ShareImageHooks h;
      h.shareImage = [](QByteArray, QString, QString, QString, std::optional<QRectF>) -> QCoro::Task<bool> {
        co_return true;
      };
      h.copyImage = [&](QByteArray, QByteArray, int, int) -> QCoro::Task<bool> {
        calledAt = clock.nsecsElapsed() / 1e6;
        co_return true;
      };
      h.saveImage = [&](QByteArray, QString) -> QCoro::Task<std::optional<QString>> {
        calledAt = clock.nsecsElapsed() / 1e6;
        co_return QString("/tmp/x.png");
      };
      h.showMessage = [](QString) {};
      if (qtPng) h.encode = &qtWriter;
      ShareImage share(h);
      share.setCard(ResultCard(fixture(), TestUnit::Mbps, true), ShareTexts::forResult(fixture()));
      spin(300);
      for (int click = 0; click < 3; ++click) {
        calledAt = -1;
        clock.restart();
        share.start(QString::fromLatin1(action));
        while (calledAt < 0 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        (click == 0 ? first : later).push_back(calledAt);
        while (!share.busy().isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      }
    }
    const std::string label = std::string(action) + (qtPng ? ", Qt's PNG writer" : "");
    std::printf("%-36s %12.1f %12.1f%s\n", label.c_str(), median(first), median(later),
                qtPng ? "" : "    (goal: under 50 ms)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = vlm::bench::runAsChild(argc, argv, child); code >= 0) return code;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const double load0 = vlm::bench::loadAverage();
  std::vector<double> appWall, appCpu, stockWall, stockCpu, bareWall, bareCpu;
  for (int r = 0; r < rounds; ++r) {
    const auto a = vlm::bench::numbersFromChild({"--child", "app"});
    const auto b = vlm::bench::numbersFromChild({"--child", "app-nothing-ahead"});
    const auto s = vlm::bench::numbersFromChild({"--child", "stock"});
    if (a.size() >= 2) appWall.push_back(a[0]), appCpu.push_back(a[1]);
    if (b.size() >= 2) bareWall.push_back(b[0]), bareCpu.push_back(b[1]);
    if (s.size() >= 2) stockWall.push_back(s[0]), stockCpu.push_back(s[1]);
  }
  const double load1 = vlm::bench::loadAverage();
  std::printf("%d rounds, load average %.1f at the start and %.1f at the end (%ld cores)\n\n", rounds, load0, load1,
              ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-36s %12s %12s %8s\n", "first open to its first frame", "share dialog", "stock dialog", "ratio");
  std::printf("%-36s %12.1f %12.1f %7.2fx   (goal: at most 1.2x)\n", "ms wall, median", median(appWall),
              median(stockWall), median(appWall) / median(stockWall));
  std::printf("%-36s %12.1f %12.1f %7.2fx\n", "ms of interface-thread CPU, median", median(appCpu), median(stockCpu),
              median(appCpu) / median(stockCpu));
  std::printf("%-36s %12.1f %12.1f %7.2fx\n", "nothing made ahead: ms wall", median(bareWall), median(stockWall),
              median(bareWall) / median(stockWall));
  std::printf("%-36s %12.1f %12.1f %7.2fx\n", "nothing made ahead: ms CPU", median(bareCpu), median(stockCpu),
              median(bareCpu) / median(stockCpu));

  QGuiApplication app(argc, argv);
  loadBundledFonts();
  std::printf("\n%-36s %12s %12s\n", "click to the meter's call (ms)", "first click", "next clicks");
  actions(false);
  actions(true);
  return 0;
}
