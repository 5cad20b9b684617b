#pragma once
// Small registry reads used by several parts of the host.
#include <windows.h>

namespace vlm::win32 {

// Reads a DWORD value under HKEY_CURRENT_USER; false when it is missing or of another type.
bool ReadUserDword(const wchar_t* subKey, const wchar_t* name, DWORD* value);

}  // namespace vlm::win32
