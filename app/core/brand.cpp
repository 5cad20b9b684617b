/*
 * Derives a light or dark palette from one seed colour and supplies the colour arithmetic behind
 * it. buildTheme takes a scheme from hct, replaces its dark surfaces, shifts and clamps the seed
 * in HSL for the brand colours, then moves fills and texts in lightness towards a wanted contrast.
 * Order matters there: the accent comes before the fills, and the card surface before the texts
 * measured against it. The lerp methods blend two finished palettes without measuring contrast
 * again.
 */
#include "core/brand.h"

#include <algorithm>
#include <cmath>

namespace vlm::app {

namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// HSL with double precision; the conversion back rounds each channel to 8 bits.
struct Hsl {
  // Hue is in degrees from 0 up to 360, the rest run from 0 to 1.
  double alpha = 1, hue = 0, saturation = 0, lightness = 0;

  static Hsl of(const QColor& c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    Hsl h;
    h.alpha = c.alpha() / 255.0;
    // Greys have no hue and keep 0. Adding 6 before the fmod keeps the red sector from going
    // negative: magenta gives (0 - 1) / 1 + 6 = 5, so 300 degrees.
    if (mx != 0 && delta != 0) {
      double hue;
      if (mx == r)
        hue = 60.0 * std::fmod((g - b) / delta + 6.0, 6.0);
      else if (mx == g)
        hue = 60.0 * ((b - r) / delta + 2.0);
      else
        hue = 60.0 * ((r - g) / delta + 4.0);
      h.hue = std::isnan(hue) ? 0.0 : hue;
    }
    h.lightness = (mx + mn) / 2.0;
    // White would divide by zero, so it is caught first. Black gives 0 / 0, which the NaN check
    // below turns into saturation 0.
    h.saturation = h.lightness == 1.0 ? 0.0 : clamp01(delta / (1.0 - std::abs(2.0 * h.lightness - 1.0)));
    if (std::isnan(h.saturation)) h.saturation = 0;
    return h;
  }

  QColor color() const {
    // Chroma is the spread between the strongest and weakest channel, secondary the middle one,
    // and match lifts all three to the wanted lightness. Hue 30, saturation 1, lightness 0.5 gives
    // 1, 0.5 and 0, so (255, 128, 0).
    const double chroma = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(hue / 60.0, 2.0) - 1.0));
    const double match = lightness - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    if (hue < 60)
      r = chroma, g = secondary;
    else if (hue < 120)
      r = secondary, g = chroma;
    else if (hue < 180)
      g = chroma, b = secondary;
    else if (hue < 240)
      g = secondary, b = chroma;
    else if (hue < 300)
      r = secondary, b = chroma;
    else
      r = chroma, b = secondary;
    auto ch = [](double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); };
    return QColor(ch(r + match), ch(g + match), ch(b + match), ch(alpha));
  }

  Hsl withLightness(double l) const {
    Hsl h = *this;
    h.lightness = l;
    return h;
  }
};

QColor opaque(const QColor& c) {
  QColor o = c;
  o.setAlpha(255);
  return o;
}

// fg over bg, both in straight alpha.
QColor alphaBlend(const QColor& fg, const QColor& bg) {
  const int a = fg.alpha();
  // Besides being a shortcut, this keeps outA above zero in the divisions below when both colours
  // are fully transparent.
  if (a == 0) return bg;
  const int inv = 255 - a;
  const int backA = bg.alpha();
  if (backA == 255)
    return QColor((a * fg.red() + inv * bg.red()) / 255, (a * fg.green() + inv * bg.green()) / 255,
                  (a * fg.blue() + inv * bg.blue()) / 255, 255);
  const int backW = (backA * inv) / 255;
  const int outA = a + backW;
  return QColor((fg.red() * a + bg.red() * backW) / outA, (fg.green() * a + bg.green() * backW) / outA,
                (fg.blue() * a + bg.blue() * backW) / outA, outA);
}

QColor shiftHue(const QColor& c, double degrees, double lightness, double saturation = -1) {
  Hsl h = Hsl::of(c);
  // fmod keeps the sign of its dividend, so a negative result is wrapped up into the range color()
  // expects: 250 + 165 = 415 becomes 55. A negative saturation argument keeps the colour's own.
  double hue = std::fmod(h.hue + degrees, 360.0);
  if (hue < 0) hue += 360.0;
  h.hue = hue;
  h.lightness = clamp01(lightness);
  if (saturation >= 0) h.saturation = clamp01(saturation);
  return h.color();
}

// The far end of a gradient that starts at `start` and carries `text`.
QColor gradientEnd(const QColor& start, const QColor& text, double ratio) {
  // The text stays fixed and the fill is what moves: readableOn gets the new end as its
  // foreground, darkening it under white text and lightening it under dark text.
  Hsl h = Hsl::of(start);
  h.hue = std::fmod(h.hue + 14.0, 360.0);
  h.lightness = clamp01(h.lightness + 0.05);
  return readableOn(h.color(), text, ratio);
}

// fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
QColor fromArgb(hct::Argb c) { return QColor::fromRgba(c); }

}  // namespace

// WCAG relative luminance, from 0 for black to 1 for white. Alpha is ignored, so a translucent
// colour has to be blended or made opaque first.
double relativeLuminance(const QColor& c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// The order of the arguments does not matter. Equal colours give 1, black and white give 1.05 /
// 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Walks the lightness away from the background, keeping hue and saturation, and returns the first
// colour that reaches minRatio. Fifty steps of 0.02 cover the whole range, so the walk can end at
// black or white; that last colour is returned whatever its ratio. Contrast is measured on the
// rounded 8-bit colour, the same one the caller gets.
QColor readableOn(const QColor& foreground, const QColor& background, double minRatio) {
  Hsl h = Hsl::of(opaque(foreground));
  const double step = relativeLuminance(background) > 0.4 ? -0.02 : 0.02;
  for (int i = 0; i < 50; ++i) {
    const QColor c = h.color();
    if (contrastRatio(c, background) >= minRatio) return c;
    h = h.withLightness(clamp01(h.lightness + step));
  }
  return h.color();
}

// Returns the fill and the text colour to put on it. White text is preferred, at the price of
// darkening the fill by at most 10 * 0.014 = 0.14 in lightness; otherwise the fill stays as given
// and the text becomes a dark tint of its hue.
std::pair<QColor, QColor> fillFor(const QColor& color, double minRatio) {
  const QColor base = opaque(color);
  const Hsl h = Hsl::of(base);
  const QColor white(255, 255, 255);
  // Above this luminance white has no chance worth trying: even at 0.45 its contrast is only 1.05
  // / 0.50 = 2.1.
  if (relativeLuminance(base) <= 0.45) {
    for (int i = 0; i <= 10; ++i) {
      const QColor c = h.withLightness(clamp01(h.lightness - 0.014 * i)).color();
      if (contrastRatio(c, white) >= minRatio) return {c, white};
    }
  }
  const Hsl tint{1.0, h.hue, 0.6, 0.12};
  return {base, readableOn(tint.color(), base, minRatio)};
}

// Replaces the alpha the colour had rather than multiplying it.
QColor withOpacity(const QColor& c, double opacity) {
  QColor o = c;
  o.setAlpha(std::clamp(int(std::lround(255.0 * opacity)), 0, 255));
  return o;
}

// Channels, alpha included, are mixed separately without premultiplying. A t outside 0 to 1
// extrapolates, and the clamp keeps the result a valid colour.
QColor lerpColor(const QColor& a, const QColor& b, double t) {
  auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

// Fields are listed by hand, so a new one must be added here or a fade will not carry it.
Brand Brand::lerp(const Brand& o, double t) const {
  Brand r;
  r.accent = lerpColor(accent, o.accent, t);
  r.accent2 = lerpColor(accent2, o.accent2, t);
  r.download = lerpColor(download, o.download, t);
  r.upload = lerpColor(upload, o.upload, t);
  r.ping = lerpColor(ping, o.ping, t);
  r.glass = lerpColor(glass, o.glass, t);
  r.hairline = lerpColor(hairline, o.hairline, t);
  r.fill = lerpColor(fill, o.fill, t);
  r.fillEnd = lerpColor(fillEnd, o.fillEnd, t);
  // Text on a fill is white or a dark tint: a fade between them would pass through
  // unreadable greys, so it switches at the midpoint.
  r.onFill = t < 0.5 ? onFill : o.onFill;
  r.bigFill = lerpColor(bigFill, o.bigFill, t);
  r.bigFillEnd = lerpColor(bigFillEnd, o.bigFillEnd, t);
  r.onBigFill = t < 0.5 ? onBigFill : o.onBigFill;
  r.accentText = lerpColor(accentText, o.accentText, t);
  r.downloadText = lerpColor(downloadText, o.downloadText, t);
  r.uploadText = lerpColor(uploadText, o.uploadText, t);
  return r;
}

// Runs diagonally in the coordinates of rect. buildTheme fitted both stops to onBigFill.
QLinearGradient Brand::bigFillGradient(const QRectF& rect) const {
  QLinearGradient g(rect.topLeft(), rect.bottomRight());
  g.setColorAt(0, bigFill);
  g.setColorAt(1, bigFillEnd);
  return g;
}

ThemeColors ThemeColors::lerp(const ThemeColors& o, double t) const {
  ThemeColors r;
  r.dark = t < 0.5 ? dark : o.dark;
  // Colours blended alike are reached through member pointers; a new ThemeColors colour belongs in
  // this table.
  QColor ThemeColors::*fields[] = {&ThemeColors::primary,
                                   &ThemeColors::onPrimary,
                                   &ThemeColors::primaryContainer,
                                   &ThemeColors::onPrimaryContainer,
                                   &ThemeColors::error,
                                   &ThemeColors::onError,
                                   &ThemeColors::surface,
                                   &ThemeColors::surfaceContainerLowest,
                                   &ThemeColors::surfaceContainerLow,
                                   &ThemeColors::surfaceContainer,
                                   &ThemeColors::surfaceContainerHigh,
                                   &ThemeColors::surfaceContainerHighest,
                                   &ThemeColors::onSurface,
                                   &ThemeColors::onSurfaceVariant,
                                   &ThemeColors::outline,
                                   &ThemeColors::outlineVariant,
                                   &ThemeColors::inverseSurface,
                                   &ThemeColors::inverseOnSurface,
                                   &ThemeColors::pageSurface,
                                   &ThemeColors::cardSurface};
  for (auto f : fields) r.*f = lerpColor(this->*f, o.*f, t);
  r.brand = brand.lerp(o.brand, t);
  return r;
}

ThemeColors buildTheme(QRgb seed, bool dark) {
  hct::Scheme s = hct::fidelityScheme(seed, dark);
  // Must come before the copies below, which carry these values into the theme. The scheme's text
  // and outline colours stay as they were.
  if (dark) {
    // A true-black page with a few near-black steps for raised surfaces.
    s.surface = s.surfaceContainerLowest = 0xFF000000u;
    s.surfaceContainerLow = 0xFF07070Au;
    s.surfaceContainer = 0xFF0D0D11u;
    s.surfaceContainerHigh = 0xFF141418u;
    s.surfaceContainerHighest = 0xFF1C1C21u;
  }
  ThemeColors t;
  t.dark = dark;
  t.primary = fromArgb(s.primary);
  t.onPrimary = fromArgb(s.onPrimary);
  t.primaryContainer = fromArgb(s.primaryContainer);
  t.onPrimaryContainer = fromArgb(s.onPrimaryContainer);
  t.error = fromArgb(s.error);
  t.onError = fromArgb(s.onError);
  t.surface = fromArgb(s.surface);
  t.surfaceContainerLowest = fromArgb(s.surfaceContainerLowest);
  t.surfaceContainerLow = fromArgb(s.surfaceContainerLow);
  t.surfaceContainer = fromArgb(s.surfaceContainer);
  t.surfaceContainerHigh = fromArgb(s.surfaceContainerHigh);
  t.surfaceContainerHighest = fromArgb(s.surfaceContainerHighest);
  t.onSurface = fromArgb(s.onSurface);
  t.onSurfaceVariant = fromArgb(s.onSurfaceVariant);
  t.outline = fromArgb(s.outline);
  t.outlineVariant = fromArgb(s.outlineVariant);
  t.inverseSurface = fromArgb(s.inverseSurface);
  t.inverseOnSurface = fromArgb(s.inverseOnSurface);

  const QColor seedColor = QColor::fromRgba(seed);
  const Hsl seedHsl = Hsl::of(seedColor);
  Brand& b = t.brand;
  // Keeps the seed's hue and saturation but limits its lightness: 0.30 is raised to 0.45, and 0.80
  // drops to 0.62 in dark or 0.52 in light.
  b.accent = seedHsl.withLightness(std::clamp(seedHsl.lightness, 0.45, dark ? 0.62 : 0.52)).color();
  b.accent2 = shiftHue(b.accent, 18.0, std::clamp(seedHsl.lightness + 0.08, 0.5, 0.66));
  b.download = b.accent;
  // Almost opposite the accent in hue, with fixed lightness and saturation, so it stays colourful
  // even when the seed is grey.
  b.upload = shiftHue(b.accent, 165.0, dark ? 0.6 : 0.45, 0.85);
  b.ping = dark ? QColor::fromRgba(0xFFB8B9C9u) : QColor::fromRgba(0xFF5E6075u);
  b.glass = withOpacity(Qt::white, dark ? 0.045 : 0.75);
  b.hairline = dark ? withOpacity(Qt::white, 0.08) : withOpacity(Qt::black, 0.06);

  t.pageSurface = dark ? QColor(0, 0, 0) : lerpColor(t.surface, QColor::fromRgba(0xFFF6F4F2u), 0.6);
  // In dark, 0.08 rounds to alpha 20, which over black gives (20, 20, 20). In light, cards share
  // the page colour.
  t.cardSurface = dark ? alphaBlend(withOpacity(Qt::white, 0.08), t.pageSurface) : t.pageSurface;

  // The text colour chosen here is an input to gradientEnd, so each pair is settled before its far
  // end.
  std::tie(b.fill, b.onFill) = fillFor(b.accent);
  b.fillEnd = gradientEnd(b.fill, b.onFill, 4.5);
  // The lower ratio lets the big fill stay nearer to the accent.
  std::tie(b.bigFill, b.onBigFill) = fillFor(b.accent, 3.0);
  b.bigFillEnd = gradientEnd(b.bigFill, b.onBigFill, 3.0);
  // Measured against the card because in dark it is the lighter surface: text lightened enough for
  // it contrasts even more with the black page.
  b.accentText = readableOn(b.accent, t.cardSurface);
  b.downloadText = readableOn(b.download, t.cardSurface);
  b.uploadText = readableOn(b.upload, t.cardSurface);
  return t;
}

}  // namespace vlm::app
