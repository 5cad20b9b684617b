#include "features/speedtest/speed_test_page.h"

#include <algorithm>

#include "core/format.h"
#include "core/layout_rules.h"

namespace vlm::app {

bool speedTestTwoColumns(bool wideLayout, bool roomyLayout, double innerWidth, double textScale) {
  // A wide window always has room for the ring beside the cards (the ring shrinks with the
  // column, the cards' texts fit themselves). Between the breakpoints larger text needs wider
  // columns, as on the other pages.
  if (wideLayout) return true;
  return roomyLayout && fitsTwoColumns(innerWidth, textScale);
}

double speedRingSize(bool twoColumns, double innerWidth, double availableHeight) {
  if (twoColumns) {
    // The ring's column is 5 of 11 parts of the width left after the 32 gap.
    return std::min({(innerWidth - 32) * 5 / 11, 460.0, std::max(0.68 * availableHeight, 180.0)});
  }
  return std::min(std::clamp(innerWidth, 160.0, 340.0), std::max(0.48 * availableHeight, 160.0));
}

QList<QualityRating> qualityRatings(double download, double upload, double ping, double jitter) {
  QList<QualityRating> out;
  const QString streaming = download >= 25  ? QStringLiteral("4K")
                            : download >= 5 ? QStringLiteral("HD")
                                            : QStringLiteral("SD");
  out.push_back({QStringLiteral("Streaming"), streaming, streaming == QLatin1String("SD")});
  const QString gaming = (ping < 30 && jitter < 10) ? QStringLiteral("Great")
                         : ping < 70                ? QStringLiteral("Good")
                                                    : QStringLiteral("Laggy");
  out.push_back({QStringLiteral("Gaming"), gaming, gaming == QLatin1String("Laggy")});
  const QString calls = (upload >= 3 && ping < 100) ? QStringLiteral("Great")
                        : upload >= 1               ? QStringLiteral("OK")
                                                    : QStringLiteral("Poor");
  out.push_back({QStringLiteral("Video calls"), calls, calls == QLatin1String("Poor")});
  return out;
}

QString recentPingText(double ms) { return formatMs(ms); }

QVariantList SpeedTestPage::ratings(double download, double upload, double ping, double jitter) const {
  QVariantList out;
  for (const auto& q : qualityRatings(download, upload, ping, jitter)) {
    out.push_back(QVariantMap{
        {QStringLiteral("label"), q.label}, {QStringLiteral("rating"), q.rating}, {QStringLiteral("worst"), q.worst}});
  }
  return out;
}

}  // namespace vlm::app
