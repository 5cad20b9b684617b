#pragma once
// The shell's boot sequence after its first frame, and the notification step on each return
// to the front, over hooks so that the order can be tested on its own. Main thread.
#include <QCoroTask>
#include <functional>
#include <memory>

namespace vlm::app {

// The pieces the shell's boot sequence and notification step call, as hooks so that the
// sequence can be tested on its own.
struct BootHooks {
  std::function<QCoro::Task<>()> checkUpdateIfDue;  // UpdateChecker.checkIfDue
  std::function<QCoro::Task<>()> syncNative;        // SettingsController.syncNative
  std::function<bool()> meterEnabled;               // the "meterEnabled" preference
  std::function<QCoro::Task<bool>()> startMeter;    // MeterChannel.start
  std::function<QCoro::Task<>()> refreshUsage;      // LiveController.refreshUsage
  std::function<void()> setOnboarded;               // SettingsController.setOnboarded
  std::function<QCoro::Task<>()> notificationStep;  // the notification screen (none here)
  std::function<bool()> shellOnScreen;
};

// Notification step: once at a time, only while the shell is shown and the meter is on.
QCoro::Task<> ensureNotifications(const BootHooks& hooks, bool& busy);
// Boot sequence after the shell's first frame: update check started first and awaited last,
// configuration to the meter, then (meter on) start, onboarded, notification step, usage.
QCoro::Task<> bootMeter(BootHooks hooks, std::shared_ptr<bool> busy);

}  // namespace vlm::app
