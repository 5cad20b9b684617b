/*
 * Collects the theme, text size and animation settings, each replacing its default only when its
 * read succeeds.
 */
#include "system_settings.h"

#include <algorithm>

#include "registry.h"

namespace vlm::win32 {

SystemSettings ReadSystemSettings() {
  SystemSettings s;
  DWORD light = 1;
  if (ReadUserDword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme", &light))
    s.dark = light == 0;
  // Settings > Accessibility > Text size: 100 to 225 percent.
  DWORD percent = 100;
  // Clamped before dividing: 150 gives 1.5 and 300 gives 2.25, while 0 keeps the default.
  if (ReadUserDword(L"Software\\Microsoft\\Accessibility", L"TextScaleFactor", &percent) && percent > 0)
    s.textScale = std::clamp(static_cast<double>(percent), 100.0, 225.0) / 100.0;
  BOOL animations = TRUE;
  if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) s.reducedMotion = !animations;
  return s;
}

}  // namespace vlm::win32
