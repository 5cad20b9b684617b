// A stand-in "Shcore.dll" put beside a test program, as a download folder could hold one. It
// reports twice the usual DPI, so a window sized through it shows that it was loaded.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI GetDpiForMonitor(HMONITOR, int, UINT* dpiX, UINT* dpiY) {
  if (dpiX) *dpiX = 192;
  if (dpiY) *dpiY = 192;
  return S_OK;
}
