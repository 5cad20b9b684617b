#include "features/settings/settings_rules.h"

#include <algorithm>
#include <cmath>

#include "core/brand.h"

namespace vlm::app {

int presetIndexOf(QRgb argb) {
  for (size_t i = 0; i < kAccentPresets.size(); ++i) {
    if (kAccentPresets[i].argb == argb) return int(i);
  }
  return -1;
}

namespace {
// How many swatches fit in a row at `gap`, within 1..n, and the count per row that makes the
// rows even.
int evenRowCount(int n, double width, double gap) {
  const int k = std::clamp(int(std::floor((width + gap) / (gap + kSwatchSize))), 1, n);
  const int rows = (n + k - 1) / k;
  return (n + rows - 1) / rows;
}
bool fitsOneRow(int n, double width, double gap) { return n * kSwatchSize + (n - 1) * gap <= width; }
}  // namespace

double swatchSpacing(int n, double width) {
  if (!std::isfinite(width) || n <= 0 || fitsOneRow(n, width, kSwatchGap)) return kSwatchGap;
  const int d = evenRowCount(n, width, kSwatchMinGap);
  if (d <= 1) return kSwatchGap;
  // The 0.01 keeps rounding from pushing the last swatch of a full row onto the next one.
  return std::clamp((width - d * kSwatchSize) / (d - 1) - 0.01, kSwatchMinGap, kSwatchGap);
}

double swatchBlockWidth(int n, double width, double spacing) {
  if (!std::isfinite(width) || n <= 0 || fitsOneRow(n, width, spacing)) return width;
  const int d = evenRowCount(n, width, spacing);
  return d * kSwatchSize + (d - 1) * spacing + 0.02;
}

QColor SettingsRules::onFillFor(const QColor& color) const { return fillFor(color).second; }

QString SettingsRules::devOpen() const { return qEnvironmentVariable("VELMORA_DEV_SETTINGS_OPEN"); }

QVariantList SettingsRules::presets() const {
  QVariantList out;
  for (const AccentPreset& p : kAccentPresets) {
    out.push_back(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(p.name)},
                              {QStringLiteral("color"), QColor::fromRgba(p.argb)}});
  }
  return out;
}

}  // namespace vlm::app
