#pragma once
// The settings page's fixed choices and layout arithmetic: the nine accent presets, whether
// an accent is one of them, and how the ten accent swatches wrap into even rows. QML reaches
// them through the singleton "SettingsRules". UI thread only.
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>

#include "core/brand.h"

namespace vlm::app {

struct AccentPreset {
  const char* name;  // the swatch's tooltip
  QRgb argb;
};

// In display order; the swatch keys are "swatch-0" .. "swatch-8".
inline constexpr std::array<AccentPreset, 9> kAccentPresets{{
    {"Orange", kDefaultAccent},
    {"Coral", 0xFFFF3D57u},
    {"Pink", 0xFFE91E63u},
    {"Purple", 0xFF8E44FFu},
    {"Indigo", 0xFF3D5AFEu},
    {"Sky blue", 0xFF00A6FFu},
    {"Teal", 0xFF00BFA5u},
    {"Green", 0xFF2EBD59u},
    {"Amber", 0xFFFFB300u},
}};

inline constexpr double kSwatchSize = 48;
inline constexpr double kSwatchGap = 12;    // the gap when there is room, and between rows
inline constexpr double kSwatchMinGap = 6;  // the narrowest gap before a row wraps

// The preset with exactly this ARGB value, or -1 (a custom accent).
int presetIndexOf(QRgb argb);
// The gap between swatches in a row for n swatches in width w.
double swatchSpacing(int n, double width);
// The width given to the wrap so that its rows come out even.
double swatchBlockWidth(int n, double width, double spacing);

class SettingsRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // [{name, color}] in display order.
  Q_PROPERTY(QVariantList presets READ presets CONSTANT)
 public:
  using QObject::QObject;
  QVariantList presets() const;
  Q_INVOKABLE int presetIndex(const QColor& color) const { return presetIndexOf(color.rgba()); }
  // The text colour the app puts on a fill of this colour (the selected swatch's check mark).
  Q_INVOKABLE QColor onFillFor(const QColor& color) const;
  // What tools/screenshot asks the page to open at start: "accent", "logs", "licences" or "".
  Q_INVOKABLE QString devOpen() const;
  Q_INVOKABLE double swatchSpacing(int n, double width) const { return vlm::app::swatchSpacing(n, width); }
  Q_INVOKABLE double swatchBlockWidth(int n, double width, double spacing) const {
    return vlm::app::swatchBlockWidth(n, width, spacing);
  }
};

}  // namespace vlm::app
