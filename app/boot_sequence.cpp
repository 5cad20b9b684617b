#include "boot_sequence.h"

namespace vlm::app {

QCoro::Task<> ensureNotifications(const BootHooks& h, bool& busy) {
  if (busy || !h.shellOnScreen() || !h.meterEnabled()) co_return;
  busy = true;
  try {
    co_await h.notificationStep();
  } catch (...) {
    busy = false;
    throw;
  }
  busy = false;
  if (h.shellOnScreen()) co_await h.refreshUsage();
}

QCoro::Task<> bootMeter(BootHooks h, std::shared_ptr<bool> busy) {
  // The update check runs beside the meter's start: started first, awaited last.
  auto check = h.checkUpdateIfDue();
  co_await h.syncNative();
  if (h.meterEnabled()) {
    auto started = [](BootHooks h) -> QCoro::Task<> {
      co_await h.startMeter();  // false (not started) still refreshes the usage
      co_await h.refreshUsage();
    }(h);
    h.setOnboarded();
    co_await ensureNotifications(h, *busy);
    co_await started;
  }
  co_await check;
}

}  // namespace vlm::app
