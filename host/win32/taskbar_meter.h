#pragma once
// The live meter inside the Windows 11 taskbar. Everything that touches the taskbar runs on
// the meter's own UI thread; the Widgets probe (widgets_probe.h) tells where the Widgets
// button is.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "meter_pixels.h"
#include "widgets_probe.h"

namespace vlm::win32 {

struct TaskbarInfo {
  bool supported = false;  // Windows 11
  int thickness = 0;       // the taskbar's smaller side, pixels
  int dpi = 96;
};

// Windows 11 is build 22000 or later; computed once per process.
bool IsWindows11OrLater();
TaskbarInfo GetTaskbarInfo();

// Where the meter goes, in screen coordinates; pure so the rule is tested on its own.
struct MeterLayoutInput {
  RECT taskbar{};
  RECT notifyArea{};
  std::optional<RECT> taskList;  // the task list's rectangle, when the chain was found
  int widgetsLeft = -1;          // from the probe; -1 unknown
  int width = 0;
  int height = 0;
  int dpi = 96;
};
// nullopt: the taskbar is vertical or there is no room.
std::optional<POINT> ComputeMeterPosition(const MeterLayoutInput& in);

struct TaskbarMeterOptions {
  // Whether this Windows has the taskbar the meter sits in; unset: IsWindows11OrLater(). The
  // Wine test suite runs on an older Windows version and says which it wants.
  std::optional<bool> windows11;
  // How long the UI thread waits before it makes its control window: a late start, as a busy
  // machine can give, must still end cleanly.
  DWORD uiThreadStartDelayMs = 0;
};

class TaskbarMeter {
 public:
  using Options = TaskbarMeterOptions;
  TaskbarMeter(HWND owner, UINT clickMessage, Options options = {});
  ~TaskbarMeter();
  TaskbarMeter(const TaskbarMeter&) = delete;
  TaskbarMeter& operator=(const TaskbarMeter&) = delete;

  // Main thread. The pixels are straight RGBA, top row first; the buffer is moved in.
  void SetFrame(int width, int height, Bytes pixels);
  void SetVisible(bool visible);

  // For tests and diagnostics: the control window (null until the UI thread made it) and
  // whether the UI thread is running.
  HWND ControlWindow() const;
  bool UiThreadStarted() const;
  // The picture the UI thread holds (premultiplied BGRA). Only meaningful right after a
  // SendMessage to the control window returned, when the UI thread is idle.
  Bytes CurrentPixels() const;
  // The window inside the taskbar; null while it is not placed.
  HWND MeterWindow() const;
  int WidgetsLeft() const;
  int ProbeRounds() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<WidgetsProbe> probe_;
  std::thread uiThread_;
};

}  // namespace vlm::win32
