/*
 * Reorders RGBA pixels into the blue-first layout, with or without premultiplying, and blends a
 * rounded highlight under pixels that are already premultiplied. The converters return new
 * buffers, while the highlight changes its buffer in place.
 */
#include "meter_pixels.h"

#include "common/pixels.h"

#include <algorithm>

namespace vlm::win32 {

Bytes RgbaToPremultipliedBgra(const uint8_t* rgba, size_t size, int width, int height) {
  if (!vlm::host::HasRgbaPixels(size, width, height)) return {};
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  Bytes out(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = rgba + i * 4;
    const unsigned a = p[3];
    // Red 200 at alpha 128 becomes 200 x 128 / 255 = 100.
    out[i * 4 + 0] = static_cast<uint8_t>(p[2] * a / 255);
    out[i * 4 + 1] = static_cast<uint8_t>(p[1] * a / 255);
    out[i * 4 + 2] = static_cast<uint8_t>(p[0] * a / 255);
    out[i * 4 + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

Bytes RgbaToBgra(const uint8_t* rgba, size_t size, int width, int height) {
  if (!vlm::host::HasRgbaPixels(size, width, height)) return {};
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  Bytes out(rgba, rgba + n * 4);
  vlm::host::SwapRedBlue(out.data(), out.size());
  return out;
}

void PaintHoverHighlight(Bytes& bgra, int width, int height, int inset, int radius, int c, int f) {
  if (width <= 0 || height <= 0 || bgra.size() < static_cast<size_t>(width) * height * 4) return;
  for (int y = inset; y < height - inset; ++y) {
    // `dy` counts rows into a corner band, 0 between the bands. With inset 2, radius 4 and height
    // 20, row 2 gives 4, row 5 gives 1, row 14 gives 1 and row 17 gives 4.
    int dy = 0;
    if (y < inset + radius)
      dy = radius - (y - inset);
    else if (y >= height - inset - radius)
      dy = y - (height - inset - radius) + 1;
    for (int x = 0; x < width; ++x) {
      int dx = 0;
      if (x < radius)
        dx = radius - x;
      else if (x >= width - radius)
        dx = x - (width - radius) + 1;
      // Only where both distances are nonzero can this cut a pixel, so straight edges stay whole.
      if (dx * dx + dy * dy > radius * radius) continue;
      uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
      const int a = p[3];
      // The highlight shows through by what the pixel leaves uncovered: alpha 255 adds nothing,
      // alpha 0 adds all of `c`. `c` is not scaled by `f` here.
      const int add = (255 - a) * c / 255;
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255, p[k] + add));
      p[3] = static_cast<uint8_t>(a + (255 - a) * f / 255);
    }
  }
}

}  // namespace vlm::win32
