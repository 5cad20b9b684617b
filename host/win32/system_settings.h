#pragma once
// The system's display settings for the app: light or dark apps (AppsUseLightTheme), the
// accessibility text size (TextScaleFactor, percent) and the client-area animation setting.
// Read at start and again on WM_SETTINGCHANGE.
#include <windows.h>

#include "view/system_settings.h"

namespace vlm::win32 {

// Missing values keep their defaults: light, text scale 1, animations on.
SystemSettings ReadSystemSettings();

}  // namespace vlm::win32
