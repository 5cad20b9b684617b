// The floor for the resident-cost benchmark: what any meter must do at the least, one read
// of /proc/net/dev a second and nothing else. Plain C calls, no Qt.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

int main() {
  char buf[16384];
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    const int fd = open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    }
    next.tv_sec += 1;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
