// A second process for the Windows host's tests.
//   clipboard-dump        prints the formats on the clipboard and the CF_DIB and "PNG" bytes
//   clipboard-hold <ms>   holds the clipboard open for that long ("held" once it is open)
//   request-quit          asks the running program to quit, as its tray menu's Quit does
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "window_messages.h"

namespace {

void PrintHex(const char* label, HANDLE data) {
  const SIZE_T size = GlobalSize(data);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data));
  std::printf("%s %zu", label, static_cast<size_t>(size));
  for (SIZE_T i = 0; bytes && i < size; ++i) std::printf(" %02x", bytes[i]);
  std::printf("\n");
  if (bytes) GlobalUnlock(data);
}

int Dump() {
  if (!OpenClipboard(nullptr)) {
    std::printf("busy\n");
    return 2;
  }
  const UINT png = RegisterClipboardFormatW(L"PNG");
  std::printf("dib %d png %d\n", IsClipboardFormatAvailable(CF_DIB) ? 1 : 0, IsClipboardFormatAvailable(png) ? 1 : 0);
  if (HANDLE dib = GetClipboardData(CF_DIB)) PrintHex("dib-bytes", dib);
  if (HANDLE bytes = GetClipboardData(png)) PrintHex("png-bytes", bytes);
  CloseClipboard();
  return 0;
}

int Hold(int ms) {
  for (int i = 0; i < 100 && !OpenClipboard(nullptr); ++i) Sleep(10);
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(ms));
  CloseClipboard();
  return 0;
}

int RequestQuit() {
  HWND running = FindWindowW(vlm::win32::kMainWindowClass, vlm::win32::kMainWindowTitle);
  if (!running) {
    std::printf("no window\n");
    return 2;
  }
  return PostMessageW(running, vlm::win32::WM_APP_REQUEST_QUIT, 0, 0) ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], L"clipboard-dump") == 0) return Dump();
  if (argc >= 3 && std::wcscmp(argv[1], L"clipboard-hold") == 0) return Hold(_wtoi(argv[2]));
  if (argc >= 2 && std::wcscmp(argv[1], L"request-quit") == 0) return RequestQuit();
  std::fprintf(stderr, "usage: win32_test_helper clipboard-dump | clipboard-hold <ms> | request-quit\n");
  return 64;
}
