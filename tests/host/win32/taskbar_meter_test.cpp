// The taskbar meter's threads and its hand-over of frames and visibility. The taskbar here
// is a stand-in window of class "Shell_TrayWnd" made by the test (Wine has no Windows 11
// taskbar), and the Windows 11 check is overridden.
#include <gtest/gtest.h>

#include "taskbar_meter.h"
#include "win32_test_support.h"
#include "window_messages.h"

using namespace vlm;
using namespace vlm::win32;
using namespace vlm::win32::testing;

namespace {

// Records what the meter's UI thread posts to its owner.
struct Owner {
  HWND window = nullptr;
  std::vector<std::pair<UINT, WPARAM>> posts;
  std::vector<LPARAM> clicks;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && (message == WM_APP_TASKBAR_SHOWN || message == WM_APP_TASKBAR_CHANGED)) {
      self->posts.emplace_back(message, wParam);
      return 0;
    }
    if (self && message == WM_APP_TRAY_CALLBACK) {
      self->clicks.push_back(lParam);
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  Owner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoraMeterTestOwner";
    RegisterClassW(&wc);
    window =
        CreateWindowExW(0, wc.lpszClassName, L"owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Owner() { DestroyWindow(window); }

  std::vector<WPARAM> Shown() const {
    std::vector<WPARAM> out;
    for (const auto& [m, w] : posts)
      if (m == WM_APP_TASKBAR_SHOWN) out.push_back(w);
    return out;
  }

  size_t Count(UINT message, WPARAM wParam) const {
    size_t n = 0;
    for (const auto& [m, w] : posts) n += m == message && w == wParam;
    return n;
  }
};

// A stand-in taskbar: 1920 x 48 at the bottom, with a notification area at x 1700.
struct FakeTaskbar {
  HWND bar = nullptr;
  HWND notify = nullptr;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  FakeTaskbar() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&wc);
    wc.lpszClassName = L"TrayNotifyWnd";
    RegisterClassW(&wc);
    bar = CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP | WS_VISIBLE, 0, 1032, 1920, 48, nullptr,
                          nullptr, wc.hInstance, nullptr);
    notify = CreateWindowExW(0, L"TrayNotifyWnd", L"", WS_CHILD | WS_VISIBLE, 1700, 0, 220, 48, bar, nullptr,
                             wc.hInstance, nullptr);
  }
  ~FakeTaskbar() { DestroyWindow(bar); }
};

ByteList Frame(int width, int height, std::array<uint8_t, 4> rgba) {
  ByteList out;
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

class TaskbarMeterTest : public ::testing::Test {};

}  // namespace

TEST_F(TaskbarMeterTest, ThreadsStartAndStopCleanly) {
  Owner owner;
  HWND control = nullptr;
  {
    TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK);
    EXPECT_TRUE(meter.UiThreadStarted());
    control = meter.ControlWindow();
    ASSERT_NE(control, nullptr);
    // The control window is message-only and of our class.
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    EXPECT_STREQ(name, L"VelmoraTaskbarControl");
    EXPECT_NE(GetWindowThreadProcessId(control, nullptr), GetCurrentThreadId());
  }
  // The destructor waited for the UI thread: its window is gone.
  EXPECT_FALSE(IsWindow(control));
  // A second meter registers the classes again without trouble.
  TaskbarMeter again(owner.window, WM_APP_TRAY_CALLBACK);
  EXPECT_NE(again.ControlWindow(), nullptr);
}

TEST_F(TaskbarMeterTest, AUiThreadThatStartsLateStillStops) {
  Owner owner;
  {
    // Past the constructor's 2 s wait.
    TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK, {.windows11 = std::nullopt, .uiThreadStartDelayMs = 2600});
    EXPECT_EQ(meter.ControlWindow(), nullptr);  // not there yet
    // The meter goes (the destructor gives up waiting after 2 s and leaves the thread).
  }
  // The thread then makes its control window and must end on its own, not run for good.
  PumpFor(1200);
  const bool gone = PumpUntil(
      [] { return FindWindowExW(HWND_MESSAGE, nullptr, L"VelmoraTaskbarControl", nullptr) == nullptr; }, 3000);
  EXPECT_TRUE(gone) << "the late UI thread kept running";
}

TEST_F(TaskbarMeterTest, FramesArePremultipliedBgraAndTheLastOneWins) {
  Owner owner;
  TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK);
  ASSERT_NE(meter.ControlWindow(), nullptr);
  // Bad frames are dropped.
  meter.SetFrame(0, 2, Frame(2, 2, {1, 2, 3, 4}));
  meter.SetFrame(2, 2, ByteList(15, 9));
  SendMessageW(meter.ControlWindow(), WM_APP_METER_FRAME, 0, 0);
  EXPECT_TRUE(meter.CurrentPixels().empty());

  meter.SetFrame(2, 1, Frame(2, 1, {255, 255, 255, 255}));
  ByteList second{255, 0, 0, 255, 0, 128, 255, 128};
  second.push_back(99);  // bytes beyond width x height x 4 are ignored
  meter.SetFrame(2, 1, second);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_FRAME, 0, 0);
  EXPECT_EQ(meter.CurrentPixels(), (ByteList{0, 0, 255, 255, 128, 64, 0, 128}));
}

TEST_F(TaskbarMeterTest, HiddenIsReportedOnceWhereWindows11IsMissing) {
  FakeTaskbar taskbar;
  Owner owner;
  TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK, {.windows11 = false});
  meter.SetFrame(4, 4, Frame(4, 4, {0, 255, 0, 255}));
  meter.SetVisible(true);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  PumpFor(100);
  EXPECT_EQ(owner.Count(WM_APP_TASKBAR_SHOWN, 0), 1u);
  EXPECT_EQ(owner.Count(WM_APP_TASKBAR_SHOWN, 1), 0u);
  EXPECT_EQ(meter.MeterWindow(), nullptr);
}

TEST_F(TaskbarMeterTest, VisibilityFollowsTheWantedStateInsideTheTaskbar) {
  FakeTaskbar taskbar;
  if (FindWindowW(L"Shell_TrayWnd", nullptr) != taskbar.bar)
    GTEST_SKIP() << "another Shell_TrayWnd window exists in this Wine session";
  Owner owner;
  TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK, {.windows11 = true});
  meter.SetFrame(200, 40, Frame(200, 40, {255, 109, 0, 255}));
  // Not wanted yet: nothing is placed.
  SendMessageW(meter.ControlWindow(), WM_APP_METER_FRAME, 0, 0);
  EXPECT_EQ(meter.MeterWindow(), nullptr);

  meter.SetVisible(true);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  HWND window = meter.MeterWindow();
  ASSERT_NE(window, nullptr);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  EXPECT_STREQ(name, L"VelmoraTaskbarMeter");
  EXPECT_EQ(GetParent(window), taskbar.bar);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindow(taskbar.bar, GW_CHILD), window);  // on top of the taskbar's children
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  RECT r{};
  GetWindowRect(window, &r);
  const int margin = MulDiv(4, static_cast<int>(GetDpiForWindow(taskbar.bar)), 96);
  EXPECT_EQ(r.left, 1700 - 200 - margin);
  EXPECT_EQ(r.top, 1032 + (48 - 40) / 2);
  EXPECT_EQ(r.right - r.left, 200);

  // A click is forwarded to the owner as a tray click; the meter never activates.
  EXPECT_EQ(SendMessageW(window, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  SendMessageW(window, WM_RBUTTONUP, 0, 0);
  PumpFor(50);
  EXPECT_EQ(owner.clicks, std::vector<LPARAM>{WM_RBUTTONUP});

  meter.SetVisible(false);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  PumpFor(100);
  // Reports follow the state, one per change (the first one says hidden: nothing was wanted
  // yet), and the first measurement posts no change.
  EXPECT_EQ(owner.Shown(), (std::vector<WPARAM>{0, 1, 0}));
  EXPECT_EQ(owner.Count(WM_APP_TASKBAR_CHANGED, 0), 0u);

  // A thicker taskbar after the first measurement asks the app to measure again.
  meter.SetVisible(true);
  SetWindowPos(taskbar.bar, nullptr, 0, 1020, 1920, 60, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  PumpFor(100);
  EXPECT_EQ(owner.Count(WM_APP_TASKBAR_CHANGED, 0), 1u);
  EXPECT_EQ(owner.Shown(), (std::vector<WPARAM>{0, 1, 0, 1}));
}

TEST_F(TaskbarMeterTest, VerticalTaskbarHidesTheMeter) {
  FakeTaskbar taskbar;
  if (FindWindowW(L"Shell_TrayWnd", nullptr) != taskbar.bar)
    GTEST_SKIP() << "another Shell_TrayWnd window exists in this Wine session";
  SetWindowPos(taskbar.bar, nullptr, 0, 0, 48, 1080, SWP_NOZORDER | SWP_NOACTIVATE);
  Owner owner;
  TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK, {.windows11 = true});
  meter.SetFrame(40, 20, Frame(40, 20, {1, 1, 1, 255}));
  meter.SetVisible(true);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  SendMessageW(meter.ControlWindow(), WM_APP_METER_UPDATE, 0, 0);
  PumpFor(100);
  EXPECT_EQ(meter.MeterWindow(), nullptr);
  EXPECT_EQ(owner.Count(WM_APP_TASKBAR_SHOWN, 0), 1u);
}

TEST_F(TaskbarMeterTest, ProbePublishesUnknownWithoutAWidgetsButton) {
  // Left-aligned buttons make the probe search by UI Automation; Wine has no Widgets button
  // (and may have no UI Automation at all), so the edge stays unknown.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD left = 0;
  RegSetValueExW(key, L"TaskbarAl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&left), sizeof(left));
  Owner owner;
  {
    TaskbarMeter meter(owner.window, WM_APP_TRAY_CALLBACK);
    EXPECT_TRUE(PumpUntil([&] { return meter.ProbeRounds() >= 1; }, 10000));
    EXPECT_EQ(meter.WidgetsLeft(), -1);
  }
  RegDeleteValueW(key, L"TaskbarAl");
  RegCloseKey(key);
}
