// The Velmora program on Windows.
#include <windows.h>
#include <objbase.h>

#include <io.h>

#include <cstdio>
#include <iostream>

#include "common/dpi_geometry.h"
#include "common/host_args.h"
#include "host_window.h"
#include "share_sheet.h"
#include "single_instance.h"
#include "view_host.h"
#include "text_convert.h"
#include "window_messages.h"

namespace vlm::win32 {
namespace {

// A console of the program's own for debugging: standard output and error go to it.
void OpenDebugConsole() {
  if (!AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) == 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr) == 0) _dup2(_fileno(stderr), 2);
  std::ios::sync_with_stdio();
}

// Writes to the standard stream the program was started with (a pipe or a file), else to the
// console it attached to; a program started from the desktop has neither and writes nothing.
void WriteStandard(DWORD which, const std::string& text) {
  HANDLE out = GetStdHandle(which);
  bool opened = false;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    opened = true;
  }
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (opened) CloseHandle(out);
}

// Centres the window on its monitor's work area, shrunk to fit; unchanged when either the
// window rectangle or the monitor cannot be read.
void CentreOnWorkArea(HWND window) {
  RECT frame{};
  if (!GetWindowRect(window, &frame)) return;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return;
  const vlm::host::Rect work{info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                             info.rcWork.bottom - info.rcWork.top};
  const vlm::host::Rect placed = vlm::host::centreInWorkArea(work, frame.right - frame.left, frame.bottom - frame.top);
  SetWindowPos(window, nullptr, placed.left, placed.top, placed.width, placed.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int Run() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) OpenDebugConsole();
  // Only a successful call (S_OK or S_FALSE) is balanced by CoUninitialize.
  const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  const auto uninitializeCom = [comReady] {
    if (comReady) CoUninitialize();
  };

  EngineProject project = DefaultEngineProject();
  std::vector<std::string> arguments = ReadCommandLineArguments();
  const vlm::host::CommandLineRequest request = vlm::host::readCommandLine(arguments);
  if (request.kind != vlm::host::CommandLineRequest::Kind::Start) {
    const bool print = request.kind == vlm::host::CommandLineRequest::Kind::Print;
    WriteStandard(print ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, request.text);
    uninitializeCom();
    return request.exitCode;
  }
  const bool hidden = request.hidden;

  // Owned for the life of the process: the name is what a second copy finds.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
  const DWORD mutexError = GetLastError();
  if (AnotherCopyRuns(mutex, mutexError)) {
    if (!hidden) {
      if (HWND running = FindWindowW(kMainWindowClass, kMainWindowTitle)) {
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        AllowSetForegroundWindow(process);
        PostMessageW(running, WM_APP_SHOW_MAIN_WINDOW, 0, 0);
      }
    }
    uninitializeCom();
    return 0;
  }

  project.entryArguments = std::move(arguments);
  auto window = std::make_unique<HostWindow>(std::move(project), hidden);
  if (!window->Create(kMainWindowTitle, POINT{vlm::host::kWindowOriginX, vlm::host::kWindowOriginY},
                      SIZE{vlm::host::kWindowWidth, vlm::host::kWindowHeight})) {
    window.reset();
    uninitializeCom();
    return 1;
  }
  CentreOnWorkArea(window->GetHandle());
  window->SetQuitWhenClosed(true);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ReleaseShareRegistration();
  window.reset();
  ReleaseViewToolkit();
  uninitializeCom();
  return 0;
}

}  // namespace
}  // namespace vlm::win32

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const int code = vlm::win32::Run();
  // Everything of ours is saved and closed by now. What is left is the libraries' own teardown
  // at the process's exit, and there the shared C++ runtime can wait for ever on a threads-
  // library lock (a Quit that never ends the process). So the process ends here, once the
  // standard streams are flushed.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  return code;
}
