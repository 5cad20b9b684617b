#include "desktop/meter_images.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlm::app {

namespace {

constexpr int kDotsPerMeter96Dpi = 3780;  // pixel sizes below are meant at 96 DPI

QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.setDotsPerMeterX(kDotsPerMeter96Dpi);
  img.setDotsPerMeterY(kDotsPerMeter96Dpi);
  img.fill(Qt::transparent);
  return img;
}

// The interface font at a fractional pixel size (QFont's pixel sizes are whole numbers).
QFont fontAt(const QPaintDevice& device, double px, int weight, double letterSpacingEm = 0) {
  QFont f = QGuiApplication::font();
  f.setPointSizeF(px * 72.0 / device.logicalDpiY());
  f.setWeight(static_cast<QFont::Weight>(weight));
  if (letterSpacingEm != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacingEm * px);
  f.setKerning(true);
  return f;
}

// The baseline of one line of `lineHeight` whose top is at `top`: the font's ascent and
// descent are stretched to fill the line box, as in the usual text layout with a height factor.
double baselineIn(const QFontMetricsF& fm, double top, double lineHeight) {
  const double a = fm.ascent(), d = fm.descent();
  return top + (a + d > 0 ? lineHeight * a / (a + d) : lineHeight);
}

struct FittedText {
  QFont font;
  double width = 0;
  double height = 0;  // line height = font size
};

FittedText fitTray(const QImage& img, const QString& text, double s, double start, double min) {
  double size = start;
  for (;;) {
    QFont f = fontAt(img, size, 700, -0.04);
    const double w = QFontMetricsF(f, &img).horizontalAdvance(text);
    if (w <= 1.04 * s || size <= min) return {f, w, size};
    size -= 0.03 * s;
  }
}

}  // namespace

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

QByteArray straightRgba(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const int rowBytes = rgba.width() * 4;
  QByteArray out(qsizetype(rowBytes) * rgba.height(), Qt::Uninitialized);
  for (int y = 0; y < rgba.height(); ++y)
    std::memcpy(out.data() + qsizetype(y) * rowBytes, rgba.constScanLine(y), size_t(rowBytes));
  return out;
}

QByteArray renderTrayIcon(bool light, int size, const QString& unit, const QString& value) {
  if (size < 1) return {};
  const double s = size;
  QImage img = canvas(size, size);
  const QColor colour = light ? QColor::fromRgba(0xFF111111) : QColor(Qt::white);
  const FittedText v = fitTray(img, value, s, 0.64 * s, 0.3 * s);
  const FittedText u = fitTray(img, unit, s, 0.4 * s, 0.2 * s);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);  // coverage only; the colour goes in below
    p.setFont(v.font);
    p.drawText(QPointF((s - v.width) / 2, baselineIn(QFontMetricsF(v.font, &img), 0.6 * s - v.height, v.height)),
               value);
    p.setFont(u.font);
    p.drawText(QPointF((s - u.width) / 2, baselineIn(QFontMetricsF(u.font, &img), s - u.height + 0.02 * s, u.height)),
               unit);
  }
  // One ink colour: each pixel is that colour at the text's coverage, so faint edge pixels
  // keep the exact colour instead of what premultiplied rounding would leave of it.
  QByteArray out(qsizetype(size) * size * 4, Qt::Uninitialized);
  uchar* o = reinterpret_cast<uchar*>(out.data());
  for (int y = 0; y < size; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < size; ++x, o += 4) {
      const int a = qAlpha(row[x]);
      o[0] = a ? uchar(colour.red()) : 0;
      o[1] = a ? uchar(colour.green()) : 0;
      o[2] = a ? uchar(colour.blue()) : 0;
      o[3] = uchar(a);
    }
  }
  return out;
}

TaskbarLayout taskbarLayout(double widestLine, double lineHeight, int height, double scale, bool hasIcon) {
  if (!(scale > 0)) scale = 1;
  TaskbarLayout l;
  l.pad = roundHalfAway(6 * scale);
  l.icon = hasIcon ? roundHalfAway(20 * scale) : 0;
  l.textLeft = hasIcon ? l.pad + l.icon + l.pad : l.pad;
  l.width = static_cast<int>(std::ceil(widestLine + l.textLeft + l.pad));
  l.iconTop = roundHalfAway((height - l.icon) / 2.0);
  l.textTop = roundHalfAway((height - 2 * lineHeight) / 2.0);
  return l;
}

std::pair<QColor, QColor> taskbarArrowColors(QRgb accent, bool light) {
  const QColor a = QColor::fromRgba(accent);
  float h = 0, s = 0, l = 0, alpha = 1;
  a.getHslF(&h, &s, &l, &alpha);
  if (h < 0) h = 0;  // achromatic: no hue of its own
  const float downL = light ? 0.4f : std::clamp(l, 0.56f, 0.66f);
  const QColor down = QColor::fromHslF(h, s, downL, alpha);
  float upHue = std::fmod(h * 360.0f + 165.0f, 360.0f) / 360.0f;
  const QColor up = QColor::fromHslF(upHue, 0.85f, light ? 0.36f : 0.62f, alpha);
  return {down, up};
}

TaskbarFrame renderTaskbarMeter(QRgb accent, const QString& downText, const QString& upText, int height,
                                const std::optional<QImage>& appIcon, bool light, double scale, const QString& sample) {
  if (!(scale > 0)) scale = 1;
  const int h = std::max(1, height);
  const QColor textColour = light ? QColor::fromRgba(0xFF1A1A1A) : QColor(Qt::white);
  const auto [downColour, upColour] = taskbarArrowColors(accent, light);

  QImage probe = canvas(1, 1);
  const double fs = 12 * scale;
  // Tabular figures would need font features that this Qt does not expose; the interface
  // fonts in use have tabular digits by default.
  const QFont arrowFont = fontAt(probe, fs, 700);
  const QFont textFont = fontAt(probe, fs, 600);
  const QFontMetricsF arrowFm(arrowFont, &probe), textFm(textFont, &probe);
  const double lineHeight = 1.1 * fs;
  auto lineWidth = [&](const QString& arrow, const QString& text) {
    return arrowFm.horizontalAdvance(arrow) + textFm.horizontalAdvance(QLatin1Char(' ') + text);
  };
  const QString down = QStringLiteral("\u2193"), up = QStringLiteral("\u2191");
  const double widest = std::max({lineWidth(down, downText), lineWidth(up, upText), lineWidth(down, sample)});
  const bool hasIcon = appIcon.has_value() && !appIcon->isNull();
  const TaskbarLayout l = taskbarLayout(widest, lineHeight, h, scale, hasIcon);

  QImage img = canvas(std::max(1, l.width), h);
  img.fill(QColor(0, 0, 0, 1));  // never fully transparent, so the whole frame takes clicks
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasIcon) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(l.pad, l.iconTop, l.icon, l.icon), *appIcon);
    }
    auto drawLine = [&](double top, const QString& arrow, const QColor& arrowColour, const QString& text) {
      const double base = baselineIn(textFm, top, lineHeight);
      p.setFont(arrowFont);
      p.setPen(arrowColour);
      p.drawText(QPointF(l.textLeft, base), arrow);
      p.setFont(textFont);
      p.setPen(textColour);
      p.drawText(QPointF(l.textLeft + arrowFm.horizontalAdvance(arrow), base), QLatin1Char(' ') + text);
    };
    drawLine(l.textTop, down, downColour, downText);
    drawLine(l.textTop + lineHeight, up, upColour, upText);
  }
  TaskbarFrame frame;
  frame.width = img.width();
  frame.height = h;
  frame.rgba = straightRgba(img);
  frame.layout = l;
  return frame;
}

std::optional<QImage> imageFromRgba(const QByteArray* rgba, int side) {
  if (!rgba || side < 1 || rgba->size() != qsizetype(side) * side * 4) return std::nullopt;
  QImage view(reinterpret_cast<const uchar*>(rgba->constData()), side, side, side * 4, QImage::Format_RGBA8888);
  return view.copy();  // owns its pixels; the reply's buffer is not kept
}

}  // namespace vlm::app
