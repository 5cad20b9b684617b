/*
 * Waits on fsync, retrying interrupted calls; other errors end it with false.
 */
#ifndef _WIN32
#include "core/file_sync.h"

#include <cerrno>

#include <unistd.h>

namespace vlm::platform {

bool syncFileToDisk(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace vlm::platform
#endif
