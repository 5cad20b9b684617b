#pragma once
// DPI arithmetic both hosts share. Values are given in 96-DPI units (logical pixels).
#include <cstdint>

#include "common/host_args.h"

namespace vlm::host {

inline constexpr int kBaseDpi = 96;
inline constexpr int kWindowOriginX = 10;
inline constexpr int kWindowOriginY = 10;

// value x dpi / 96 in floating point, truncated toward zero: how the window's origin and
// size are scaled when it is created.
int scaleTruncated(int value, int dpi);

// value x numerator / denominator rounded half away from zero, with a 64-bit intermediate
// (the Windows MulDiv rule); -1 when the denominator is 0 or the result does not fit.
int mulDivRound(int value, int numerator, int denominator);

// The rounded scaling used for margins and minimum sizes: mulDivRound(value, dpi, 96).
inline int scaleRounded(int value, int dpi) { return mulDivRound(value, dpi, kBaseDpi); }

// The main window's created rectangle (origin and size) on a monitor of the given DPI.
Rect initialWindowRect(int dpi);

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The smallest size the user may drag the main window to at the given DPI.
Size minimumTrackingSize(int dpi);

}  // namespace vlm::host
