#pragma once
// Whether another copy of the program runs, from what creating the named mutex gave.
#include <windows.h>

namespace vlm::win32 {

// ERROR_ALREADY_EXISTS: this session's copy made it. Refused access (no handle): a copy in
// another security context (elevated, another session's service) made it; it runs too.
inline bool AnotherCopyRuns(HANDLE mutex, DWORD lastError) {
  return lastError == ERROR_ALREADY_EXISTS || (mutex == nullptr && lastError == ERROR_ACCESS_DENIED);
}

}  // namespace vlm::win32
