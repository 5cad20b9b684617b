#pragma once
// SharePreview: the share dialog's picture of its card, the very image the actions share,
// scaled to fit the item with its proportions kept and its corners rounded.
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "features/share/share_image.h"

namespace vlm::app {

class SharePreview : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vlm::app::ShareImage* source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
 public:
  explicit SharePreview(QQuickItem* parent = nullptr);
  ShareImage* source() const { return source_; }
  void setSource(ShareImage* source);
  double radius() const { return radius_; }
  void setRadius(double r);
  // Where the card lands inside the item.
  QRectF cardRect() const;
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void sourceChanged();
  void radiusChanged();

 private:
  QPointer<ShareImage> source_;
  double radius_ = 20;
  QImage scaled_;
  qint64 scaledKey_ = 0;
};

}  // namespace vlm::app
