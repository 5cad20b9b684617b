#pragma once
// AppIcon: a stroke icon of the bundled icon set (24-unit SVGs), drawn with its stroke
// width and colour substituted, scaled to the item's size.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

class AppIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
  Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
 public:
  static constexpr double kDefaultStroke = 1.8;
  explicit AppIcon(QQuickItem* parent = nullptr);

  QString icon() const { return icon_; }
  void setIcon(const QString& icon);
  // Until a colour is given, the ambient icon colour: the theme's text colour, following it.
  QColor color() const;
  void setColor(const QColor& color);
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double w);
  double size() const { return size_; }
  void setSize(double size);

  void paint(QPainter* painter) override;

  // The icon's SVG text with stroke width and colour put in; empty for an unknown icon.
  static QByteArray svgFor(const QString& icon, const QColor& color, double strokeWidth);
  static bool exists(const QString& icon);

 Q_SIGNALS:
  void iconChanged();
  void colorChanged();
  void strokeWidthChanged();
  void sizeChanged();

 private:
  QString icon_;
  QColor color_;  // invalid: the ambient colour
  double strokeWidth_ = kDefaultStroke;
  double size_ = 24;
};

}  // namespace vlm::app
