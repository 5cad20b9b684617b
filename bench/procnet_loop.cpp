// The floor for the resident-cost benchmark: what any meter must do at the least, one read
// of /proc/net/dev a second and nothing else. Plain C calls, no Qt.
#include <time.h>

#include "procnet_read.h"

int main() {
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    vlm::bench::readProcNetDev();
    next.tv_sec += 1;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}
