#include "features/share/png_writer.h"

#include <QRgb>
#include <QtEndian>
#include <array>

namespace vlm::app {

namespace {

constexpr std::array<quint32, 256> makeCrcTable() {
  std::array<quint32, 256> table{};
  for (quint32 n = 0; n < 256; ++n) {
    quint32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

quint32 crc32(const char* data, qsizetype size) {
  quint32 c = 0xFFFFFFFFu;
  for (qsizetype i = 0; i < size; ++i) c = kCrcTable[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  char word[4];
  qToBigEndian(quint32(data.size()), word);
  out.append(word, 4);
  const qsizetype typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  qToBigEndian(crc32(out.constData() + typeAt, data.size() + 4), word);
  out.append(word, 4);
}

// Rows go in unfiltered (filter type 0): on a card's flat colours, bars and text, deflate finds
// the repeats by itself. Measured on both cards against Qt's writer (which tries every filter
// on every row): a file about 10 % smaller in about half the time. zlib's default level.
constexpr uchar kNoFilter = 0;
constexpr int kDeflateLevel = 6;

bool opaqueEverywhere(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 0xFF) return false;
  }
  return true;
}

}  // namespace

QByteArray writePng(const QImage& image) {
  if (image.isNull()) return {};
  // 32-bit straight or opaque pixels are read as they are (a card is premultiplied but opaque:
  // its pixels are straight already); anything else is converted by Qt first, whose rounding
  // of premultiplied colours every reader of the file expects.
  const QImage::Format f = image.format();
  const bool readable = f == QImage::Format_ARGB32 || f == QImage::Format_RGB32 ||
                        (f == QImage::Format_ARGB32_Premultiplied && opaqueEverywhere(image));
  const QImage src = readable ? image : image.convertToFormat(QImage::Format_ARGB32);
  const bool opaque = src.format() != QImage::Format_ARGB32;
  const int width = src.width(), height = src.height();
  const qsizetype row = qsizetype(width) * 4;

  // Each row behind the byte that names its filter, in straight RGBA.
  QByteArray filtered(height * (row + 1), Qt::Uninitialized);
  for (int y = 0; y < height; ++y) {
    auto* to = reinterpret_cast<uchar*>(filtered.data()) + (row + 1) * y;
    *to++ = kNoFilter;
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < width; ++x, to += 4) {
      const QRgb p = in[x];
      to[0] = uchar(qRed(p));
      to[1] = uchar(qGreen(p));
      to[2] = uchar(qBlue(p));
      to[3] = opaque ? 0xFF : uchar(qAlpha(p));
    }
  }

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian(quint32(width), header.data());
  qToBigEndian(quint32(height), header.data() + 4);
  header[8] = 8;  // bits per sample
  header[9] = 6;  // colour type: RGBA; compression, filter method and interlace stay 0
  appendChunk(png, "IHDR", header);
  // qCompress gives a zlib stream behind four bytes of its own (the length before compression);
  // the stream itself is what a PNG's image data holds.
  const QByteArray packed = qCompress(filtered, kDeflateLevel);
  if (packed.size() <= 4) return {};
  appendChunk(png, "IDAT", packed.mid(4));
  appendChunk(png, "IEND", {});
  return png;
}

}  // namespace vlm::app
