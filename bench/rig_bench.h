// What the benchmarks that show app pages in the tests' page rig share: a page given as QML
// text, the time from an action to the next frame on screen, and a program that measures in
// fresh child processes of itself.
#pragma once

#include <time.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/frame_pacing.h"
#include "meter_page_rig.h"

namespace vlm::bench {

// CPU milliseconds of the calling thread so far.
inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Shows `qml` (an Item) in the rig's 1120x760 window instead of one of the app's pages.
inline QQuickItem* showQml(vlm::testing::MeterPageRig& rig, const char* qml) {
  rig.window.resize(1120, 760);
  rig.app->rootBuilt();
  QQmlComponent c(rig.engine.get());
  c.setData(qml, QUrl(QStringLiteral("qrc:/bench/Page.qml")));
  rig.scope = qobject_cast<QQuickItem*>(c.create());
  if (!rig.scope) {
    std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
    std::exit(1);
  }
  rig.scope->setParentItem(rig.window.contentItem());
  rig.scope->setSize(QSizeF(1120, 760));
  rig.window.show();
  return rig.scope;
}

struct ToFrame {
  double wallMs = 0, cpuMs = 0;
};

// Runs `action` and waits for the next frame on screen after it.
inline ToFrame timeToFrame(QQuickWindow& window, const std::function<void()>& action) {
  bool swapped = false;
  const auto conn = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
  QElapsedTimer clock;
  clock.start();
  const double c0 = threadCpuMs();
  action();
  swapped = false;  // a frame from before the action does not count
  while (!swapped && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  const ToFrame t{clock.nsecsElapsed() / 1e6, threadCpuMs() - c0};
  QObject::disconnect(conn);
  return t;
}

// With "--child SUBJECT" as its arguments the program is a child: it runs `child` with the
// subject under a Qt application and paced frames, and returns its exit code; else -1.
inline int runAsChild(int argc, char** argv, const std::function<int(const char*)>& child) {
  if (argc <= 2 || std::strcmp(argv[1], "--child") != 0) return -1;
  QGuiApplication app(argc, argv);
  vlm::app::FramePacing::setEnabled(true);
  return child(argv[2]);
}

}  // namespace vlm::bench
