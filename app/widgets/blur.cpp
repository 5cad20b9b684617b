/*
 * Blurs an image in place with three rounds of box averaging. boxSizes picks the widths, then each
 * round runs boxLine over the rows into a scratch buffer and over the columns back into the image,
 * so the result is in the image after every round. A running sum keeps the cost per pixel
 * independent of the blur radius.
 */
#include "widgets/blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlm::app {
namespace {

// Box sizes for n passes that together approximate a Gaussian of sigma (W. Jarosz).
std::vector<int> boxSizes(double sigma, int n) {
  // Widths stay odd so that each box has a centre pixel. For sigma 2 and n 3 the ideal width is
  // 4.12, so wl is 3 and wu is 5; mIdeal is 1.5, m is 2, and the sizes are 3, 3, 5.
  const double wIdeal = std::sqrt((12 * sigma * sigma / n) + 1);
  int wl = static_cast<int>(std::floor(wIdeal));
  if (wl % 2 == 0) wl--;
  const int wu = wl + 2;
  const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
  const int m = static_cast<int>(std::round(mIdeal));
  std::vector<int> sizes;
  for (int i = 0; i < n; ++i) sizes.push_back(i < m ? wl : wu);
  return sizes;
}

// One box pass along a line of `count` pixels spaced `stride` apart, all four channels.
void boxLine(const uint32_t* src, int srcStride, uint32_t* dst, int dstStride, int count, int r) {
  if (r <= 0) {
    // A box of one pixel must still copy, because the next pass reads from the destination buffer.
    for (int i = 0; i < count; ++i) dst[i * dstStride] = src[i * srcStride];
    return;
  }
  const int w = 2 * r + 1;
  int acc[4] = {0, 0, 0, 0};
  // Reads past either end repeat the edge pixel, so each window holds exactly w values.
  auto px = [&](int i) { return src[std::clamp(i, 0, count - 1) * srcStride]; };
  auto add = [&](uint32_t p, int sign) {
    acc[0] += sign * int(p & 0xff);
    acc[1] += sign * int((p >> 8) & 0xff);
    acc[2] += sign * int((p >> 16) & 0xff);
    acc[3] += sign * int((p >> 24) & 0xff);
  };
  for (int i = -r; i <= r; ++i) add(px(i), 1);
  for (int i = 0; i < count; ++i) {
    // Each sum is at most 255 * w, so a channel stays within its byte. All four channels share one
    // window and round down alike, so no colour exceeds its alpha and the pixels stay validly
    // premultiplied.
    dst[i * dstStride] = uint32_t(acc[0] / w) | (uint32_t(acc[1] / w) << 8) | (uint32_t(acc[2] / w) << 16) |
                         (uint32_t(acc[3] / w) << 24);
    add(px(i + r + 1), 1);
    add(px(i - r), -1);
  }
}

}  // namespace

void blurImage(QImage& image, double sigma) {
  if (sigma < 0.3 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  std::vector<uint32_t> tmp(size_t(w) * h);
  auto* bits = reinterpret_cast<uint32_t*>(image.bits());
  // Image rows may be wider than w pixels, while tmp is packed tightly; the two buffers therefore
  // need separate strides.
  const int stride = image.bytesPerLine() / 4;
  for (int box : boxSizes(sigma, 3)) {
    const int r = (box - 1) / 2;
    for (int y = 0; y < h; ++y) boxLine(bits + y * stride, 1, tmp.data() + size_t(y) * w, 1, w, r);
    for (int x = 0; x < w; ++x) boxLine(tmp.data() + x, w, bits + x, stride, h, r);
  }
}

}  // namespace vlm::app
