#include "widgets/layer_areas.h"

#include <QRegion>
#include <QSGDynamicTexture>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

// Whole pixels inside `r`.
QRect inner(const QRectF& r) {
  const QPoint from(int(std::ceil(r.left())), int(std::ceil(r.top())));
  const QPoint to(int(std::floor(r.right())), int(std::floor(r.bottom())));
  return to.x() > from.x() && to.y() > from.y() ? QRect(from, to - QPoint(1, 1)) : QRect();
}

// Two triangles per rectangle of `region`; `corner` writes a vertex at a corner of the item.
template <typename Vertex, typename Corner>
void quads(QSGGeometry& g, const QRegion& region, Corner corner) {
  g.allocate(4 * region.rectCount(), 6 * region.rectCount());
  Vertex* v = static_cast<Vertex*>(g.vertexData());
  quint16* index = g.indexDataAsUShort();
  quint16 first = 0;
  for (const QRect& r : region) {
    const QRectF a(r);
    corner(v[0], a.left(), a.top());
    corner(v[1], a.right(), a.top());
    corner(v[2], a.right(), a.bottom());
    corner(v[3], a.left(), a.bottom());
    for (int k : {0, 1, 2, 0, 2, 3}) *index++ = quint16(first + k);
    first = quint16(first + 4);
    v += 4;
  }
}

QSGGeometryNode* flatNode(const QColor& colour, const QRegion& region) {
  auto* node = new QSGGeometryNode;
  auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0, 0, QSGGeometry::UnsignedShortType);
  g->setDrawingMode(QSGGeometry::DrawTriangles);
  quads<QSGGeometry::Point2D>(*g, region,
                              [](QSGGeometry::Point2D& v, double x, double y) { v.set(float(x), float(y)); });
  node->setGeometry(g);
  node->setFlag(QSGNode::OwnsGeometry);
  auto* material = new QSGFlatColorMaterial;
  material->setColor(colour);
  node->setMaterial(material);
  node->setFlag(QSGNode::OwnsMaterial);
  return node;
}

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
  shapeChanged_ = true;
  update();
  Q_EMIT areasChanged();
}

void LayerAreas::setSolids(const QVariantList& solids) {
  if (solids == solids_) return;
  solids_ = solids;
  shapeChanged_ = true;
  update();
  Q_EMIT solidsChanged();
}

void LayerAreas::setShape(QSGGeometryNode* target, const QSGTexture* texture) const {
  auto* node = static_cast<AreasNode*>(target);
  const QRectF bounds = boundingRect();
  // Whole pixels, inside the item, each drawn once: where two areas meet or overlap, a
  // second draw would blend the picture over itself.
  QRegion region;
  for (const QRectF& area : std::as_const(areas_)) region += area.intersected(bounds).toAlignedRect();
  // The solids (inside the areas) by colour, each filled flat and left out of the sampled areas.
  std::vector<std::pair<QColor, QRegion>> solids;
  QRegion solid;
  for (const QVariant& v : solids_) {
    const QVariantMap m = v.toMap();
    const QColor colour = m.value(QStringLiteral("color")).value<QColor>();
    const QRegion r = region.intersected(inner(m.value(QStringLiteral("rect")).toRectF()));
    if (!colour.isValid() || colour.alpha() < 255 || r.isEmpty()) continue;
    auto it = std::find_if(solids.begin(), solids.end(), [&](const auto& s) { return s.first == colour; });
    if (it == solids.end()) it = solids.insert(solids.end(), {colour, QRegion()});
    it->second += r;
    solid += r;
  }
  while (QSGNode* child = node->firstChild()) delete child;
  for (const auto& [colour, part] : solids) node->appendChildNode(flatNode(colour, part));
  region -= solid;
  const QRectF sub = texture->normalizedTextureSubRect();
  quads<QSGGeometry::TexturedPoint2D>(node->geometry_, region,
                                      [&](QSGGeometry::TexturedPoint2D& v, double x, double y) {
                                        v.set(float(x), float(y), float(sub.left() + sub.width() * x / bounds.width()),
                                              float(sub.top() + sub.height() * y / bounds.height()));
                                      });
  node->markDirty(QSGNode::DirtyGeometry);
}

QSGNode* LayerAreas::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<AreasNode*>(old);
  QSGTextureProvider* provider = source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
  QSGTexture* texture = provider ? provider->texture() : nullptr;
  if (!texture || areas_.isEmpty() || width() <= 0 || height() <= 0) {
    delete node;
    shapeChanged_ = true;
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
    shapeChanged_ = true;  // its coordinates are in the texture's own rectangle
  }
  if (shapeChanged_) {
    shapeChanged_ = false;
    setShape(node, texture);
  }
  return node;
}

}  // namespace vlm::app
