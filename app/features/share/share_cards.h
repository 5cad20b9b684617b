#pragma once
// The two pictures the app shares: ResultCard (one speed test) and UsageCard (a period of data
// usage). Each is a fixed 360 x 450 card painted with QPainter, always dark and always in the
// default orange, at text scale 1, so the image is the same on every computer and the share
// dialog's preview is the very image that is shared. UI thread (painting also works on any
// thread with its own QImage).
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

#include "core/brand.h"
#include "core/format.h"
#include "core/preference_enums.h"
#include "data/speed_test_result.h"
#include "features/usage/usage_bucket.h"
#include "features/usage/usage_query.h"

class QPainter;

namespace vlm::app {

namespace card {
inline constexpr double kWidth = 360;
inline constexpr double kHeight = 450;
// The share dialog records at 3x: a 1080 x 1350 picture.
inline constexpr double kPixelRatio = 3.0;
inline constexpr QRgb kBackground = 0xFF0B0A0C;
inline constexpr QRgb kMuted = 0xFFB4AEB0;
inline constexpr int kLevelBarCount = 30;
// The dark theme of the default seed, whatever the user picked; built on first use.
const ThemeColors& theme();
// The host part of the product site's address, shown in the footers.
QString siteHost();
}  // namespace card

// A byte count as number and unit: formatBytes split at its last blank.
SpeedParts bytesParts(double bytes);
// averagePerBucket comes from the usage model (features/usage/usage_query.h).

// ---- Level bars: 30 bars rising from 28 % to 100 % of the height, lit up to a fraction ----
int litLevelBars(double fraction);
QRectF levelBarRect(int i, double width, double height);
// The colour of bar i when `lit` bars are lit.
QColor levelBarColor(int i, int lit, const QColor& first, const QColor& last, const QColor& unlit);
void paintLevelBars(QPainter& p, const QRectF& box, double fraction, const QColor& first, const QColor& last,
                    const QColor& unlit);

// ---- Usage bars: one bar per bucket, a lower and an upper part, scaled to the largest ----
struct UsagePair {
  qint64 lower = 0;
  qint64 upper = 0;
  bool operator==(const UsagePair&) const = default;
};
struct UsageBarShape {
  QRectF rect;  // the whole bar (the 4-high stub when empty)
  double radius = 0;
  double lowerHeight = 0;  // the part from the bottom in the lower colour
  bool empty = false;      // no traffic: drawn in the empty colour
};
double usageBarGap(int count);
QList<UsageBarShape> usageBarShapes(const QList<UsagePair>& pairs, double width, double height);
void paintUsageBars(QPainter& p, const QRectF& box, const QList<UsagePair>& pairs, const QColor& lower,
                    const QColor& upper, const QColor& empty);

// A text as a card drew it, by element key (tests and tools read what a card shows).
struct CardText {
  QString key;
  QString text;
  QRectF rect;  // logical card coordinates
};

// A card: paints itself at its logical size from the painter's origin.
class ShareCard {
 public:
  virtual ~ShareCard() = default;
  // The card into a new image of 360 x 450 times `pixelRatio` (device pixel ratio set).
  QImage render(double pixelRatio = card::kPixelRatio) const;
  void paint(QPainter& p) const;
  // The texts of the card, where the painting puts them.
  QList<CardText> texts() const;

 protected:
  class Canvas;
  virtual void paintContent(Canvas& c) const = 0;

 private:
  void paintWith(QPainter& p, QList<CardText>* record) const;
};

class ResultCard : public ShareCard {
 public:
  ResultCard(SpeedTestResult result, TestUnit unit, bool use24Hour);
  const SpeedTestResult& result() const { return result_; }

 protected:
  void paintContent(Canvas& c) const override;

 private:
  SpeedTestResult result_;
  TestUnit unit_;
  bool use24Hour_;
};

class UsageCard : public ShareCard {
 public:
  UsageCard(QString title, UsageBuckets buckets, NetFilter filter, bool split, bool byMonth);
  // "All networks", "Mobile" or "Wi‑Fi & Ethernet" (the latter two only when split).
  static QString networkLabel(NetFilter filter, bool split);
  // The bars' input: (mobile, Wi-Fi) when stacked, else (total for the filter, 0).
  QList<UsagePair> barPairs() const;
  bool stacked() const { return split_ && filter_ == NetFilter::All; }

 protected:
  void paintContent(Canvas& c) const override;

 private:
  QString title_;
  UsageBuckets buckets_;
  NetFilter filter_;
  bool split_;
  bool byMonth_;
};

}  // namespace vlm::app
