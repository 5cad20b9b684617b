#pragma once
// Text that never breaks inside a word: where the widest word (or label) does not fit, the
// text's scale shrinks, in at most six steps. A "scaler" here is a linear factor on font size.
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vlm::app {

// Measures the single-line width of a text at a given font size.
using TextMeasure = std::function<double(const QString& text, double fontSize)>;

// The widest of the texts at scale `scale` of base size f (0 for no texts).
double widestAt(const QStringList& texts, double f, double scale, const TextMeasure& measure);
// Algorithm shared by fitTextScaler and WordWrapText: returns the platform scale when the
// texts fit (or maxWidth <= 0), else shrinks by (maxWidth / width) * 0.97 at most six times.
double fitScale(const QStringList& texts, double baseSize, double maxWidth, double platformScale,
                const TextMeasure& measure);
// The words of a text: split at runs of white space, empty pieces dropped.
QStringList wordsOf(const QString& text);
// The smaller of two scalers.
inline double minTextScaler(double a, double b) { return (a * 100 <= b * 100) ? a : b; }
// A measure that lays text out with `font` (its pixel size replaced by the asked size).
TextMeasure fontMeasure(const QFont& font);

// Stroke icon name for a network kind word of the meter.
QString networkIcon(const QString& kind);

// Announces changes of the process-wide text scale to every TextFit.
class TextScaleHub : public QObject {
  Q_OBJECT
 public:
  static TextScaleHub& instance();
 Q_SIGNALS:
  void changed();
};

// QML access: `TextFit.fit(texts, font, maxWidth)`, `TextFit.wordScale(text, font, width)`.
class TextFit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double platformScale READ platformScale WRITE setPlatformScale NOTIFY platformScaleChanged)
 public:
  explicit TextFit(QObject* parent = nullptr);
  // The user's text-size setting (1 = normal). Process-wide: every instance announces a
  // change, so bindings on TextFit.platformScale follow the system's setting.
  static double globalPlatformScale();
  static void setGlobalPlatformScale(double s);
  double platformScale() const { return globalPlatformScale(); }
  void setPlatformScale(double s);

  // `platformScale` is the user's text size to start from; a binding passes
  // TextFit.platformScale so that it is evaluated again when the setting changes (left out,
  // the current setting).
  Q_INVOKABLE double fit(const QStringList& texts, const QFont& font, double maxWidth, double platformScale = 0) const;
  Q_INVOKABLE double wordScale(const QString& text, const QFont& font, double maxWidth, double platformScale = 0) const;
  // The text's width on one line at the user's text size, rounded up: a width to give text that
  // must not shrink, taken from the same measure as the fits (the laid-out text can be narrower).
  Q_INVOKABLE double naturalWidth(const QString& text, const QFont& font, double platformScale = 0) const;
  Q_INVOKABLE double minScaler(double a, double b) const { return minTextScaler(a, b); }
  Q_INVOKABLE QString networkIcon(const QString& kind) const { return vlm::app::networkIcon(kind); }
  Q_INVOKABLE double gaugeFraction(double mbps) const;
  // A text style with some of its settings replaced: weight, pixelSize, letterSpacing,
  // underline, family; then "scale" multiplies its size (a text shown at the user's text
  // size passes TextFit.platformScale, a fitted one its fitted scale).
  Q_INVOKABLE QFont styled(const QFont& base, const QVariantMap& changes) const;

 Q_SIGNALS:
  void platformScaleChanged();
};

}  // namespace vlm::app
