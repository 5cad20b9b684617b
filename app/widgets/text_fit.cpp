/*
 * Finds the font scale at which text fits a given width, and holds the process-wide text scale
 * those searches start from. The fitting calls turn a font into a base pixel size and a measuring
 * function, then hand both to one shared shrinking loop. The scale lives in a file-level variable;
 * a setter stores it and signals through a single hub, which every TextFit instance relays as its
 * own change signal.
 */
#include "widgets/text_fit.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "widgets/charts.h"

namespace vlm::app {
namespace {
double gPlatformScale = 1.0;
}

double widestAt(const QStringList& texts, double f, double scale, const TextMeasure& measure) {
  double w = 0;
  for (const QString& t : texts) w = std::max(w, measure(t, f * scale));
  return w;
}

double fitScale(const QStringList& texts, double baseSize, double maxWidth, double platformScale,
                const TextMeasure& measure) {
  const double f = baseSize > 0 ? baseSize : 14.0;
  if (maxWidth <= 0) return platformScale;
  double width = widestAt(texts, f, platformScale, measure);
  if (width <= maxWidth) return platformScale;
  double s = f * platformScale;
  double scale = platformScale;
  // Width need not follow size exactly, so each pass measures again. With base 14, scale 1, width
  // 200 and room for 100, the first pass gives s = 14 * 0.5 * 0.97 = 6.79 and scale 0.485. The
  // sixth result is returned whatever its width.
  for (int i = 0; i < 6 && width > maxWidth; ++i) {
    s = s * (maxWidth / width) * 0.97;
    scale = s / f;
    width = widestAt(texts, f, scale, measure);
  }
  return scale;
}

QStringList wordsOf(const QString& text) {
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  return text.split(ws, Qt::SkipEmptyParts);
}

TextMeasure fontMeasure(const QFont& font) {
  return [font](const QString& text, double size) {
    QFont f = font;
    f.setPixelSize(1);  // reset any pixel size, then set the exact (fractional) size below
    f.setPointSizeF(size * 72.0 / 96.0);
    QTextLayout layout(text, f);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The huge line width keeps the text from wrapping, so the natural width covers all of it.
    if (line.isValid()) line.setLineWidth(1e9);
    layout.endLayout();
    // Logical DPI of the measuring device is 96 for a null paint device in Qt 6 offscreen and
    // xcb; the point size above therefore yields `size` pixels.
    return line.isValid() ? line.naturalTextWidth() : 0.0;
  };
}

QString networkIcon(const QString& kind) {
  if (kind == QLatin1String("wifi")) return QStringLiteral("wifi");
  if (kind == QLatin1String("mobile")) return QStringLiteral("radio-tower");
  if (kind == QLatin1String("ethernet")) return QStringLiteral("ethernet-port");
  if (kind == QLatin1String("vpn")) return QStringLiteral("shield-keyhole");
  if (kind == QLatin1String("none")) return QStringLiteral("wifi-off");
  return QStringLiteral("globe");
}

TextScaleHub& TextScaleHub::instance() {
  static auto* hub = new TextScaleHub();  // lives for the whole run
  return *hub;
}

TextFit::TextFit(QObject* parent) : QObject(parent) {
  connect(&TextScaleHub::instance(), &TextScaleHub::changed, this, &TextFit::platformScaleChanged);
}

double TextFit::globalPlatformScale() { return gPlatformScale; }

void TextFit::setGlobalPlatformScale(double s) {
  // Written as a negation so that NaN is rejected along with zero and negative values. An equal
  // value stops here and signals nothing.
  if (!(s > 0) || s == gPlatformScale) return;
  gPlatformScale = s;
  Q_EMIT TextScaleHub::instance().changed();
}

void TextFit::setPlatformScale(double s) { setGlobalPlatformScale(s); }

// QFont reports -1 for whichever of the two units was not set, so both are tried: 12 points become
// 16 pixels.
static double baseSizeOf(const QFont& font) {
  if (font.pixelSize() > 0) return font.pixelSize();
  if (font.pointSizeF() > 0) return font.pointSizeF() * 96.0 / 72.0;
  return 14.0;
}

double TextFit::fit(const QStringList& texts, const QFont& font, double maxWidth, double platformScale) const {
  const double start = platformScale > 0 ? platformScale : gPlatformScale;
  return fitScale(texts, baseSizeOf(font), maxWidth, start, fontMeasure(font));
}

double TextFit::wordScale(const QString& text, const QFont& font, double maxWidth, double platformScale) const {
  const double start = platformScale > 0 ? platformScale : gPlatformScale;
  // Only single words are measured, so the text may still wrap between them. Text without words
  // measures 0 and keeps the starting scale.
  return fitScale(wordsOf(text), baseSizeOf(font), maxWidth, start, fontMeasure(font));
}

double TextFit::naturalWidth(const QString& text, const QFont& font, double platformScale) const {
  const double start = platformScale > 0 ? platformScale : gPlatformScale;
  return std::ceil(fontMeasure(font)(text, baseSizeOf(font) * start));
}

QFont TextFit::styled(const QFont& base, const QVariantMap& changes) const {
  QFont f = base;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.key() == QLatin1String("weight"))
      f.setWeight(QFont::Weight(it.value().toInt()));
    else if (it.key() == QLatin1String("pixelSize"))
      f.setPixelSize(it.value().toInt());
    else if (it.key() == QLatin1String("letterSpacing"))
      f.setLetterSpacing(QFont::AbsoluteSpacing, it.value().toDouble());
    else if (it.key() == QLatin1String("underline"))
      f.setUnderline(it.value().toBool());
    else if (it.key() == QLatin1String("family"))
      f.setFamilies({it.value().toString()});
  }
  // Applied after the loop, so it multiplies a replaced pixelSize: 15 with scale 1.5 gives 22.5,
  // rounded to 23. A scale of 1 leaves a font set in points untouched.
  const auto scale = changes.constFind(QStringLiteral("scale"));
  if (scale != changes.constEnd()) {
    const double s = scale.value().toDouble();
    if (s > 0 && s != 1) f.setPixelSize(std::max(1, int(std::lround(baseSizeOf(f) * s))));
  }
  return f;
}

// The qualified name is needed: unqualified, the call would find this method itself and recurse.
double TextFit::gaugeFraction(double mbps) const { return vlm::app::gaugeFraction(mbps); }

}  // namespace vlm::app
