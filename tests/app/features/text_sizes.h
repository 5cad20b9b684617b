#pragma once
// The font sizes of every text a page shows, to compare the page at two of the system's text
// sizes: each text that shows in both must have grown (or shrunk) by their ratio.
#include <QFont>
#include <QQuickItem>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "widgets/text_fit.h"

namespace vlm::testing {

// Every shown text below `root` by its content: the pixel sizes of the texts showing it, in
// order. Hidden or fully transparent parts are left out. A text inside an element named in
// `fittedScopes` (its text scale fitted to its room) is keyed "scope/text".
using TextSizes = std::map<QString, std::vector<int>>;

inline void collectTextSizes(QQuickItem* item, const QStringList& fittedScopes, QString scope, TextSizes& out) {
  if (!item || !item->isVisible() || item->opacity() <= 0) return;
  if (fittedScopes.contains(item->objectName())) scope = item->objectName();
  if (item->inherits("QQuickText")) {
    const QString text = item->property("text").toString();
    const QString key = scope.isEmpty() ? text : scope + u'/' + text;
    if (!text.trimmed().isEmpty()) out[key].push_back(item->property("font").value<QFont>().pixelSize());
  }
  for (QQuickItem* child : item->childItems()) collectTextSizes(child, fittedScopes, scope, out);
}

inline TextSizes shownTextSizes(QQuickItem* root, const QStringList& fittedScopes = {}) {
  TextSizes out;
  collectTextSizes(root, fittedScopes, {}, out);
  for (auto& [text, sizes] : out) std::sort(sizes.begin(), sizes.end());
  return out;
}

// The texts shown in both whose sizes did not follow `ratio`, give or take the rounding of
// each size to whole pixels. Fitted texts shrink to their room, so they only have to move the
// same way, never past the ratio. `compared` receives the texts looked at.
inline QStringList textsNotFollowing(const TextSizes& before, const TextSizes& after, double ratio,
                                     QStringList* compared = nullptr) {
  QStringList wrong;
  for (const auto& [key, sizes] : before) {
    auto other = after.find(key);
    if (other == after.end() || other->second.size() != sizes.size()) continue;
    const bool fitted = key.contains(u'/');
    if (compared) compared->push_back(fitted ? key.section(u'/', 1) : key);
    for (size_t i = 0; i < sizes.size(); ++i) {
      const double expected = sizes[i] * ratio;
      const int got = other->second[i];
      const bool ok = fitted
                          ? (ratio > 1 ? got > sizes[i] && got <= expected + 1 : got < sizes[i] && got >= expected - 1)
                          : std::abs(got - expected) <= 1.0;
      if (!ok) {
        wrong << QStringLiteral("\"%1\": %2 -> %3").arg(key).arg(sizes[i]).arg(got);
        break;
      }
    }
  }
  return wrong;
}

// Sets the system's text size for the scope of a test, and back to normal after.
struct TextScaleScope {
  explicit TextScaleScope(double scale) { vlm::app::TextFit::setGlobalPlatformScale(scale); }
  ~TextScaleScope() { vlm::app::TextFit::setGlobalPlatformScale(1.0); }
  void set(double scale) { vlm::app::TextFit::setGlobalPlatformScale(scale); }
};

}  // namespace vlm::testing
