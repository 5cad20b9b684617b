// The texture the engine's window packs small pictures into, drawn with GL (Xvfb, Mesa): its
// size is set by the engine, not derived from the window's (2048 x 1024 for 1120 x 760, 8 MB
// held from the first icon on).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <atomic>

#include "view/view_controller.h"

using namespace vlm;

namespace {

// A 16 x 16 picture as a texture that may share the window's atlas; notes the atlas's size,
// seen from the picture's place in it, on the render thread.
class SmallPicture : public QQuickItem {
 public:
  std::atomic<bool> seen{false}, inAtlas{false};
  std::atomic<int> atlasWidth{0}, atlasHeight{0};

  SmallPicture() { setFlag(ItemHasContents); }

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
    if (old) return old;
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QSGTexture* texture = window()->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas);
    const QRectF within = texture->normalizedTextureSubRect();
    inAtlas = texture->isAtlasTexture();
    atlasWidth = qRound(texture->textureSize().width() / within.width());
    atlasHeight = qRound(texture->textureSize().height() / within.height());
    seen = true;
    auto* node = new QSGSimpleTextureNode();
    node->setTexture(texture);
    node->setOwnsTexture(true);
    node->setRect(0, 0, 16, 16);
    return node;
  }
};

}  // namespace

TEST(ViewAtlas, SmallPicturesShareATextureOfTheEnginesSizeNotTheWindows) {
  ViewOptions options;
  options.dataDirectory = VIEW_TEST_APP_DIR;
  std::string error;
  auto view = ViewController::create(options, &error);
  ASSERT_TRUE(view) << error;
  auto* window = static_cast<QQuickWindow*>(view->nativeWindow());
  ASSERT_EQ(window->size(), QSize(1120, 760));
  SmallPicture picture;
  picture.setSize(QSizeF(16, 16));
  picture.setParentItem(window->contentItem());
  window->show();
  QElapsedTimer clock;
  clock.start();
  while (!picture.seen && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(picture.seen) << "no frame drawn";
  ASSERT_TRUE(picture.inAtlas);
  EXPECT_EQ(picture.atlasWidth, kTextureAtlasSide);
  EXPECT_EQ(picture.atlasHeight, kTextureAtlasSide);
  picture.setParentItem(nullptr);
  window->hide();
}
