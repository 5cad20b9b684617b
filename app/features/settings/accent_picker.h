#pragma once
// The custom accent dialog's model: the colour being edited as hue (degrees), saturation and
// brightness, the three sliders' positions and tracks, the hex text and the derived colours
// of its preview. Nothing is stored here; the settings page stores the colour on "Apply".
// UI thread only.
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace vlm::app {

struct Hsv {
  double hue = 0;         // 0..360
  double saturation = 0;  // 0..1
  double value = 0;       // 0..1
  double alpha = 1;
  static Hsv of(const QColor& c);
  QColor color() const;  // opaque
};

// The sliders never give a colour paler or darker than these, nor a hue of a full turn.
inline constexpr double kMaxHue = 359.9;
inline constexpr double kMinSaturation = 0.15;
inline constexpr double kMinBrightness = 0.35;
inline constexpr double kThumb = 26;         // thumb diameter, also the slider's height
inline constexpr double kSliderStep = 0.05;  // one screen-reader step

// "#RRGGBB", upper case, opacity left out.
QString hexOf(const QColor& c);
// "#RRGGBB" or "RRGGBB" (either case, blanks around allowed), else nothing.
std::optional<QColor> parseHexColor(const QString& text);
// White when white contrasts with the colour at least as well as black, else black at 85 %.
QColor hexTextColor(const QColor& c);
// The slider value for a pointer at x in a slider w wide.
double sliderValueAt(double x, double width);

class AccentPickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY changed)
  Q_PROPERTY(QColor color READ color NOTIFY changed)
  Q_PROPERTY(QString hex READ hex NOTIFY changed)
  Q_PROPERTY(QColor hexColor READ hexColorOnPreview NOTIFY changed)
  Q_PROPERTY(QColor buttonFill READ buttonFill NOTIFY changed)
  Q_PROPERTY(QColor buttonText READ buttonText NOTIFY changed)
  Q_PROPERTY(double hueT READ hueT NOTIFY changed)
  Q_PROPERTY(double saturationT READ saturationT NOTIFY changed)
  Q_PROPERTY(double brightnessT READ brightnessT NOTIFY changed)
  Q_PROPERTY(QVariantList hueTrack READ hueTrack CONSTANT)
  Q_PROPERTY(QVariantList saturationTrack READ saturationTrack NOTIFY changed)
  Q_PROPERTY(QVariantList brightnessTrack READ brightnessTrack NOTIFY changed)

 public:
  enum Slider { Hue = 0, Saturation = 1, Brightness = 2 };
  Q_ENUM(Slider)

  explicit AccentPickerModel(QObject* parent = nullptr);

  QColor startColor() const { return start_; }
  // Sets the colour being edited too, the first time only.
  void setStartColor(const QColor& c);
  const Hsv& hsv() const { return hsv_; }
  // The colour as given (start or typed) until a slider moves, so that no HSV round trip
  // changes it by a step.
  QColor color() const { return exact_.isValid() ? exact_ : hsv_.color(); }
  QString hex() const { return hexOf(color()); }
  QColor hexColorOnPreview() const { return hexTextColor(color()); }
  QColor buttonFill() const;
  QColor buttonText() const;
  double hueT() const { return hsv_.hue / 360.0; }
  double saturationT() const { return hsv_.saturation; }
  double brightnessT() const { return hsv_.value; }
  // Each track as seven evenly spaced colours, left to right.
  QVariantList hueTrack() const;
  QVariantList saturationTrack() const;
  QVariantList brightnessTrack() const;

  // A slider moved to t (0..1): replaces only its own component, within its limits.
  Q_INVOKABLE void setSlider(int slider, double t);
  // A screen reader's increase (+1) or decrease (-1).
  Q_INVOKABLE void step(int slider, int direction);
  // The value a screen reader announces for t: "37%".
  Q_INVOKABLE QString spokenValue(double t) const;
  Q_INVOKABLE double valueAt(double x, double width) const { return sliderValueAt(x, width); }
  // A typed hex colour: taken as it is when valid; false leaves the colour unchanged.
  Q_INVOKABLE bool setHex(const QString& text);
  Q_INVOKABLE bool isValidHex(const QString& text) const { return parseHexColor(text).has_value(); }

 Q_SIGNALS:
  void changed();
  // Every new colour, for the dialog to keep.
  void colorPicked(const QColor& color);

 private:
  void set(const Hsv& hsv, const QColor& exact = {});
  double sliderT(int slider) const;

  QColor start_;
  bool started_ = false;
  Hsv hsv_;
  QColor exact_;
};

}  // namespace vlm::app
