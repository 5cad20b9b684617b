/*
 * Scales 96-DPI lengths to a given DPI, truncating for the window's first rectangle and rounding
 * for its minimum size.
 */
#include "common/dpi_geometry.h"

#include <cstdint>
#include <cstdlib>

namespace vlm::host {

// 10 at 120 DPI is 12.5 and becomes 12 here, while scaleRounded gives 13.
int scaleTruncated(int value, int dpi) {
  const double scale = static_cast<double>(dpi) / kBaseDpi;
  return static_cast<int>(value * scale);
}

int mulDivRound(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(value) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t a = std::llabs(product);
  const int64_t d = std::llabs(static_cast<int64_t>(denominator));
  // Adding half the divisor to the magnitudes rounds halves away from zero: -5 x 1 / 2 gives (5 +
  // 1) / 2 = 3, then -3.
  const int64_t q = (a + d / 2) / d;
  const int64_t result = negative ? -q : q;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

Rect initialWindowRect(int dpi) {
  return Rect{scaleTruncated(kWindowOriginX, dpi), scaleTruncated(kWindowOriginY, dpi),
              scaleTruncated(kWindowWidth, dpi), scaleTruncated(kWindowHeight, dpi)};
}

Size minimumTrackingSize(int dpi) {
  return Size{scaleRounded(kMinWindowWidth, dpi), scaleRounded(kMinWindowHeight, dpi)};
}

}  // namespace vlm::host
