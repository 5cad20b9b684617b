#pragma once
// Pixel forms that cross between the app and the system. The app always sends straight
// (not premultiplied) RGBA, top row first. Qt-free.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/encodable_value.h"

namespace vlm::host {

// width x height x 4 bytes, or nullopt when a side is not positive or the count does not fit.
std::optional<size_t> RgbaByteCount(int64_t width, int64_t height);
// True when both sides are positive and `rgba` holds at least width x height x 4 bytes
// (bytes beyond that are ignored).
bool HasRgbaPixels(const ByteList& rgba, int64_t width, int64_t height);
bool HasRgbaPixels(size_t byteCount, int64_t width, int64_t height);

// Straight to premultiplied alpha, channel = round(channel x alpha / 255). Works on RGBA and
// BGRA alike (the alpha is the fourth byte); `size` is rounded down to whole pixels.
void Premultiply(uint8_t* pixels, size_t size);
// Premultiplied back to straight alpha, channel = round(channel x 255 / alpha), capped at
// 255; a pixel with alpha 0 becomes 0, 0, 0, 0.
void Unpremultiply(uint8_t* pixels, size_t size);
// Swaps the first and third byte of every pixel: RGBA <-> BGRA.
void SwapRedBlue(uint8_t* pixels, size_t size);

// A device-independent bitmap: the 40-byte information header (width, positive height so the
// rows are stored bottom-up, 1 plane, 32 bits, no compression, image size) followed by the
// rows, last input row first, each pixel stored B, G, R, A with straight alpha.
// nullopt when the pixels are not a whole width x height image.
std::optional<ByteList> MakeDib(const ByteList& rgba, int32_t width, int32_t height);
inline constexpr size_t kDibHeaderSize = 40;

// The same bitmap as a .bmp file: the 14-byte file header in front of MakeDib's bytes.
std::optional<ByteList> MakeBmpFile(const ByteList& rgba, int32_t width, int32_t height);
inline constexpr size_t kBmpFileHeaderSize = 14;

}  // namespace vlm::host
