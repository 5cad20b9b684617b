// The floor programs' whole per-second work: one read of /proc/net/dev. The plain loop and the
// Qt timer loop share it, so that the two differ only in what wakes them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace vlm::bench {

inline void readProcNetDev() {
  static char buf[16384];
  const int fd = ::open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (::read(fd, buf, sizeof buf) > 0) {
  }
  ::close(fd);
}

}  // namespace vlm::bench
