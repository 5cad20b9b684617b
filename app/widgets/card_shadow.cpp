/*
 * Paints a rounded box, blurs it and serves the picture through a QML image provider, and also
 * measures how far out that picture stays visible. Both entry points clamp radius and blur to
 * 0..200 and go through cardShadowImage, so the measured distance fits the served picture. install
 * has to run on an engine before its QML asks for a shadow.
 */
#include "widgets/card_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QStringList>
#include <algorithm>
#include <map>
#include <tuple>

#include "widgets/blur.h"

namespace vlm::app {

QImage cardShadowImage(const CardShadowShape& shape, const QColor& color) {
  const int side = shape.side();
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Equals 2 * cornerRadius + 4. With radius 12 and blur 20 the side is 68 and the box spans 20
    // to 48, which leaves the blur 20 pixels on each side.
    const double inner = side - 2.0 * shape.blur;
    p.drawRoundedRect(QRectF(shape.blur, shape.blur, inner, inner), shape.cornerRadius, shape.cornerRadius);
  }
  blurImage(image, (shape.blur + 1) / 3.3333);
  return image;
}

QImage CardShadowProvider::requestImage(const QString& id, QSize* size, const QSize&) {
  const QStringList parts = id.split(QLatin1Char('/'));
  QImage image;
  if (parts.size() == 3) {
    // Text that is no number parses as 0. The upper limit bounds the picture at 2 * (200 + 200) +
    // 4 = 804 pixels a side.
    const CardShadowShape shape{std::clamp(parts[0].toInt(), 0, 200), std::clamp(parts[1].toInt(), 0, 200)};
    const QColor color(parts[2]);
    if (color.isValid()) image = cardShadowImage(shape, color);
  }
  // A malformed id or colour leaves the image null, and the reported size is then 0 by 0.
  if (size) *size = image.size();
  return image;
}

int CardShadows::reach(int radius, int blur, const QColor& color) {
  const CardShadowShape shape{std::clamp(radius, 0, 200), std::clamp(blur, 0, 200)};
  if (shape.blur == 0 || color.alpha() == 0) return 0;
  // The picture's alpha follows only the colour's alpha: one blur per shape and alpha, also
  // while a theme change moves the colour frame by frame.
  static std::map<std::tuple<int, int, int>, int> known;
  const auto key = std::make_tuple(shape.cornerRadius, shape.blur, color.alpha());
  if (const auto it = known.find(key); it != known.end()) return it->second;
  const QImage image = cardShadowImage(shape, color);
  // Across the middle of an edge the shadow reaches furthest; the corners fade sooner.
  const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(image.height() / 2));
  int reach = 0;
  for (int x = 0; x < shape.blur && reach == 0; ++x) {
    if (qAlpha(row[x]) > 0) reach = shape.blur - x;
  }
  known.emplace(key, reach);
  return reach;
}

void CardShadowProvider::install(QQmlEngine* engine) {
  // The engine takes ownership of the provider, so nothing here deletes it.
  if (!engine->imageProvider(QStringLiteral("shadow")))
    engine->addImageProvider(QStringLiteral("shadow"), new CardShadowProvider);
}

}  // namespace vlm::app
