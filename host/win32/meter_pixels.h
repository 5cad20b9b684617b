#pragma once
// Pixel work of the tray icon and the taskbar meter on top of the app's straight RGBA (top
// row first). Pure functions, so they are tested without a window.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm::win32 {

using Bytes = std::vector<uint8_t>;

// Straight RGBA -> premultiplied B, G, R, A in the same row order (c x a / 255, rounded
// down). Bytes beyond width x height x 4 are ignored. Empty when the input is too short.
Bytes RgbaToPremultipliedBgra(const uint8_t* rgba, size_t size, int width, int height);

// Straight RGBA -> straight B, G, R, A, same row order (icons, top-down reads).
Bytes RgbaToBgra(const uint8_t* rgba, size_t size, int width, int height);

// Paints the taskbar meter's hover highlight beneath premultiplied BGRA pixels: a band from
// row `inset` to height - inset with rounded corners of `radius`, fill colour `c`, alpha `f`.
void PaintHoverHighlight(Bytes& bgra, int width, int height, int inset, int radius, int c, int f);

}  // namespace vlm::win32
