// The history page with 1,000 saved results next to the same page with 10: time from making the
// page to its first frame, the rows it made, and the memory it took. Each case runs in a fresh
// process (so memory and type loading do not carry over), in turns, several rounds; medians.
// Cold: the first page of the process (the page's QML is loaded); warm: a second page made after
// the first was deleted (only the page's own work). Frames are drawn on the interface thread
// (the basic render loop), so the time runs from making the page to the end of its first frame.
//
// With --peer, another build's bench (say, of the commit before a change) runs the same cases
// in turns with this one, and the figures of both are printed side by side.
//
//   cmake --build build --target bench_history_page
//   xvfb-run -a build/bench/bench_history_page [ROUNDS=5] [--peer OTHER/bench_history_page]
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app.h"
#include "app_fonts.h"
#include "bench_support.h"
#include "core/frame_pacing.h"
#include "core/preferences_store.h"
#include "coro_test.h"
#include "data/json_history_store.h"
#include "features/history/history_controller.h"

using namespace vlm::app;
using vlm::testing::run;
using vlm::testing::spinUntil;

namespace {

long rssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// `n` results an hour apart, the newest last (as the store keeps them).
QByteArray historyFile(int n) {
  static const char* nets[] = {"wifi", "ethernet", "mobile", "unknown"};
  static const char* servers[] = {"\"London\"", "\"Frankfurt\"", "null", "\"Amsterdam\""};
  const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).toMSecsSinceEpoch();
  QByteArray out = "[";
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += QStringLiteral(
               "{\"ts\":%1,\"download\":%2,\"upload\":%3,\"ping\":%4,\"jitter\":%5,\"net\":\"%6\",\"server\":%7,"
               "\"ip\":null,\"data_used\":%8,\"id\":%9}")
               .arg(start + qint64(i) * 3'600'000)
               .arg(50 + (i * 37) % 400)
               .arg(10 + (i * 13) % 90)
               .arg(8 + (i * 7) % 60)
               .arg(1 + (i * 3) % 15)
               .arg(QLatin1String(nets[i % 4]))
               .arg(QLatin1String(servers[i % 4]))
               .arg(100'000'000 + i * 1000)
               .arg(i + 1)
               .toUtf8();
  }
  return out + "]";
}

struct Build {
  double firstFrameMs = 0;
  int rows = 0;
  long rssKb = 0;
};

// Makes the page in `window`, waits for its first frame; the page is left in place.
Build buildPage(QQmlEngine& engine, QQuickWindow& window, QQuickItem*& page) {
  Build b;
  bool framed = false;
  const long rss0 = rssKb();
  QElapsedTimer clock;
  clock.start();
  auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    if (!framed) b.firstFrameMs = clock.nsecsElapsed() / 1e6;
    framed = true;
  });
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/HistoryScreen.qml")));
  page = qobject_cast<QQuickItem*>(component.create());
  if (!page) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  page->setParentItem(window.contentItem());
  page->setSize(window.size());
  spinUntil([&] { return framed; }, 60000);
  QObject::disconnect(c);
  vlm::bench::spin(1500);  // entrance animations over, the list settled
  b.rssKb = rssKb() - rss0;
  if (auto* list = page->findChild<QQuickItem*>(QStringLiteral("history-list"))) {
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems()) {
      b.rows += child->objectName().startsWith(QLatin1String("history-")) &&
                        child->objectName() != QLatin1String("history-list-header")
                    ? 1
                    : 0;
    }
  }
  return b;
}

// One case in this process: prints "cold-ms warm-ms rows rss-kb load-ms".
int one(int results) {
  loadBundledFonts();
  FramePacing::setEnabled(true);
  QTemporaryDir dir;
  const QString file = dir.filePath(QString::fromLatin1(JsonHistoryStore::kFileName));
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(historyFile(results));
  }
  PreferencesStore prefs(dir.path());
  run(prefs.load());
  QElapsedTimer load;
  load.start();
  auto store = run(JsonHistoryStore::open(file));
  auto app = createApp(&prefs, store);
  spinUntil([&] { return app->history()->loaded(); }, 60000);
  const double loadMs = load.nsecsElapsed() / 1e6;
  if (app->history()->items().size() != results) {
    std::fprintf(stderr, "loaded %d results of %d\n", int(app->history()->items().size()), results);
    return 1;
  }
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  VelmoraApp::provide(&engine, app.get());
  app->rootBuilt();
  QQuickWindow window;
  window.resize(1120, 760);
  window.show();
  vlm::bench::spin(500);
  FrameScheduler::setWindow(&window);

  QQuickItem* page = nullptr;
  const Build cold = buildPage(engine, window, page);
  delete page;
  vlm::bench::spin(300);
  const Build warm = buildPage(engine, window, page);
  delete page;
  FrameScheduler::setWindow(nullptr);
  std::printf("%.2f %.2f %d %ld %.2f\n", cold.firstFrameMs, warm.firstFrameMs, cold.rows, cold.rssKb, loadMs);
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--one") {
    // Drawn on this thread: the first frame after the page is made is then the page's.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    return one(std::atoi(argv[2]));
  }
  QCoreApplication app(argc, argv);
  int rounds = 5;
  QString peer;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--peer" && i + 1 < argc)
      peer = QString::fromLocal8Bit(argv[++i]);
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
  const int sizes[] = {10, 1000};
  // program -> size -> columns -> values
  std::map<QString, std::map<int, std::vector<std::vector<double>>>> figures;
  QStringList programs{QCoreApplication::applicationFilePath()};
  if (!peer.isEmpty()) programs.prepend(peer);
  for (int r = 0; r < rounds; ++r) {
    for (int n : sizes) {
      for (const QString& program : programs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {QStringLiteral("--one"), QString::number(n)});
        p.waitForFinished(-1);
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (p.exitCode() != 0 || parts.size() != 5) {
          std::fprintf(stderr, "the case with %d results failed in %s\n", n, qPrintable(program));
          return 1;
        }
        auto& cols = figures[program][n];
        cols.resize(5);
        for (int i = 0; i < 5; ++i) cols[i].push_back(parts[i].toDouble());
      }
    }
  }
  std::printf("History page, 1120x760, medians of %d runs each (%s)\n", rounds,
              qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default platform"))));
  if (!peer.isEmpty()) std::printf("peer: %s\n", qPrintable(peer));
  std::printf("%-36s", "");
  for (const QString& program : programs) {
    const char* who = program == peer ? "peer" : "this";
    std::printf(" %9s %-4d %9s %-4d", who, 10, who, 1000);
  }
  std::printf("\n");
  const char* rows[] = {"first frame, cold (ms)", "first frame, warm (ms)", "rows made", "memory taken by page (KB)",
                        "history file read (ms)"};
  for (int i = 0; i < 5; ++i) {
    std::printf("%-36s", rows[i]);
    for (const QString& program : programs) {
      std::printf(" %14.1f %14.1f", median(figures[program][10][i]), median(figures[program][1000][i]));
    }
    std::printf("\n");
  }
  std::printf("%-36s %s\n", "goal: first frame with 1000 results", "< 50 ms");
  return 0;
}
