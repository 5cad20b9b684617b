#pragma once
// Clipboard, save dialog and launch at login: small services of the desktop channel, all
// used on the main thread.
#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <string>

#include "codec/encodable_value.h"

namespace vlm::win32 {

// CF_DIB (and the registered "PNG" format when png is not empty). False when a size is not
// positive, the pixels are too few, memory runs out or the clipboard stays busy.
bool CopyImageToClipboard(HWND owner, const ByteList& png, const ByteList& rgba, int width, int height);

// Called with each save dialog once it is set up and just before it is shown (a driver that
// answers it instead of a person); null: nobody but the user.
using SaveDialogHook = std::function<void(IFileDialog* dialog)>;

// The common save dialog for a PNG image: the full path that will be written (PngPathFor of
// the chosen one), empty when cancelled. When that file exists the user is asked whether to
// replace it; "No" shows the dialog again.
std::wstring PickSavePath(HWND owner, const std::wstring& fileName, const SaveDialogHook& shown = {});

// The Run value "Velmora" under HKCU, type REG_SZ only.
bool IsLaunchAtLoginEnabled();
// Writes or deletes it; returns the state read back.
bool SetLaunchAtLogin(bool enabled);
// The Run value's text for a program path: "<path>" --hidden
std::wstring LaunchAtLoginCommand(const std::wstring& programPath);

inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValueName = L"Velmora";

}  // namespace vlm::win32
