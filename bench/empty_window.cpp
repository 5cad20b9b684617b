// The floor for start-up: an empty 1120x760 Qt Quick window that prints the same trace line
// as the program when its first frame reaches the screen, then quits. With --stay it stays
// open (the memory floor of the resident benchmark).
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstring>

#include "first_frame_line.h"

int main(int argc, char** argv) {
  const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.resize(1120, 760);
  window.setColor(Qt::black);
  vlm::bench::traceFirstFrame(&window, !stay);
  window.show();
  return app.exec();
}
