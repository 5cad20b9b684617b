/*
 * Checks the size of RGBA buffers, converts alpha and channel order in place, and builds bitmaps.
 * MakeBmpFile wraps MakeDib, which first asks HasRgbaPixels and through it RgbaByteCount, so the
 * size limit is decided in one place and the later arithmetic cannot overflow. The in-place loops
 * step by whole pixels and leave up to three trailing bytes untouched.
 */
#include "common/pixels.h"

#include <algorithm>
#include <limits>

namespace vlm::host {
namespace {

// Shifting the value out byte by byte gives little-endian output on any processor. The caller must
// have sized the buffer already.
void putLe16(ByteList& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putLe32(ByteList& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bitmaps larger than this are refused: the 32-bit size fields could not describe them.
constexpr uint64_t kMaxImageBytes = std::numeric_limits<int32_t>::max() - 1024;

}  // namespace

std::optional<size_t> RgbaByteCount(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  // Divides instead of multiplying, since the product of two large sides could wrap and pass. With
  // a width of 30000 the limit allows a height of 536870655 / 30000 = 17895.
  if (w > kMaxImageBytes / 4 || h > kMaxImageBytes / 4 / w) return std::nullopt;
  return static_cast<size_t>(w * h * 4);
}

bool HasRgbaPixels(size_t byteCount, int64_t width, int64_t height) {
  const auto need = RgbaByteCount(width, height);
  return need && byteCount >= *need;
}

bool HasRgbaPixels(const ByteList& rgba, int64_t width, int64_t height) {
  return HasRgbaPixels(rgba.size(), width, height);
}

void Premultiply(uint8_t* p, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const unsigned a = p[i + 3];
    if (a == 255) continue;
    // Adding 127, about half of 255, rounds to nearest: 3 at alpha 128 gives (384 + 127) / 255 =
    // 2, where plain division gives 1.
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<uint8_t>((p[i + c] * a + 127) / 255);
  }
}

void Unpremultiply(uint8_t* p, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const unsigned a = p[i + 3];
    if (a == 255) continue;
    // Handled apart because the formula below divides by alpha.
    if (a == 0) {
      p[i] = p[i + 1] = p[i + 2] = 0;
      continue;
    }
    // The cap matters when a channel exceeds its alpha: 200 at alpha 100 gives 510, which would
    // wrap in a byte. The round trip loses precision: 3 at alpha 128 was stored as 2 and comes
    // back as (510 + 64) / 128 = 4.
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<uint8_t>(std::min(255u, (p[i + c] * 255u + a / 2) / a));
  }
}

void SwapRedBlue(uint8_t* p, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) std::swap(p[i], p[i + 2]);
}

std::optional<ByteList> MakeDib(const ByteList& rgba, int32_t width, int32_t height) {
  if (!HasRgbaPixels(rgba, width, height)) return std::nullopt;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const size_t imageBytes = rowBytes * static_cast<size_t>(height);
  ByteList out(kDibHeaderSize + imageBytes, 0);
  putLe32(out, 0, kDibHeaderSize);
  putLe32(out, 4, static_cast<uint32_t>(width));
  putLe32(out, 8, static_cast<uint32_t>(height));  // positive: bottom-up rows
  putLe16(out, 12, 1);                             // planes
  putLe16(out, 14, 32);                            // bits per pixel
  putLe32(out, 16, 0);                             // no compression
  putLe32(out, 20, static_cast<uint32_t>(imageBytes));
  uint8_t* dst = out.data() + kDibHeaderSize;
  for (int32_t y = 0; y < height; ++y) {
    // Output row 0 takes the last input row; with a height of 3, y = 0 reads row 2. Rows need no
    // padding, as four bytes a pixel already end on a 4-byte boundary.
    const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * rowBytes;
    uint8_t* row = dst + static_cast<size_t>(y) * rowBytes;
    for (size_t x = 0; x < rowBytes; x += 4) {
      row[x] = src[x + 2];
      row[x + 1] = src[x + 1];
      row[x + 2] = src[x];
      row[x + 3] = src[x + 3];
    }
  }
  return out;
}

std::optional<ByteList> MakeBmpFile(const ByteList& rgba, int32_t width, int32_t height) {
  auto dib = MakeDib(rgba, width, height);
  if (!dib) return std::nullopt;
  ByteList out(kBmpFileHeaderSize + dib->size(), 0);
  out[0] = 'B';
  out[1] = 'M';
  // Fits in 32 bits: the pixel limit lies 1024 below the largest int32 and the two headers add
  // only 54 bytes.
  putLe32(out, 2, static_cast<uint32_t>(out.size()));
  putLe32(out, 10, static_cast<uint32_t>(kBmpFileHeaderSize + kDibHeaderSize));  // pixel offset
  std::copy(dib->begin(), dib->end(), out.begin() + kBmpFileHeaderSize);
  return out;
}

}  // namespace vlm::host
