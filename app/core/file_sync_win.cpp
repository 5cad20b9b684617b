/*
 * Flushes the descriptor through _commit; only a zero result is true.
 */
#ifdef _WIN32
#include "core/file_sync.h"

#include <io.h>

namespace vlm::platform {

bool syncFileToDisk(int fd) { return _commit(fd) == 0; }

}  // namespace vlm::platform
#endif
