#include "features/share/share_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <algorithm>

namespace vlm::app {

SharePreview::SharePreview(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SharePreview::setSource(ShareImage* source) {
  if (source == source_) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) connect(source_, &ShareImage::cardChanged, this, [this] { update(); });
  update();
  Q_EMIT sourceChanged();
}

void SharePreview::setRadius(double r) {
  if (r == radius_) return;
  radius_ = r;
  update();
  Q_EMIT radiusChanged();
}

QRectF SharePreview::cardRect() const {
  const double s = std::min(width() / card::kWidth, height() / card::kHeight);
  const QSizeF size(card::kWidth * s, card::kHeight * s);
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void SharePreview::paint(QPainter* p) {
  if (!source_ || !source_->hasCard()) return;
  const QRectF r = cardRect();
  if (r.isEmpty()) return;
  // Scaled once per size with area averaging: a 3x image drawn straight down at a third
  // would shimmer.
  const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const QSize device = (r.size() * dpr).toSize();
  if (scaled_.size() != device || scaledKey_ != source_->image().cacheKey()) {
    scaled_ = source_->image().scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The brush below maps its pixels itself; a kept ratio of 3 would shrink the texture.
    scaled_.setDevicePixelRatio(1.0);
    scaledKey_ = source_->image().cacheKey();
  }
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  // A path filled with the picture: its rounded edge is anti-aliased, which a clip is not.
  QBrush brush(scaled_);
  QTransform t;
  t.translate(r.x(), r.y());
  t.scale(r.width() / scaled_.width(), r.height() / scaled_.height());
  brush.setTransform(t);
  QPainterPath shape;
  // The corner radius shrinks with the card so a tiny preview keeps its shape.
  const double radius = std::min(radius_, std::min(r.width(), r.height()) / 2);
  shape.addRoundedRect(r, radius, radius);
  p->setPen(Qt::NoPen);
  p->setBrush(brush);
  p->drawPath(shape);
}

}  // namespace vlm::app
