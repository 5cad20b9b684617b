#include "linux/app_icon_image.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cstring>

#include "common/desktop_wire.h"

namespace vlm::host {

QImage RenderAppIcon(int size) {
  if (size < 1) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;

  // Tile: a rounded square in the brand orange, lighter at the top.
  QLinearGradient fill(0, 0, 0, s);
  fill.setColorAt(0, QColor(0xFF, 0x8F, 0x33));
  fill.setColorAt(1, QColor(0xFF, 0x6D, 0x00));
  QPainterPath tile;
  const qreal inset = s * 0.03;
  tile.addRoundedRect(QRectF(inset, inset, s - 2 * inset, s - 2 * inset), s * 0.22, s * 0.22);
  p.fillPath(tile, fill);

  // A speed gauge: an open arc and a needle toward the upper right. Strokes stay at least
  // one and a half pixels so the small tray sizes still read.
  const qreal stroke = std::max<qreal>(1.5, s * 0.1);
  const QRectF dial(s * 0.22, s * 0.24, s * 0.56, s * 0.56);
  QPen pen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawArc(dial, -30 * 16, 240 * 16);
  const QPointF centre = dial.center();
  const QPointF tip(centre.x() + s * 0.17, centre.y() - s * 0.17);
  p.drawLine(centre, tip);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, stroke * 0.9, stroke * 0.9);
  p.end();
  return image.convertToFormat(QImage::Format_RGBA8888);
}

ByteList AppIconRgba(int size) {
  if (size < kAppIconMinSize || size > kAppIconMaxSize) return {};
  const QImage image = RenderAppIcon(size);
  if (image.isNull()) return {};
  ByteList out(static_cast<size_t>(size) * size * 4);
  const size_t row = static_cast<size_t>(size) * 4;
  for (int y = 0; y < size; ++y) std::memcpy(out.data() + y * row, image.constScanLine(y), row);
  return out;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 20, 22, 24, 32, 40, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(RenderAppIcon(size)));
  return icon;
}

}  // namespace vlm::host
