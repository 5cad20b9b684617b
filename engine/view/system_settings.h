#pragma once
// The system's display settings that the app follows: light or dark, the user's text size
// and whether motion should be reduced. The host reads them from the platform at start and
// on every change and hands them to the view controller, which passes them on to the app.
// Qt-free so that a non-Qt host can include it.

namespace vlm {

struct SystemSettings {
  bool dark = false;           // the system prefers dark
  double textScale = 1.0;      // the user's text size, 1 = normal
  bool reducedMotion = false;  // the user asked for fewer animations

  bool operator==(const SystemSettings&) const = default;
};

}  // namespace vlm
