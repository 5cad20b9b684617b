#pragma once
// HCT colour space (hue and chroma of CAM16, tone of L*) and the tonal scheme the theme is
// built from: Material dynamic colour, fidelity variant, standard contrast. Colours are 32-bit
// ARGB values.
#include <QtGlobal>
#include <array>

namespace vlm::app::hct {

using Argb = quint32;

// L* (0..100) of a colour; and the grey of a given L*.
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);
double yFromLstar(double lstar);
double lstarFromY(double y);

struct Cam16 {
  double hue = 0, chroma = 0, j = 0;
  static Cam16 fromArgb(Argb argb);
};

// A colour by hue (degrees), chroma and tone. Made from a request, it holds the values of
// the nearest displayable colour, as the solver found it.
class Hct {
 public:
  static Hct fromArgb(Argb argb);
  static Hct from(double hue, double chroma, double tone);
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  Argb argb() const { return argb_; }

 private:
  double hue_ = 0, chroma_ = 0, tone_ = 0;
  Argb argb_ = 0xFF000000u;
};

// The displayable colour closest to the request, keeping hue and tone, reducing chroma.
Argb solveToArgb(double hue, double chroma, double tone);

struct TonalPalette {
  double hue = 0;
  double chroma = 0;
  Argb tone(double t) const { return Hct::from(hue, chroma, t).argb(); }
};

// WCAG-like ratio of two tones, and the tones that reach a ratio against a background.
double ratioOfTones(double a, double b);
double lighterTone(double tone, double ratio);  // -1 when impossible
double darkerTone(double tone, double ratio);   // -1 when impossible
double foregroundTone(double backgroundTone, double ratio);

// The colour roles the theme uses, from the fidelity scheme of `seed`.
struct Scheme {
  Argb primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
  Argb error, onError, errorContainer, onErrorContainer;
  Argb surface, surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
      surfaceContainerHigh, surfaceContainerHighest;
  Argb onSurface, surfaceVariant, onSurfaceVariant, inverseSurface, inverseOnSurface, outline, outlineVariant;
  Argb shadow, scrim;
};
Scheme fidelityScheme(Argb seed, bool dark);

}  // namespace vlm::app::hct
