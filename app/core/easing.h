#pragma once
// Easing curves of the app's own animations (the paced ones; QML's have Easing).

namespace vlm::app {

// The standard cubic-Bézier curves from (0, 0) to (1, 1) through (x1, y1) and (x2, y2).
double cubicBezierEase(double x1, double y1, double x2, double y2, double t);
// ease-out (0, 0, 0.58, 1), ease-in (0.42, 0, 1, 1), ease-out-back (0.175, 0.885, 0.32, 1.275).
inline double easeOut(double t) { return cubicBezierEase(0.0, 0.0, 0.58, 1.0, t); }
inline double easeIn(double t) { return cubicBezierEase(0.42, 0.0, 1.0, 1.0, t); }
inline double easeOutBack(double t) { return cubicBezierEase(0.175, 0.885, 0.32, 1.275, t); }

inline double easeOutCubic(double t) {
  const double u = 1.0 - t;
  return 1.0 - u * u * u;
}

}  // namespace vlm::app
