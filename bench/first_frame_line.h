// The floor windows of the start-up benchmark print the program's own trace line when their
// first frame reaches the screen. Printed on the render thread, as the program does, so both
// lines mean the same moment.
#pragma once

#include <QCoreApplication>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

namespace vlm::bench {

// `quit`: end the program once the line is out (a start-up sample) or keep it (a memory floor).
inline void traceFirstFrame(QQuickWindow* window, bool quit) {
  auto seen = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [seen, quit] {
        if (seen->exchange(true)) return;
        std::fprintf(stderr, "engine: first frame on screen\n");
        if (quit) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      },
      Qt::DirectConnection);
}

}  // namespace vlm::bench
