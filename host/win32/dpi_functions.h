#pragma once
// The per-monitor DPI functions, looked up by name: they arrived in Windows 10 1607, and a
// static import would stop the program from loading at all on earlier releases. Without them
// everything is taken at 96 DPI.
#include <windows.h>

namespace vlm::win32 {

UINT SystemDpi();
UINT WindowDpi(HWND window);
int SystemMetricForDpi(int index, UINT dpi);

}  // namespace vlm::win32
