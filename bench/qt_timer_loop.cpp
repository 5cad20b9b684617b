// The toolkit's share of the resident cost: the /proc/net/dev loop's work done from a 1 s
// QTimer in a Qt GUI program connected to the display, as the hidden meter is. Nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTimer>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QTimer timer;
  timer.setInterval(1000);
  QObject::connect(&timer, &QTimer::timeout, [] {
    static char buf[16384];
    const int fd = ::open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
  });
  timer.start();
  return app.exec();
}
