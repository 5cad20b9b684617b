#pragma once
// AppLogo: the app's logo (gauge and two arrows on an orange rounded square), painted once
// per size and pixel ratio and then reused.
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

class AppLogo : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
 public:
  explicit AppLogo(QQuickItem* parent = nullptr);
  double size() const { return size_; }
  void setSize(double size);
  void paint(QPainter* painter) override;

  // The logo at `side` logical pixels and the given pixel ratio (also used by share cards).
  static QImage render(double side, double devicePixelRatio);
  // Paints the logo into a square of side `s` at the painter's origin.
  static void paintLogo(QPainter& p, double s, double devicePixelRatio);

 Q_SIGNALS:
  void sizeChanged();

 private:
  double size_ = 36;
  QImage cache_;
};

}  // namespace vlm::app
