#pragma once
// The Widgets button's place on the taskbar, found by UI Automation on a thread of its own
// (the search can take long while the shell is busy) and handed to the taskbar meter.
#include <windows.h>

#include <atomic>
#include <memory>

namespace vlm::win32 {

// The last Widgets-button edge that the probe found, shared with the probe thread.
struct WidgetsProbe {
  std::atomic<int> widgetsLeft{-1};
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};  // searches finished, for diagnostics and tests
  HANDLE wake = nullptr;       // auto-reset
  WidgetsProbe();
  ~WidgetsProbe();
  static void ProbeThreadMain(std::shared_ptr<WidgetsProbe> probe);
};

}  // namespace vlm::win32
