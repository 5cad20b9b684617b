#pragma once
// The host's private window messages, numbered from WM_APP. 0x8006 to 0x8009 are unused.
#include <windows.h>

namespace vlm::win32 {

inline constexpr UINT WM_APP_TRAY_CALLBACK = 0x8001;     // tray icon or taskbar meter click
inline constexpr UINT WM_APP_SHOW_MAIN_WINDOW = 0x8002;  // from a second copy of the program
inline constexpr UINT WM_APP_REQUEST_QUIT = 0x8003;      // ask the app to quit
inline constexpr UINT WM_APP_TASKBAR_SHOWN = 0x8004;     // wParam 1 shown, 0 hidden
inline constexpr UINT WM_APP_TASKBAR_CHANGED = 0x8005;   // the taskbar's size or DPI changed
inline constexpr UINT WM_APP_METER_FRAME = 0x800A;       // to the meter's control window
inline constexpr UINT WM_APP_METER_UPDATE = 0x800B;      // to the meter's control window

inline constexpr int kAppIconResource = 101;
inline constexpr const wchar_t* kMainWindowClass = L"VelmoraMainWindow";
inline constexpr const wchar_t* kMainWindowTitle = L"Velmora";
inline constexpr const wchar_t* kSingleInstanceMutex = L"Corvane.Velmora.SingleInstance";

}  // namespace vlm::win32
