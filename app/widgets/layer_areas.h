#pragma once
// A layer's picture drawn only where something is: given as a layer's effect, it draws the
// layer's texture in the listed areas and leaves the rest of the item undrawn. A layer of a few
// cards over a plain page then costs the renderer the cards' pixels in every frame, not the
// page's: a software GL samples every textured pixel it covers, transparent or not.
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariantList>

class QSGGeometryNode;
class QSGTexture;

namespace vlm::app {

class LayerAreas : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The layer, set by the item whose effect this is (its sampler name is "source").
  Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
  // Where the picture is drawn, in this item's coordinates (rounded out to whole pixels).
  Q_PROPERTY(QList<QRectF> areas READ areas WRITE setAreas NOTIFY areasChanged)
  // Parts of the areas where the picture is known to be one opaque colour: {rect, color} each
  // (rounded in to whole pixels). They are filled flat instead, which costs less than sampling.
  Q_PROPERTY(QVariantList solids READ solids WRITE setSolids NOTIFY solidsChanged)
 public:
  explicit LayerAreas(QQuickItem* parent = nullptr);

  QObject* source() const { return source_; }
  void setSource(QObject* source);
  QList<QRectF> areas() const { return areas_; }
  void setAreas(const QList<QRectF>& areas);
  QVariantList solids() const { return solids_; }
  void setSolids(const QVariantList& solids);

 Q_SIGNALS:
  void sourceChanged();
  void areasChanged();
  void solidsChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  void setShape(QSGGeometryNode* node, const QSGTexture* texture) const;
  QPointer<QQuickItem> source_;
  QList<QRectF> areas_;
  QVariantList solids_;
  bool shapeChanged_ = true;
};

}  // namespace vlm::app
