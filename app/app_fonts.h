#pragma once
// The bundled fonts: loaded into the application's font database, and their licences added to
// the licence registry. Main thread, at start-up.
#include "core/licence_registry.h"

namespace vlm::app {

// Adds the collector for the two bundled fonts ("Manrope", then "Outfit"), whose texts are
// the bundled OFL files, read once and cached.
void registerFontLicenses(LicenseRegistry& registry);
// Loads the bundled fonts into the application's font database (once).
bool loadBundledFonts();

}  // namespace vlm::app
