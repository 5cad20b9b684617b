// No notice here: the window that hears of a zone change is the host's. Local time on Windows
// costs no file system call, so callers work it out every time.
#include "desktop/local_day.h"

namespace vlm::app {

std::unique_ptr<QObject> zoneWatch(std::function<void()>) { return nullptr; }

}  // namespace vlm::app
