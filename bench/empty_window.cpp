// The floor for start-up: an empty 1120x760 Qt Quick window that prints the same trace line
// as the program when its first frame reaches the screen, then quits. With --stay it stays
// open (the memory floor of the resident benchmark).
#include <QGuiApplication>
#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.resize(1120, 760);
  window.setColor(Qt::black);
  // Printed on the render thread, as the program does, so both lines mean the same moment.
  std::atomic<bool> seen = false;
  QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window,
      [&seen, stay] {
        if (seen.exchange(true)) return;
        std::fprintf(stderr, "engine: first frame on screen\n");
        if (!stay) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      },
      Qt::DirectConnection);
  window.show();
  return app.exec();
}
