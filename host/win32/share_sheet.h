#pragma once
// The Windows share sheet for a desktop window.
#include <windows.h>

namespace vlm::win32 {

// Opens the share sheet for `window` with this title ("Velmora" when missing or empty), text
// and PNG file path (none when missing or empty). False when the share manager or the sheet
// is not available.
bool ShowShareWindow(HWND window, const wchar_t* title, const wchar_t* text, const wchar_t* path);
// Drops the kept share registration; called at shut-down while COM is still initialised.
void ReleaseShareRegistration();

}  // namespace vlm::win32
