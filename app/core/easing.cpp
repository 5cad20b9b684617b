#include "core/easing.h"

namespace vlm::app {

double cubicBezierEase(double x1, double y1, double x2, double y2, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto at = [](double a, double b, double u) {
    const double v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
  };
  // x(u) rises monotonically for control x values in 0..1: bisect for x(u) = t.
  double lo = 0, hi = 1, u = t;
  for (int i = 0; i < 40; ++i) {
    u = (lo + hi) / 2;
    if (at(x1, x2, u) < t)
      lo = u;
    else
      hi = u;
  }
  return at(y1, y2, (lo + hi) / 2);
}

}  // namespace vlm::app
