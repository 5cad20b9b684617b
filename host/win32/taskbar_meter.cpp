/*
 * Shows a small picture as a child window of the taskbar, drawn and moved by a UI thread of its
 * own. The main thread stores values in the shared State and posts messages to a hidden control
 * window. A frame goes from SetFrame through the pending fields to TakePendingFrame; then Update
 * measures the taskbar, Place positions the window and Draw paints it. A timer repeats Update each
 * second, so the meter follows changes of the taskbar. Visibility, size changes and clicks go back
 * to the owner as posted messages.
 */
#include "taskbar_meter.h"

#include <algorithm>
#include <system_error>

#include "common/pixels.h"
#include "dpi_functions.h"
#include "registry.h"
#include "window_messages.h"

namespace vlm::win32 {

namespace {

constexpr const wchar_t* kControlClass = L"VelmoraTaskbarControl";
constexpr const wchar_t* kMeterClass = L"VelmoraTaskbarMeter";
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
// Longest wait for the UI thread, at start and again at shutdown, so a slow thread cannot block
// the host for good.
constexpr DWORD kThreadWaitMs = 2000;
constexpr DWORD kWindows11Build = 22000;

int EffectiveDpi(int dpi) { return dpi > 0 ? dpi : 96; }

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return EffectiveDpi(dpi);
}

TaskbarInfo Measure(HWND taskbar, bool windows11) {
  TaskbarInfo info;
  info.supported = windows11;
  RECT r{};
  // The smaller side is the thickness in either orientation: 1920 by 48 gives 48. Without a
  // taskbar a thickness of 48 is scaled by the screen's dpi instead, so 144 dpi gives 72.
  if (taskbar && GetWindowRect(taskbar, &r)) {
    info.dpi = EffectiveDpi(static_cast<int>(WindowDpi(taskbar)));
    info.thickness = std::min(r.right - r.left, r.bottom - r.top);
  } else {
    info.dpi = ScreenDpi();
    info.thickness = MulDiv(48, info.dpi, 96);
  }
  return info;
}

bool operator!=(const RECT& a, const RECT& b) {
  return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

}  // namespace

bool IsWindows11OrLater() {
  // Looked up once per process, and the static initialisation is thread-safe. A failed lookup
  // gives build 0, which counts as older than Windows 11.
  static const DWORD build = [] {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion gives the real build number, while GetVersionEx answers according to the
    // program's manifest.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                    : nullptr;
    if (!fn) return DWORD{0};
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return fn(&version) == 0 ? version.dwBuildNumber : DWORD{0};
  }();
  return build >= kWindows11Build;
}

TaskbarInfo GetTaskbarInfo() { return Measure(FindWindowW(L"Shell_TrayWnd", nullptr), IsWindows11OrLater()); }

// Works in screen coordinates, right to left from the notification area. With a taskbar from (0,
// 1032) to (1920, 1080) at 96 dpi, a notification area starting at 1700 and a meter of 100 by 40,
// x is 1700 - 100 - 4 = 1596 and y is 1032 + (48 - 40) / 2 = 1036. A taskbar taller than wide gets
// no position.
std::optional<POINT> ComputeMeterPosition(const MeterLayoutInput& in) {
  const int taskbarWidth = in.taskbar.right - in.taskbar.left;
  const int taskbarHeight = in.taskbar.bottom - in.taskbar.top;
  if (taskbarWidth < taskbarHeight) return std::nullopt;
  const int margin = MulDiv(4, EffectiveDpi(in.dpi), 96);
  int leftBound = in.taskbar.left;
  // An empty list rectangle is ignored, so the taskbar's own left edge remains the bound.
  if (in.taskList && in.taskList->left < in.taskList->right) leftBound = in.taskList->right;
  int rightBound = in.notifyArea.left;
  // The widgets edge limits the meter only when it lies between the left bound and the
  // notification area. Further left, or at -1 on a taskbar that starts at 0, it is ignored.
  if (in.widgetsLeft > leftBound && in.widgetsLeft < in.notifyArea.left) rightBound = in.widgetsLeft;
  const int x = rightBound - in.width - margin;
  // The margin is kept on the left too: at x 1596 with margin 4, a task list ending at 1592 still
  // fits and one ending at 1593 does not.
  if (x < leftBound + margin) return std::nullopt;
  const int y = in.taskbar.top + (taskbarHeight - in.height) / 2;
  return POINT{x, y};
}

// ---------------------------------------------------------------------------------------
// Meter state, shared by the object and its UI thread

struct TaskbarMeter::State {
  HWND owner = nullptr;
  UINT clickMessage = 0;
  bool windows11 = false;
  DWORD startDelayMs = 0;
  // Null until the UI thread has made the window. Atomic because the main thread reads it to learn
  // whether there is a window to post to.
  std::atomic<HWND> control{nullptr};
  // Manual reset: once set it stays set, so a wait that begins late still returns at once.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE exited = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  // Guards the four pending fields below, the hand-over point between SetFrame and the UI thread.
  std::mutex frameLock;
  Bytes pendingPixels;
  int pendingWidth = 0;
  int pendingHeight = 0;
  bool framePending = false;

  std::atomic<bool> wantedVisible{false};
  // Set by the owner before it reads `control`; read by the UI thread after it has published
  // `control`. Whichever comes second sees the other, so a late thread still stops.
  std::atomic<bool> stopRequested{false};
  std::shared_ptr<WidgetsProbe> probe;

  // UI thread only.
  HWND meterWindow = nullptr;
  HWND meterParent = nullptr;
  Bytes pixels;
  int width = 0;
  int height = 0;
  bool hover = false;
  bool dirty = false;
  // In the taskbar's client coordinates, as last passed to SetWindowPos; empty for a new window.
  RECT lastRect{};
  bool reported = false;
  bool reportedShown = false;
  // Thickness 0 stands for not measured yet, so the first measurement does not send
  // WM_APP_TASKBAR_CHANGED.
  TaskbarInfo measured{false, 0, 96};

  ~State() {
    if (ready) CloseHandle(ready);
    if (exited) CloseHandle(exited);
  }

  int Dpi() const { return EffectiveDpi(measured.dpi); }

  // Posts only changes, since Update runs every second. `reported` lets the first state through
  // even when it is "not shown".
  void Report(bool shown) {
    if (reported && reportedShown == shown) return;
    reported = true;
    reportedShown = shown;
    PostMessageW(owner, WM_APP_TASKBAR_SHOWN, shown ? 1 : 0, 0);
  }

  void HideMeter() {
    if (meterWindow && IsWindow(meterWindow) && IsWindowVisible(meterWindow)) ShowWindow(meterWindow, SW_HIDE);
  }

  // Only the newest frame counts: if two arrive before the UI thread gets here, the first message
  // takes the second frame and the later message finds nothing pending.
  void TakePendingFrame() {
    std::lock_guard<std::mutex> lock(frameLock);
    if (!framePending) return;
    width = pendingWidth;
    height = pendingHeight;
    pixels = RgbaToPremultipliedBgra(pendingPixels.data(), pendingPixels.size(), width, height);
    framePending = false;
    dirty = true;
  }

  void Update();
  void Place(HWND taskbar);
  void Draw();

  // The state a window of the meter was made with, stored when it is created; null before.
  static State* Of(HWND window, UINT message, LPARAM lParam);
  static LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MeterWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void UiThreadMain(std::shared_ptr<State> state);
};

void TaskbarMeter::State::Update() {
  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  // Without a frame, a taskbar, Windows 11 or the owner's wish there is nothing to place; the
  // window is only hidden, so it can come back without being made again.
  if (wantedVisible.load() && !pixels.empty() && taskbar && windows11) {
    const TaskbarInfo info = Measure(taskbar, windows11);
    if (info.thickness != measured.thickness || info.dpi != measured.dpi) {
      const int previous = measured.thickness;
      measured = info;
      if (previous != 0) PostMessageW(owner, WM_APP_TASKBAR_CHANGED, 0, 0);
    }
    Place(taskbar);
  } else {
    HideMeter();
    Report(false);
  }
}

void TaskbarMeter::State::Place(HWND taskbar) {
  // When the taskbar window is replaced, the old child is gone or belongs to the wrong parent. It
  // is dropped here and made again under the new taskbar below.
  if (meterWindow && (!IsWindow(meterWindow) || meterParent != taskbar)) {
    if (IsWindow(meterWindow)) DestroyWindow(meterWindow);
    meterWindow = nullptr;
  }
  MeterLayoutInput in;
  in.width = width;
  in.height = height;
  in.dpi = Dpi();
  HWND notify = FindWindowExW(taskbar, nullptr, L"TrayNotifyWnd", nullptr);
  if (!GetWindowRect(taskbar, &in.taskbar) || !notify || !GetWindowRect(notify, &in.notifyArea)) {
    HideMeter();
    Report(false);
    return;
  }
  HWND rebar = FindWindowExW(taskbar, nullptr, L"ReBarWindow32", nullptr);
  HWND taskSw = rebar ? FindWindowExW(rebar, nullptr, L"MSTaskSwWClass", nullptr) : nullptr;
  HWND taskList = taskSw ? FindWindowExW(taskSw, nullptr, L"MSTaskListWClass", nullptr) : nullptr;
  RECT listRect{};
  // If one window in the chain is missing, in.taskList stays unset and the meter may use the space
  // from the taskbar's left edge.
  if (taskList && GetWindowRect(taskList, &listRect)) in.taskList = listRect;
  in.widgetsLeft = probe ? probe->widgetsLeft.load() : -1;

  const std::optional<POINT> at = ComputeMeterPosition(in);
  if (!at) {
    HideMeter();
    Report(false);
    return;
  }
  POINT point = *at;
  // The computed point is on the screen, while a child window is placed within its parent: (1596,
  // 1036) becomes (1596, 4) when the taskbar's client area starts at (0, 1032).
  ScreenToClient(taskbar, &point);

  if (!meterWindow) {
    // `this` travels in the creation parameters and is stored by Of at WM_NCCREATE. The extended
    // styles keep the meter from taking the focus, allow per-pixel transparency and spare the
    // taskbar parent notifications.
    meterWindow = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_NOPARENTNOTIFY, kMeterClass, L"Velmora",
                                  WS_CHILD | WS_CLIPSIBLINGS, point.x, point.y, width, height, taskbar, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (!meterWindow) {
      Report(false);
      return;
    }
    meterParent = taskbar;
    // A new layered window has no picture yet, and the empty lastRect makes the comparison below
    // place it.
    dirty = true;
    lastRect = RECT{};
  }
  const RECT wanted{point.x, point.y, point.x + width, point.y + height};
  // Moves the window only when the place changed, another child of the taskbar came to the top or
  // the window is hidden; otherwise the timer would reposition it every second.
  if (wanted != lastRect || GetWindow(taskbar, GW_CHILD) != meterWindow || !IsWindowVisible(meterWindow)) {
    SetWindowPos(meterWindow, HWND_TOP, point.x, point.y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    lastRect = wanted;
  }
  Draw();
  Report(true);
}

void TaskbarMeter::State::Draw() {
  if (!meterWindow || pixels.empty() || !dirty) return;
  dirty = false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so its first row in memory is the top row, as in
  // `pixels`.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return;
  }
  // The highlight is painted on a copy, so `pixels` stays clean for the redraw after the mouse has
  // left.
  Bytes frame = pixels;
  if (hover) {
    DWORD light = 0;
    // A failed read counts as the dark theme.
    const bool isLight = ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                       L"SystemUsesLightTheme", &light) &&
                         light != 0;
    const int c = isLight ? 0 : 31;
    const int f = isLight ? 20 : 31;
    const int inset = MulDiv(4, Dpi(), 96);
    PaintHoverHighlight(frame, width, height, inset, inset, c, f);
  }
  // At 32 bits per pixel the rows have no padding, so the bitmap holds width * height * 4 bytes;
  // the frame must not be longer than that.
  std::copy(frame.begin(), frame.end(), static_cast<uint8_t*>(bits));
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SIZE size{width, height};
  POINT source{0, 0};
  // AC_SRC_ALPHA expects colours already multiplied by their alpha, which is why TakePendingFrame
  // converts them. The constant 255 adds no further fading.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The null position leaves the window where SetWindowPos put it. After a failure the dirty flag
  // makes the next Draw try again.
  if (!UpdateLayeredWindow(meterWindow, screen, nullptr, &size, memory, &source, 0, &blend, ULW_ALPHA)) dirty = true;
  // A bitmap cannot be deleted while it is selected into a device context, so the previous one
  // goes back first.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Returns null for WM_NCCREATE itself, so the window procedures pass that message to
// DefWindowProcW, whose answer lets the creation go on. Earlier messages find no stored pointer
// and go the same way.
TaskbarMeter::State* TaskbarMeter::State::Of(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return nullptr;
  }
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TaskbarMeter::State::ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State* state = Of(window, message, lParam);
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_TIMER:
    case WM_APP_METER_UPDATE:
      state->Update();
      return 0;
    case WM_APP_METER_FRAME:
      state->TakePendingFrame();
      state->Update();
      return 0;
    // The order matters: the meter window goes first, while its state is in use by this thread,
    // then the control window, whose WM_DESTROY ends the message loop.
    case WM_CLOSE:
      if (state->meterWindow && IsWindow(state->meterWindow)) DestroyWindow(state->meterWindow);
      state->meterWindow = nullptr;
      KillTimer(window, kRefreshTimer);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK TaskbarMeter::State::MeterWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State* state = Of(window, message, lParam);
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      // TrackMouseEvent reports one leave per request, so it is asked for on the first move only;
      // WM_MOUSELEAVE resets `hover` for the next visit.
      if (!state->hover) {
        state->hover = true;
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        state->dirty = true;
        state->Draw();
      }
      return 0;
    case WM_MOUSELEAVE:
      state->hover = false;
      state->dirty = true;
      state->Draw();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // The owner learns from lParam which button was released, WM_LBUTTONUP or WM_RBUTTONUP.
      PostMessageW(state->owner, state->clickMessage, 0, static_cast<LPARAM>(message));
      return 0;
    case WM_DESTROY:
      // The window can also go with its parent taskbar. Clearing the handle makes the next Place
      // create a new one; unlike the control window, this one must not end the loop.
      if (state->meterWindow == window) state->meterWindow = nullptr;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Takes the shared pointer by value: the windows hold only a raw pointer to the state, so this
// copy must last until the loop has ended.
void TaskbarMeter::State::UiThreadMain(std::shared_ptr<State> state) {
  if (state->startDelayMs) Sleep(state->startDelayMs);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW control{};
  control.cbSize = sizeof(control);
  control.lpfnWndProc = ControlWindowProc;
  control.hInstance = instance;
  control.lpszClassName = kControlClass;
  RegisterClassExW(&control);  // fails harmlessly when a previous meter registered it
  WNDCLASSEXW meter{};
  meter.cbSize = sizeof(meter);
  meter.lpfnWndProc = MeterWindowProc;
  meter.hInstance = instance;
  meter.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  meter.lpszClassName = kMeterClass;
  RegisterClassExW(&meter);

  HWND window = CreateWindowExW(0, kControlClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, state.get());
  state->control.store(window);
  // Set even when the window could not be made, so that the constructor does not sit out its full
  // wait.
  SetEvent(state->ready);
  // Published after the owner gave up waiting and already stopped: end at once.
  if (window && state->stopRequested.load()) PostMessageW(window, WM_CLOSE, 0, 0);
  if (window) {
    SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
    MSG msg;
    // Ends on WM_QUIT (0) and on an error (-1), hence the test for more than zero.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  SetEvent(state->exited);
}

// ---------------------------------------------------------------------------------------
// Main-thread side

TaskbarMeter::TaskbarMeter(HWND owner, UINT clickMessage, Options options) : state_(std::make_shared<State>()) {
  // These fields and the probe are filled in before the thread starts and not changed afterwards,
  // so the UI thread reads them without a lock.
  state_->owner = owner;
  state_->clickMessage = clickMessage;
  state_->windows11 = options.windows11.value_or(IsWindows11OrLater());
  state_->startDelayMs = options.uiThreadStartDelayMs;
  probe_ = std::make_shared<WidgetsProbe>();
  state_->probe = probe_;
  try {
    uiThread_ = std::thread(&State::UiThreadMain, state_);
    // Usually ends with the control window ready. After a timeout the thread may still be
    // starting, and `control` is null until it gets that far.
    WaitForSingleObject(state_->ready, kThreadWaitMs);
  } catch (const std::system_error&) {
    // No UI thread: the meter stays inert and the host goes on without it.
  }
  try {
    // Detached, so nobody waits for it; it holds its own share of the probe, which stays alive as
    // long as the thread runs.
    std::thread(&WidgetsProbe::ProbeThreadMain, probe_).detach();
  } catch (const std::system_error&) {
  }
}

TaskbarMeter::~TaskbarMeter() {
  // The flag is set before the event, so the probe thread finds it when the event wakes it.
  probe_->stop.store(true);
  SetEvent(probe_->wake);
  state_->stopRequested.store(true);
  if (HWND control = state_->control.load()) PostMessageW(control, WM_CLOSE, 0, 0);
  if (uiThread_.joinable()) {
    // Waits on the event because join has no timeout. After it is set the thread has only to
    // return, so the join is short.
    if (WaitForSingleObject(state_->exited, kThreadWaitMs) == WAIT_OBJECT_0)
      uiThread_.join();
    else
      uiThread_.detach();  // it holds its own share of the state until it ends
  }
}

void TaskbarMeter::SetFrame(int width, int height, Bytes pixels) {
  if (!vlm::host::HasRgbaPixels(pixels.size(), width, height)) return;
  {
    std::lock_guard<std::mutex> lock(state_->frameLock);
    // Replaces a frame that the UI thread has not taken yet; frames do not queue up.
    state_->pendingPixels = std::move(pixels);
    state_->pendingWidth = width;
    state_->pendingHeight = height;
    state_->framePending = true;
  }
  if (HWND control = state_->control.load()) PostMessageW(control, WM_APP_METER_FRAME, 0, 0);
}

void TaskbarMeter::SetVisible(bool visible) {
  state_->wantedVisible.store(visible);
  if (HWND control = state_->control.load()) PostMessageW(control, WM_APP_METER_UPDATE, 0, 0);
}

HWND TaskbarMeter::ControlWindow() const { return state_->control.load(); }
// Stays true after the thread has ended, since it is joined only in the destructor.
bool TaskbarMeter::UiThreadStarted() const { return uiThread_.joinable(); }

Bytes TaskbarMeter::CurrentPixels() const { return state_->pixels; }
HWND TaskbarMeter::MeterWindow() const { return state_->meterWindow; }
int TaskbarMeter::WidgetsLeft() const { return probe_->widgetsLeft.load(); }
int TaskbarMeter::ProbeRounds() const { return probe_->rounds.load(); }

}  // namespace vlm::win32
