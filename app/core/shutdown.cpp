#include "core/shutdown.h"

#include <atomic>

namespace vlm::app {

namespace {
std::atomic<bool> requested{false};
}

bool shutdownRequested() { return requested.load(std::memory_order_relaxed); }
void requestShutdown() { requested.store(true, std::memory_order_relaxed); }
void resetShutdownForTests() { requested.store(false, std::memory_order_relaxed); }

}  // namespace vlm::app
