// The program itself, started as a real second process: one copy per session, activation of
// the running copy, --hidden, and the main window's placement.
#include <gtest/gtest.h>

#include "common/host_args.h"
#include "win32_test_support.h"
#include "single_instance.h"
#include "window_messages.h"

using namespace vlm::win32;
using namespace vlm::win32::testing;

namespace {

std::wstring Program() {
  wchar_t buffer[1024] = {};
  GetEnvironmentVariableW(L"VLM_HOST_PROGRAM", buffer, 1024);
  return buffer;
}

struct Process {
  PROCESS_INFORMATION info{};
  bool Start(const std::wstring& arguments) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::wstring line = L"\"" + Program() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info) != FALSE;
  }
  // Waits while dispatching this thread's messages; the exit code, or nullopt on timeout.
  std::optional<DWORD> Wait(int ms = 30000) {
    const bool ended = PumpUntil([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, ms);
    if (!ended) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
  ~Process() {
    if (info.hProcess) {
      if (WaitForSingleObject(info.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 99);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
  }
};

// Plays the running copy: holds the mutex and owns a window with the main window's class and
// title, recording the activation messages it gets.
struct RunningCopy {
  HANDLE mutex = nullptr;
  HWND window = nullptr;
  static inline int activations = 0;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_SHOW_MAIN_WINDOW) {
      ++activations;
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  explicit RunningCopy(bool withWindow) {
    activations = 0;
    mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
    if (!withWindow) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMainWindowClass;
    RegisterClassW(&wc);
    window = CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, wc.hInstance, nullptr);
  }
  ~RunningCopy() {
    if (window) DestroyWindow(window);
    UnregisterClassW(kMainWindowClass, GetModuleHandleW(nullptr));
    if (mutex) {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
  }
};

HWND FindMainWindowOf(DWORD processId) {
  HWND found = nullptr;
  for (HWND w = FindWindowExW(nullptr, nullptr, kMainWindowClass, kMainWindowTitle); w;
       w = FindWindowExW(nullptr, w, kMainWindowClass, kMainWindowTitle)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == processId) found = w;
  }
  return found;
}

}  // namespace

TEST(SingleInstance, SecondCopyActivatesTheFirstAndExits) {
  RunningCopy first(/*withWindow=*/true);
  ASSERT_NE(first.window, nullptr);
  Process second;
  ASSERT_TRUE(second.Start(L""));
  EXPECT_EQ(second.Wait(), std::optional<DWORD>(0));
  EXPECT_TRUE(PumpUntil([] { return RunningCopy::activations == 1; }, 2000));
}

TEST(SingleInstance, SecondCopyWithHiddenPostsNothing) {
  RunningCopy first(/*withWindow=*/true);
  Process second;
  ASSERT_TRUE(second.Start(L"--hidden"));
  EXPECT_EQ(second.Wait(), std::optional<DWORD>(0));
  PumpFor(300);
  EXPECT_EQ(RunningCopy::activations, 0);
}

TEST(SingleInstance, SecondCopyExitsEvenWhenTheFirstHasNoWindow) {
  RunningCopy first(/*withWindow=*/false);
  Process second;
  ASSERT_TRUE(second.Start(L""));
  EXPECT_EQ(second.Wait(), std::optional<DWORD>(0));
}

TEST(SingleInstance, RealFirstCopyStartsHiddenAndIsShownByASecondCopy) {
  Process first;
  ASSERT_TRUE(first.Start(L"--hidden"));
  HWND window = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (window = FindMainWindowOf(first.info.dwProcessId)) != nullptr; }, 30000))
      << "the program made no main window";
  PumpFor(500);
  EXPECT_FALSE(IsWindowVisible(window)) << "--hidden must keep the window hidden";

  // Created at 10, 10 with 1120 x 760 at 96 DPI, then centred on the work area.
  RECT frame{};
  GetWindowRect(window, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const vlm::host::Rect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
                             monitor.rcWork.bottom - monitor.rcWork.top};
  const int dpi = static_cast<int>(GetDpiForWindow(window));
  const vlm::host::Rect expected = vlm::host::centreInWorkArea(work, MulDiv(1120, dpi, 96), MulDiv(760, dpi, 96));
  EXPECT_EQ(frame.left, expected.left);
  EXPECT_EQ(frame.top, expected.top);
  EXPECT_EQ(frame.right - frame.left, expected.width);
  EXPECT_EQ(frame.bottom - frame.top, expected.height);

  Process quiet;
  ASSERT_TRUE(quiet.Start(L"--hidden"));
  EXPECT_EQ(quiet.Wait(), std::optional<DWORD>(0));
  PumpFor(300);
  EXPECT_FALSE(IsWindowVisible(window));

  Process second;
  ASSERT_TRUE(second.Start(L""));
  EXPECT_EQ(second.Wait(), std::optional<DWORD>(0));
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != 0; }, 10000));

  // Close to tray is off until the app turns it on: closing ends the program with 0.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), std::optional<DWORD>(0));
}

TEST(SingleInstance, WhatCreatingTheMutexSaysAboutAnotherCopy) {
  HANDLE some = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x40));
  const struct {
    HANDLE mutex;
    DWORD error;
    bool another;
  } cases[] = {
      {some, ERROR_SUCCESS, false},
      {some, ERROR_ALREADY_EXISTS, true},
      {nullptr, ERROR_ACCESS_DENIED, true},    // made in another security context
      {nullptr, ERROR_INVALID_HANDLE, false},  // a name clash with another kind of object: nothing runs
      {nullptr, ERROR_NOT_ENOUGH_MEMORY, false},
  };
  for (const auto& c : cases) EXPECT_EQ(AnotherCopyRuns(c.mutex, c.error), c.another) << c.error;
}

TEST(SingleInstance, MutexOfAnotherSecurityContextCountsAsARunningCopy) {
  // A copy running elevated or in another session made the mutex with a DACL that lets this
  // user in for nothing: opening it is refused, and that still means "already running".
  SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  alignas(ACL) unsigned char aclBuffer[64] = {};
  auto* acl = reinterpret_cast<ACL*>(aclBuffer);
  ASSERT_TRUE(InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
  HANDLE held = CreateMutexW(&attributes, TRUE, kSingleInstanceMutex);
  ASSERT_NE(held, nullptr);
  HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, kSingleInstanceMutex);
  const DWORD probeError = GetLastError();
  if (probe) {
    CloseHandle(probe);
    CloseHandle(held);
    GTEST_SKIP() << "this Wine does not enforce an empty DACL on named mutexes";
  }
  EXPECT_EQ(probeError, static_cast<DWORD>(ERROR_ACCESS_DENIED));

  Process second;
  ASSERT_TRUE(second.Start(L"--hidden"));
  EXPECT_EQ(second.Wait(), std::optional<DWORD>(0)) << "a copy that cannot open the mutex started anyway";
  EXPECT_EQ(FindMainWindowOf(second.info.dwProcessId), nullptr);
  CloseHandle(held);
}
