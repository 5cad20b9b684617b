/*
 * Draws a bundled SVG icon in a chosen colour and stroke width. The source text is read once per
 * icon name and kept; each paint puts the current colour and width into a copy of it and renders
 * that, centred in the item. Setters and theme changes therefore only need to ask for a repaint.
 */
#include "widgets/app_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "core/theme.h"
#include "widgets/painted_value.h"

namespace vlm::app {
namespace {

// Unknown names are cached too, as empty data, so their file is tried only once. A later insert
// may move the entries: use or copy the returned reference at once.
const QByteArray& rawSvg(const QString& icon) {
  static QHash<QString, QByteArray> cache;
  auto it = cache.find(icon);
  if (it == cache.end()) {
    // The VPN icon is the set's shield with a keyhole of our own drawn into it.
    const bool keyhole = icon == QLatin1String("shield-keyhole");
    QFile f(QStringLiteral(":/assets/icons/") + (keyhole ? QStringLiteral("shield") : icon) + QStringLiteral(".svg"));
    QByteArray data;
    if (!icon.isEmpty() && f.open(QIODevice::ReadOnly)) data = f.readAll();
    if (keyhole && !data.isEmpty()) {
      data.replace("</svg>", "  <circle cx=\"12\" cy=\"10.5\" r=\"1.8\" />\n  <path d=\"M12 12.3v3.2\" />\n</svg>");
    }
    it = cache.insert(icon, data);
  }
  return *it;
}

}  // namespace

AppIcon::AppIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitSize(size_, size_);
  setAntialiasing(true);
  connect(&AppTheme::instance(), &AppTheme::changed, this, [this] {
    // An icon with its own colour ignores theme changes.
    if (color_.isValid()) return;
    Q_EMIT colorChanged();
    update();
  });
}

QColor AppIcon::color() const { return color_.isValid() ? color_ : AppTheme::instance().onSurface(); }

bool AppIcon::exists(const QString& icon) { return !rawSvg(icon).isEmpty(); }

QByteArray AppIcon::svgFor(const QString& icon, const QColor& color, double strokeWidth) {
  QByteArray svg = rawSvg(icon);
  if (svg.isEmpty()) return svg;
  static const QRegularExpression strokeRe(QStringLiteral("stroke-width=\"[^\"]*\""));
  QString text = QString::fromUtf8(svg);
  text.replace(strokeRe, QStringLiteral("stroke-width=\"%1\"").arg(strokeWidth));
  // This form of the name drops alpha, so alpha goes into stroke-opacity: half-transparent red
  // becomes "#ff0000" with about 0.5. Strokes not written as currentColor keep their own colour.
  const QString rgb = color.name(QColor::HexRgb);
  text.replace(QStringLiteral("stroke=\"currentColor\""),
               QStringLiteral("stroke=\"%1\" stroke-opacity=\"%2\"").arg(rgb).arg(color.alphaF()));
  return text.toUtf8();
}

void AppIcon::setIcon(const QString& icon) { setPainted(this, icon_, icon, &AppIcon::iconChanged); }

void AppIcon::setColor(const QColor& color) { setPainted(this, color_, color, &AppIcon::colorChanged); }

void AppIcon::setStrokeWidth(double w) {
  if (qFuzzyCompare(w, strokeWidth_)) return;
  strokeWidth_ = w;
  Q_EMIT strokeWidthChanged();
  update();
}

void AppIcon::setSize(double size) {
  if (qFuzzyCompare(size, size_)) return;
  size_ = size;
  setImplicitSize(size, size);
  Q_EMIT sizeChanged();
  update();
}

void AppIcon::paint(QPainter* painter) {
  const QByteArray svg = svgFor(icon_, color(), strokeWidth_);
  if (svg.isEmpty()) return;
  QSvgRenderer renderer(svg);
  // The largest centred square keeps the icon undistorted: a 30 by 20 item draws it 20 wide,
  // starting at x = 5.
  const double side = std::min(width(), height());
  painter->setRenderHint(QPainter::Antialiasing);
  renderer.render(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

}  // namespace vlm::app
