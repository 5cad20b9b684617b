#include "app_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QResource>

namespace vlm::app {

namespace {
QString assetText(const QString& path) {
  static QHash<QString, QString> cache;  // the asset bundle caches what it loaded
  auto it = cache.find(path);
  if (it != cache.end()) return *it;
  QFile f(QStringLiteral(":/") + path);
  QString text;
  if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
  cache.insert(path, text);
  return text;
}
}  // namespace

void registerFontLicenses(LicenseRegistry& registry) {
  registry.addCollector([] {
    QList<LicenseEntry> out;
    for (const QString& font : {QStringLiteral("Manrope"), QStringLiteral("Outfit")}) {
      out.push_back({{font}, assetText(QStringLiteral("assets/fonts/") + font.toLower() + QStringLiteral("/OFL.txt"))});
    }
    return out;
  });
}

namespace {
// A font added by its resource name is read into a copy when added and into another each time
// a face of it opens; added as data, the database and every face use those bytes. The files are
// stored uncompressed (assets.cmake), so the bytes are the library's own, read in place.
int addBundledFont(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid()) return -1;
  if (resource.compressionAlgorithm() != QResource::NoCompression)
    return QFontDatabase::addApplicationFontFromData(resource.uncompressedData());
  // The library stays loaded for the life of the process, and with it these bytes.
  return QFontDatabase::addApplicationFontFromData(
      QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
}
}  // namespace

bool loadBundledFonts() {
  static int loaded = -1;
  if (loaded >= 0) return loaded > 0;
  int ok = 0;
  for (const char* w : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"}) {
    ok += addBundledFont(QStringLiteral(":/assets/fonts/manrope/Manrope-%1.ttf").arg(QLatin1String(w))) >= 0;
  }
  for (int w : {400, 500, 600, 700, 800}) {
    ok += addBundledFont(QStringLiteral(":/assets/fonts/outfit/Outfit-%1.ttf").arg(w)) >= 0;
  }
  // Copies whose default digits are tabular (see assets.cmake).
  for (const char* w : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"}) {
    ok += addBundledFont(QStringLiteral(":/assets/fonts/manrope/ManropeTabular-%1.ttf").arg(QLatin1String(w))) >= 0;
  }
  for (int w : {400, 500, 600, 700, 800}) {
    ok += addBundledFont(QStringLiteral(":/assets/fonts/outfit/OutfitTabular-%1.ttf").arg(w)) >= 0;
  }
  loaded = ok == 20 ? 1 : 0;
  return loaded > 0;
}

}  // namespace vlm::app
