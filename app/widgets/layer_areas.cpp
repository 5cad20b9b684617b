#include "widgets/layer_areas.h"

#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>
#include <QRegion>
#include <utility>

namespace vlm::app {

namespace {

// The layer's texture is brought up to date before each frame is drawn, as any user of a
// layer does: the layer renders again only when its items changed.
class AreasNode : public QSGGeometryNode {
 public:
  AreasNode() : geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedShortType) {
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    setGeometry(&geometry_);
    material_.setFiltering(QSGTexture::Nearest);
    setMaterial(&material_);
    setFlag(UsePreprocess);
  }
  void preprocess() override {
    if (auto* dynamic = qobject_cast<QSGDynamicTexture*>(material_.texture())) dynamic->updateTexture();
  }
  QSGGeometry geometry_;
  QSGTextureMaterial material_;
  QPointer<QSGTextureProvider> provider;
};

}  // namespace

LayerAreas::LayerAreas(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void LayerAreas::setSource(QObject* source) {
  auto* item = qobject_cast<QQuickItem*>(source);
  if (item == source_) return;
  source_ = item;
  update();
  Q_EMIT sourceChanged();
}

void LayerAreas::setAreas(const QList<QRectF>& areas) {
  if (areas == areas_) return;
  areas_ = areas;
  areasChanged_ = true;
  update();
  Q_EMIT areasChanged();
}

QSGNode* LayerAreas::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<AreasNode*>(old);
  QSGTextureProvider* provider = source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
  QSGTexture* texture = provider ? provider->texture() : nullptr;
  if (!texture || areas_.isEmpty() || width() <= 0 || height() <= 0) {
    delete node;
    areasChanged_ = true;
    return nullptr;
  }
  if (!node) node = new AreasNode;
  if (node->provider != provider) {
    // A new picture of the layer (after its items changed) is drawn in the next frame.
    node->provider = provider;
    connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  }
  if (node->material_.texture() != texture) {
    node->material_.setTexture(texture);
    node->markDirty(QSGNode::DirtyMaterial);
  }
  if (areasChanged_) {
    areasChanged_ = false;
    // Whole pixels, inside the item, each drawn once: where two areas meet or overlap, a
    // second draw would blend the picture over itself.
    const QRectF bounds = boundingRect();
    QRegion region;
    for (const QRectF& area : std::as_const(areas_)) region += area.intersected(bounds).toAlignedRect();
    QSGGeometry& g = node->geometry_;
    g.allocate(4 * region.rectCount(), 6 * region.rectCount());
    QSGGeometry::TexturedPoint2D* v = g.vertexDataAsTexturedPoint2D();
    quint16* index = g.indexDataAsUShort();
    const QRectF sub = texture->normalizedTextureSubRect();
    auto u = [&](double x) { return float(sub.left() + sub.width() * x / bounds.width()); };
    auto t = [&](double y) { return float(sub.top() + sub.height() * y / bounds.height()); };
    quint16 first = 0;
    for (const QRect& r : region) {
      const QRectF a(r);
      v[0].set(float(a.left()), float(a.top()), u(a.left()), t(a.top()));
      v[1].set(float(a.right()), float(a.top()), u(a.right()), t(a.top()));
      v[2].set(float(a.right()), float(a.bottom()), u(a.right()), t(a.bottom()));
      v[3].set(float(a.left()), float(a.bottom()), u(a.left()), t(a.bottom()));
      for (int k : {0, 1, 2, 0, 2, 3}) *index++ = quint16(first + k);
      first = quint16(first + 4);
      v += 4;
    }
    node->markDirty(QSGNode::DirtyGeometry);
  }
  return node;
}

}  // namespace vlm::app
