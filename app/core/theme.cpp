/*
 * Blends the colours on screen towards a target theme built from mode, seed and system darkness. A
 * setter that sees a real change announces it with settingsChanged, then retarget rebuilds the
 * target and starts the animation. Its ticks write the blend to c_ and emit changed, which is how
 * QML follows the transition. finishAnimation puts the target on screen without waiting for the
 * run.
 */
#include "core/theme.h"

#include <QHash>
#include <QQmlEngine>
#include <cmath>

namespace vlm::app {

AppTheme::AppTheme(QObject* parent) : QObject(parent) {
  anim_.setStartValue(0.0);
  anim_.setEndValue(1.0);
  anim_.setDuration(kAnimationMs);
  anim_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    c_ = from_.lerp(to_, v.toDouble());
    Q_EMIT changed();
  });
  connect(&anim_, &QAbstractAnimation::stateChanged, this, [this] { Q_EMIT animatingChanged(); });
  // The first theme is taken over without an animation, so c_ holds real colours before any setter
  // runs.
  rebuild();
  c_ = to_;
}

AppTheme& AppTheme::instance() {
  static AppTheme* theme = new AppTheme(nullptr);  // shared with QML for the whole run
  return *theme;
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*) {
  AppTheme* t = &instance();
  // Without explicit C++ ownership the engine could delete the shared instance while C++ code
  // still uses it.
  QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
  return t;
}

void AppTheme::setThemeMode(ThemeMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Q_EMIT settingsChanged();
  retarget();
}

void AppTheme::setSeed(const QColor& seed) {
  const QRgb argb = seed.rgba();
  if (argb == seed_) return;
  seed_ = argb;
  Q_EMIT settingsChanged();
  rebuild();
  retarget();
}

void AppTheme::setSystemDark(bool dark) {
  if (dark == systemDark_) return;
  systemDark_ = dark;
  Q_EMIT settingsChanged();
  retarget();
}

void AppTheme::rebuild() {
  light_ = buildTheme(seed_, false);
  dark_ = buildTheme(seed_, true);
  // systemDark_ decides in System mode alone; the other modes ignore it.
  const bool wantDark = mode_ == ThemeMode::Dark || (mode_ == ThemeMode::System && systemDark_);
  to_ = wantDark ? dark_ : light_;
}

void AppTheme::retarget() {
  rebuild();
  if (to_ == c_) return;
  // From the colours on screen, so that a change during an animation does not jump.
  from_ = c_;
  // start() does nothing on a running animation, so it is stopped first to begin again from 0.
  anim_.stop();
  anim_.start();
}

void AppTheme::finishAnimation() {
  anim_.stop();
  c_ = to_;
  Q_EMIT changed();
}

QString AppTheme::tabularFamily(const QString& family) {
  // Applying it twice is harmless: "Outfit" becomes "Outfit Tabular", which then comes back
  // unchanged.
  if (family.endsWith(QLatin1String(" Tabular"))) return family;
  return family + QLatin1String(" Tabular");
}

QFont AppTheme::tabular(const QFont& style) const {
  QFont f = style;
  f.setFamilies({tabularFamily(style.family())});
  return f;
}

int AppTheme::lineHeight(const QString& style) const {
  static const QHash<QString, int> heights = {
      {"displayLarge", 64},  {"displayMedium", 52}, {"displaySmall", 44}, {"headlineLarge", 40}, {"headlineMedium", 36},
      {"headlineSmall", 32}, {"titleLarge", 28},    {"titleMedium", 24},  {"titleSmall", 20},    {"bodyLarge", 24},
      {"bodyMedium", 20},    {"bodySmall", 16},     {"labelLarge", 20},   {"labelMedium", 16},   {"labelSmall", 16}};
  return heights.value(style, 0);
}

QFont AppTheme::style(const char* family, int px, int weight, double letterSpacing) {
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

}  // namespace vlm::app
