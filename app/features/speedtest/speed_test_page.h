#pragma once
// The speed test page's rules that are arithmetic rather than layout: its columns, the ring's
// size, the quality ratings after a test, the ping of the recent-results rows, and the
// network lookup that the page's start asks before a test. QML singleton "SpeedTestPage".
// UI thread.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

// Two columns in the wide layout, or in the roomy one when the content holds two columns
// (fitsTwoColumns).
bool speedTestTwoColumns(bool wideLayout, bool roomyLayout, double innerWidth, double textScale = 1.0);
// The ring's side from the width inside the page padding and the height the page has.
double speedRingSize(bool twoColumns, double innerWidth, double availableHeight);

struct QualityRating {
  QString label;   // "Streaming", "Gaming", "Video calls"
  QString rating;  // e.g. "4K", "Great", "Poor"
  bool worst = false;
};
// Speeds in Mbps whatever unit the page shows; ping and jitter in ms.
QList<QualityRating> qualityRatings(double download, double upload, double ping, double jitter);
// The recent-results ping: one decimal below 10 ms, whole numbers from there ("10.0", "10").
QString recentPingText(double ms);

class SpeedTestPage : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE bool twoColumns(bool wide, bool roomy, double innerWidth, double textScale) const {
    return speedTestTwoColumns(wide, roomy, innerWidth, textScale);
  }
  Q_INVOKABLE double ringSize(bool twoColumns, double innerWidth, double availableHeight) const {
    return speedRingSize(twoColumns, innerWidth, availableHeight);
  }
  // [{label, rating, worst}]
  Q_INVOKABLE QVariantList ratings(double download, double upload, double ping, double jitter) const;
  Q_INVOKABLE QString recentPing(double ms) const { return recentPingText(ms); }
};

}  // namespace vlm::app
