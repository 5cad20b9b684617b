/*
 * Converts colours between RGB, HSV and hex text, and holds the colour being edited as HSV plus an
 * optional exact RGB colour. Slider moves reach set without an exact colour, so the HSV value
 * counts from then on; typed hex passes both. The start colour bypasses set and therefore emits
 * changed but not colorPicked.
 */
#include "features/settings/accent_picker.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/brand.h"

namespace vlm::app {

Hsv Hsv::of(const QColor& c) {
  const QColor hsv = c.toHsv();
  float h = 0, s = 0, v = 0, a = 1;
  hsv.getHsvF(&h, &s, &v, &a);
  // Qt reports the hue of a grey as -1.
  return {h < 0 ? 0.0 : double(h) * 360.0, double(s), double(v), double(a)};
}

QColor Hsv::color() const {
  // Hue 360 gives 1.0 here, which the next line folds to 0, the same red.
  const double h = std::clamp(hue, 0.0, 360.0) / 360.0;
  return QColor::fromHsvF(float(h >= 1.0 ? 0.0 : h), float(std::clamp(saturation, 0.0, 1.0)),
                          float(std::clamp(value, 0.0, 1.0)), 1.0f)
      .toRgb();
}

QString hexOf(const QColor& c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

std::optional<QColor> parseHexColor(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
  const auto m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  // The pattern guarantees six hex digits, so the conversion cannot fail. They fill the low 24
  // bits and the OR adds full opacity: 1A2B3C becomes 0xFF1A2B3C.
  return QColor::fromRgb(QRgb(0xFF000000u | m.captured(1).toUInt(nullptr, 16)));
}

QColor hexTextColor(const QColor& c) {
  const QColor white(Qt::white), black(Qt::black);
  if (contrastRatio(white, c) >= contrastRatio(black, c)) return white;
  return QColor::fromRgbF(0, 0, 0, 0.85f);
}

double sliderValueAt(double x, double width) {
  // The thumb's centre stays half a thumb away from both ends. A width of 226 leaves a track of
  // 200, and x = 63 gives (63 - 13) / 200 = 0.25. A slider no wider than its thumb has no track
  // and would otherwise divide by zero or less.
  const double track = width - kThumb;
  if (track <= 0) return 0;
  return std::clamp((x - kThumb / 2) / track, 0.0, 1.0);
}

AccentPickerModel::AccentPickerModel(QObject* parent) : QObject(parent) {}

void AccentPickerModel::setStartColor(const QColor& c) {
  start_ = c;
  // Later calls replace only start_, so edits already made are kept.
  if (started_) return;
  started_ = true;
  hsv_ = Hsv::of(c);
  exact_ = QColor::fromRgb(c.rgb());
  Q_EMIT changed();
}

QColor AccentPickerModel::buttonFill() const { return fillFor(color()).first; }
QColor AccentPickerModel::buttonText() const { return fillFor(color()).second; }

QVariantList AccentPickerModel::hueTrack() const {
  QVariantList out;
  // 360 wraps to 0, so the last colour is the same red as the first.
  for (int deg = 0; deg <= 360; deg += 60) out.push_back(Hsv{double(deg % 360), 1, 1}.color());
  return out;
}

namespace {
QVariantList spread(const QColor& from, const QColor& to) {
  QVariantList out;
  for (int i = 0; i <= 6; ++i) out.push_back(lerpColor(from, to, i / 6.0));
  return out;
}
}  // namespace

QVariantList AccentPickerModel::saturationTrack() const {
  return spread(Hsv{hsv_.hue, 0, hsv_.value}.color(), Hsv{hsv_.hue, 1, hsv_.value}.color());
}

QVariantList AccentPickerModel::brightnessTrack() const {
  return spread(Hsv{hsv_.hue, hsv_.saturation, 0.25}.color(), Hsv{hsv_.hue, hsv_.saturation, 1}.color());
}

double AccentPickerModel::sliderT(int slider) const {
  switch (slider) {
    case Hue:
      return hueT();
    case Saturation:
      return saturationT();
    default:
      return brightnessT();
  }
}

void AccentPickerModel::setSlider(int slider, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Starting from the stored HSV instead of converting the RGB colour keeps the other two
  // components exact.
  Hsv next = hsv_;
  switch (slider) {
    case Hue:
      next.hue = std::clamp(t * 360.0, 0.0, kMaxHue);
      break;
    case Saturation:
      // A t of 0.05 is stored as 0.15, and saturationT() then reports the limit, not the pointer's
      // position.
      next.saturation = std::clamp(t, kMinSaturation, 1.0);
      break;
    case Brightness:
      next.value = std::clamp(t, kMinBrightness, 1.0);
      break;
    default:
      return;
  }
  set(next);
}

void AccentPickerModel::step(int slider, int direction) {
  // A direction of 0 counts as an increase. Decreasing saturation from 0.15 asks for 0.10, which
  // setSlider raises to 0.15 again.
  setSlider(slider, std::clamp(sliderT(slider) + (direction >= 0 ? kSliderStep : -kSliderStep), 0.0, 1.0));
}

QString AccentPickerModel::spokenValue(double t) const {
  return QString::number(std::lround(std::clamp(t, 0.0, 1.0) * 100)) + QLatin1Char('%');
}

// Typed colours are not held to the slider limits: 000000 gives brightness 0.
bool AccentPickerModel::setHex(const QString& text) {
  const auto c = parseHexColor(text);
  if (!c) return false;
  set(Hsv::of(*c), *c);
  return true;
}

void AccentPickerModel::set(const Hsv& hsv, const QColor& exact) {
  hsv_ = hsv;
  // The default argument is an invalid QColor, which makes color() fall back to hsv_.
  exact_ = exact;
  Q_EMIT changed();
  Q_EMIT colorPicked(color());
}

}  // namespace vlm::app
