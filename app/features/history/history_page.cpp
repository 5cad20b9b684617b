/*
 * Starts history changes for QML without waiting for them, and measures whether a row's figures
 * fit on one line, remembering the last answer.
 */
#include "features/history/history_page.h"

#include "core/detached.h"
#include "core/format.h"
#include "features/history/history_controller.h"
#include "widgets/text_fit.h"

namespace vlm::app {

bool TileLineRule::fitsOneLine(double width, double textScale, int unit, const QFont& speedFont, const QFont& pingFont,
                               const Fit& fit) {
  if (textScale <= 1) return true;
  const Key key{width, textScale, unit};
  // Only the latest combination is remembered, so rows of the same width, scale and unit share one
  // measurement.
  if (last_ && *last_ == key) return answer_;
  ++computed;
  const QString speed = formatTestSpeed(TestUnit(unit == 1 ? 1 : 0), 88.8).text();
  // Scales compare as whole percentages, the way the system states its text size.
  auto fits = [&](const QString& text, const QFont& font, double room) {
    // At a scale of 1.5, a fit of 1.496 rounds to 150 and passes, while 1.49 gives 149 and fails.
    return qRound(fit(text, font, room) * 100) >= qRound(textScale * 100);
  };
  // A width of 440 leaves 132 for the speed and 100 for the ping; both must fit.
  answer_ = fits(speed, speedFont, width * 4 / 11 - 28) && fits(QStringLiteral("88 ms"), pingFont, width * 3 / 11 - 20);
  last_ = key;
  return answer_;
}

void HistoryPage::remove(HistoryController* history, const SpeedTestResult& result) {
  if (history) runDetached(history->remove(result));
}

void HistoryPage::restore(HistoryController* history, const SpeedTestResult& result) {
  if (history) runDetached(history->restore(result));
}

void HistoryPage::clear(HistoryController* history) {
  if (history) runDetached(history->clear());
}

bool HistoryPage::tileFitsOneLine(double width, int unit, const QFont& speedFont, const QFont& pingFont) {
  TextFit fit;
  // The lambda may hold `fit` by reference because the rule calls it during this call and doesn't
  // keep it.
  return rule_.fitsOneLine(
      width, TextFit::globalPlatformScale(), unit, speedFont, pingFont,
      [&fit](const QString& text, const QFont& font, double room) { return fit.fit({text}, font, room); });
}

}  // namespace vlm::app
