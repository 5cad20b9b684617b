/*
 * Reads one typed DWORD from the current user's registry, touching the caller's variable only
 * after a successful read.
 */
#include "registry.h"

namespace vlm::win32 {

bool ReadUserDword(const wchar_t* subKey, const wchar_t* name, DWORD* value) {
  DWORD data = 0;
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, subKey, name, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
    return false;
  *value = data;
  return true;
}

}  // namespace vlm::win32
