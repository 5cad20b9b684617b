#pragma once
// Brand: the 16 colours every page reads, derived from the accent colour the user picked,
// and the contrast helpers that keep text readable on them. buildTheme turns a seed and a
// brightness into the scheme roles and the Brand of one theme.
#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <utility>

#include "core/hct.h"

namespace vlm::app {

// The accent until the user picks one (orange): the theme's seed, the meter's tray and
// taskbar colour, the first swatch of the picker.
inline constexpr QRgb kDefaultAccent = 0xFFFF6D00u;

struct Brand {
  QColor accent;        // selection, highlights, mobile-data usage
  QColor accent2;       // second colour of the test page's and the result card's gradients
  QColor download;      // equal to accent
  QColor upload;        // upload figures, Wi-Fi and Ethernet usage
  QColor ping;          // latency figures
  QColor glass;         // card fill
  QColor hairline;      // card and dialog borders
  QColor fill;          // filled buttons, start of the share cards' footer gradient
  QColor fillEnd;       // end of that gradient
  QColor onFill;        // text and icons on fill
  QColor bigFill;       // start of the big gradient
  QColor bigFillEnd;    // end of the big gradient
  QColor onBigFill;     // text and icons on the big gradient
  QColor accentText;    // accent-coloured text on cards
  QColor downloadText;  // equal to accentText
  QColor uploadText;    // upload figures as text

  // Channel by channel at t, except onFill and onBigFill, which switch at the midpoint.
  Brand lerp(const Brand& other, double t) const;
  // Top-left to bottom-right, bigFill to bigFillEnd.
  QLinearGradient bigFillGradient(const QRectF& rect) const;
  bool operator==(const Brand&) const = default;
};

// WCAG 2 contrast ratio (alpha ignored), 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// WCAG 2 relative luminance (alpha ignored).
double relativeLuminance(const QColor& c);
// The foreground, opaque, with its HSL lightness moved in steps of 0.02 (away from the
// background's luminance) until the ratio is met; at most 50 steps.
QColor readableOn(const QColor& foreground, const QColor& background, double minRatio = 4.5);
// A fill colour and the text colour on it: darkened for white text when the colour is dark
// enough, else the colour itself with a dark tint of its hue.
std::pair<QColor, QColor> fillFor(const QColor& color, double minRatio = 4.5);
// Each channel (alpha included) at t between a and b, rounded. The app's one colour blend.
QColor lerpColor(const QColor& a, const QColor& b, double t);
// The colour with its alpha set to `opacity` (0..1), rounded to 8 bits. The app's one
// opacity helper (QML: Theme.alpha).
QColor withOpacity(const QColor& c, double opacity);

// One built theme: the scheme roles the app uses, its two surfaces and the Brand.
struct ThemeColors {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor error, onError;
  QColor surface, surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor onSurface, onSurfaceVariant, outline, outlineVariant, inverseSurface, inverseOnSurface;
  QColor pageSurface;  // page background
  QColor cardSurface;  // what cards sit on, for contrast
  Brand brand;

  ThemeColors lerp(const ThemeColors& other, double t) const;
  bool operator==(const ThemeColors&) const = default;
};

ThemeColors buildTheme(QRgb seed, bool dark);

}  // namespace vlm::app
