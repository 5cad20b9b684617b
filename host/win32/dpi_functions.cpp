/*
 * Finds each DPI function in the loaded user32 on first use and keeps the pointer in a
 * function-local static, so later calls skip the lookup.
 */
#include "dpi_functions.h"

namespace vlm::win32 {

namespace {

template <typename Fn>
Fn User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

UINT SystemDpi() {
  static const auto fn = User32Function<UINT(WINAPI*)()>("GetDpiForSystem");
  const UINT dpi = fn ? fn() : 0;
  // Zero covers both a missing function and a failed call.
  return dpi > 0 ? dpi : 96;
}

UINT WindowDpi(HWND window) {
  static const auto fn = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const UINT dpi = fn ? fn(window) : 0;
  return dpi > 0 ? dpi : 96;
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const auto fn = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
  // The fallback ignores `dpi` and answers with the plain system metric.
  return fn ? fn(index, dpi) : GetSystemMetrics(index);
}

HMODULE LoadSystemLibrary(const wchar_t* name) { return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace vlm::win32
