/*
 * Turns window and content sizes into layout choices by stateless comparisons; the QML method
 * repackages the free function's margins as a map.
 */
#include "core/layout_rules.h"

#include <algorithm>

namespace vlm::app {
namespace {
// Narrower content squeezes two columns' cards and charts too much at normal text.
constexpr double kTwoColumnMinWidth = 560.0;
}  // namespace

bool isWideLayout(QSizeF w) { return w.width() >= 900 && w.height() >= 540; }

// A 1000 by 500 window is too low to be wide, so it gets the rail.
bool usesNavRail(QSizeF w) { return !isWideLayout(w) && w.width() >= 600; }

bool isRoomyLayout(QSizeF w) { return w.width() >= 600; }

QMarginsF pagePadding(QSizeF w) {
  // Tested before roomy, because every wide window also passes the roomy test.
  if (isWideLayout(w)) return {32, 20, 32, 32};
  if (isRoomyLayout(w)) return {24, 16, 24, 24};
  return {20, 12, 20, 24};
}

bool fitsTwoColumns(double availableWidth, double textScale) {
  // A NaN scale counts as normal text.
  const double s = textScale == textScale ? std::clamp(textScale, 1.0, 3.0) : 1.0;
  // At scale 1.5 this needs 840; a scale of 0.8 is raised to 1 and still needs 560.
  return availableWidth >= kTwoColumnMinWidth * s;
}

double usageLeftColumnWidth(double availableWidth) { return std::clamp(availableWidth * 0.32, 340.0, 400.0); }

QVariantMap LayoutRules::pagePadding(double width, double height) const {
  // Qualified because the member of the same name hides the free function here.
  const QMarginsF m = vlm::app::pagePadding({width, height});
  return {{QStringLiteral("left"), m.left()},
          {QStringLiteral("top"), m.top()},
          {QStringLiteral("right"), m.right()},
          {QStringLiteral("bottom"), m.bottom()}};
}

}  // namespace vlm::app
