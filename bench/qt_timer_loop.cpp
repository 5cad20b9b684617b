// The toolkit's share of the resident cost: the /proc/net/dev loop's work done from a 1 s
// QTimer in a Qt GUI program connected to the display, as the hidden meter is. Nothing else.
#include <QGuiApplication>
#include <QTimer>

#include "procnet_read.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTimer timer;
  timer.setInterval(1000);
  QObject::connect(&timer, &QTimer::timeout, [] { vlm::bench::readProcNetDev(); });
  timer.start();
  return app.exec();
}
