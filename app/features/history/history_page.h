#pragma once
// What the history page asks of C++: the changes it makes to the history (not awaited; a
// failure goes to the app's uncaught-error handling, as for every detached task) and the
// one-line test of its rows, remembered for all rows. QML singleton "HistoryPage". UI thread.
#include <QFont>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "data/speed_test_result.h"

namespace vlm::app {

class HistoryController;

// Whether a history row `width` wide keeps its figures on one line: the sample speed in
// `speedFont` must fit 4/11 of the width less 28, "88 ms" in `pingFont` 3/11 less 20, both
// at the system's text scale. At a text scale of 1 or less the answer is always yes.
struct TileLineRule {
  using Fit = std::function<double(const QString& text, const QFont& font, double width)>;
  // `fit` answers the scale at which the text fits (the system's when it fits as it is).
  bool fitsOneLine(double width, double textScale, int unit, const QFont& speedFont, const QFont& pingFont,
                   const Fit& fit);
  int computed = 0;  // how often the answer was measured rather than remembered

 private:
  struct Key {
    double width;
    double scale;
    int unit;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> last_;
  bool answer_ = true;
};

class HistoryPage : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_MOC_INCLUDE("features/history/history_controller.h")
 public:
  using QObject::QObject;
  // `result` is one of the history's items.
  Q_INVOKABLE void remove(vlm::app::HistoryController* history, const vlm::app::SpeedTestResult& result);
  Q_INVOKABLE void restore(vlm::app::HistoryController* history, const vlm::app::SpeedTestResult& result);
  Q_INVOKABLE void clear(vlm::app::HistoryController* history);
  Q_INVOKABLE bool tileFitsOneLine(double width, int unit, const QFont& speedFont, const QFont& pingFont);

 private:
  TileLineRule rule_;
};

}  // namespace vlm::app
