// Pushing a written file's data to the disk before it is renamed over the one it replaces, so
// that a power cut never leaves the new name on empty blocks. Qt-free; file_sync_posix.cpp and
// file_sync_win.cpp hold the two systems' halves. Any thread.
#pragma once

namespace vlm::platform {

// `fd`: a C runtime file descriptor (QFile::handle()). False when the system refused.
bool syncFileToDisk(int fd);

}  // namespace vlm::platform
