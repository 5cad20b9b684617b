#pragma once
// The per-monitor DPI functions, looked up by name: they arrived in Windows 10 1607, and a
// static import would stop the program from loading at all on earlier releases. Without them
// everything is taken at 96 DPI.
#include <windows.h>

namespace vlm::win32 {

UINT SystemDpi();
UINT WindowDpi(HWND window);
int SystemMetricForDpi(int index, UINT dpi);

// A system DLL from System32 only: by bare name, the program's own folder (a downloads folder,
// say) or the current folder would be searched first and could answer with a planted copy.
// Null when it is missing; the caller frees it.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace vlm::win32
