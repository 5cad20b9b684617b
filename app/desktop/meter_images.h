#pragma once
// The two bitmaps the meter hands to the host: the square tray icon (one speed as a number
// over its unit) and the taskbar meter frame (app icon, download and upload lines). Both are
// drawn with QPainter into a QImage and handed over as straight (not premultiplied) RGBA,
// red, green, blue, alpha, rows top to bottom without padding.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <optional>
#include <utility>

namespace vlm::app {

// Rounds halves away from zero, as every layout number of the meter does.
int roundHalfAway(double v);

struct TaskbarLayout {
  int pad = 0;       // round(6 x scale)
  int icon = 0;      // round(20 x scale) with an app icon, else 0
  int textLeft = 0;  // pad, or pad + icon + pad with an app icon
  int width = 0;     // ceil(widest line + textLeft + pad)
  int iconTop = 0;   // round((height - icon) / 2)
  int textTop = 0;   // round((height - both line heights) / 2)
};
TaskbarLayout taskbarLayout(double widestLine, double lineHeight, int height, double scale, bool hasIcon);

struct TaskbarFrame {
  int width = 0;
  int height = 0;
  QByteArray rgba;  // width x height x 4
  TaskbarLayout layout;
};

// The straight RGBA bytes of an image, width x height x 4.
QByteArray straightRgba(const QImage& image);

// A `size` x `size` tray icon: `value` over `unit`, bold, shrunk to fit, in near-black on a
// light taskbar and white on a dark one, on a transparent background.
QByteArray renderTrayIcon(bool light, int size, const QString& unit, const QString& value);

// The taskbar meter: `height` pixels high and as wide as the widest of the download line,
// the upload line and the never-drawn sample line ("↓ " + sample).
TaskbarFrame renderTaskbarMeter(QRgb accent, const QString& downText, const QString& upText, int height,
                                const std::optional<QImage>& appIcon, bool light, double scale, const QString& sample);

// (download arrow colour, upload arrow colour) for the accent colour.
std::pair<QColor, QColor> taskbarArrowColors(QRgb accent, bool light);

// A side x side straight RGBA image, or none when the bytes are missing or of the wrong length.
std::optional<QImage> imageFromRgba(const QByteArray* rgba, int side);

}  // namespace vlm::app
