// The bundled fonts' bytes in memory: the font database and every face opened from it read the
// files where the app library holds them. A process of its own: the fonts load once per process.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QResource>

#include "app_fonts.h"
#include "core/theme.h"

using namespace vlm::app;

namespace {

// Bytes the heap hands out at this moment (small blocks and mapped large ones).
qint64 heapInUse() {
  const struct mallinfo2 m = ::mallinfo2();
  return qint64(m.uordblks) + qint64(m.hblkhd);
}

struct BundledFont {
  QString path;
  qint64 bytes;
};

std::vector<BundledFont> bundledFonts() {
  std::vector<BundledFont> out;
  QDirIterator files(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    out.push_back({path, QResource(path).uncompressedSize()});
  }
  return out;
}

}  // namespace

// Files read into copies (one when added, another for each face opened) grew the heap by
// 6.5 MB here; read in place, the twenty faces cost about 0.6 MB of tables and caches.
TEST(BundledFontsTest, AddingAndOpeningEveryFaceCopiesNoFontFile) {
  const auto fonts = bundledFonts();
  ASSERT_EQ(fonts.size(), 20u);
  qint64 fileBytes = 0;
  for (const auto& f : fonts) {
    EXPECT_EQ(QResource(f.path).compressionAlgorithm(), QResource::NoCompression)
        << f.path.toStdString() << " is unpacked into a copy of its own";
    fileBytes += f.bytes;
  }

  const qint64 before = heapInUse();
  ASSERT_TRUE(loadBundledFonts());
  int opened = 0;
  for (const QString& family : {QStringLiteral("Manrope"), QStringLiteral("Outfit"), AppTheme::kTabularBodyFamily,
                                AppTheme::kTabularDisplayFamily}) {
    for (const int weight : {400, 500, 600, 700, 800}) {
      QFont font(family);
      font.setPixelSize(20);
      font.setWeight(QFont::Weight(weight));
      // Its metrics open the face the database matched.
      ASSERT_GT(QFontMetricsF(font).height(), 0);
      opened += QFontInfo(font).family() == family;
    }
  }
  EXPECT_EQ(opened, 20) << "a bundled family did not match";
  const qint64 grown = heapInUse() - before;
  // A copy per add and per face alone would be twice the files' size.
  EXPECT_LT(grown, fileBytes) << "heap grew by " << grown << " bytes for " << fileBytes << " bytes of fonts";
}
