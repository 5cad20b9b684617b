#pragma once
// The cards' soft shadows as small nine-patch images: a rounded box of the card's corner
// radius, blurred once per radius, blur and colour, which a BorderImage stretches to any card
// size. A card then keeps no render targets and runs no blur passes of its own.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace vlm::app {

struct CardShadowShape {
  int cornerRadius = 0;  // the card's
  int blur = 0;          // how far the shadow reaches beyond the card
  // Edge length of the square image and of each of its four borders.
  int side() const { return 2 * (cornerRadius + blur) + 4; }
  int border() const { return cornerRadius + blur + 1; }
};

// The shadow of a rounded box: its silhouette in `color`, blurred like a drop shadow of that
// blur radius (a Gaussian of deviation (blur + 1) / 3.3333).
QImage cardShadowImage(const CardShadowShape& shape, const QColor& color);

// "image://shadow/RADIUS/BLUR/COLOR" (COLOR as QML writes a colour: #rrggbb or #aarrggbb).
class CardShadowProvider : public QQuickImageProvider {
 public:
  CardShadowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
  // Adds the provider to an engine that does not have one yet.
  static void install(QQmlEngine* engine);
};

// How far beyond the card a shadow has any colour at all (its picture is transparent further
// out): what a page that draws the shadows' pixels must cover.
class CardShadows : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE static int reach(int radius, int blur, const QColor& color);
};

}  // namespace vlm::app
