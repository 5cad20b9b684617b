#pragma once
// Dialog layout rules that do not depend on drawing.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vlm::app {

// The icon circle shows only where the card has room: the height available to it divided by
// the text scale must be at least 300 (420 when the dialog carries content).
inline bool dialogShowsIcon(double availableHeight, double textScale, bool hasContent) {
  const double f = textScale > 0 ? textScale : 1.0;
  return availableHeight / f >= (hasContent ? 420.0 : 300.0);
}

class DialogRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit DialogRules(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE bool showsIcon(double availableHeight, double textScale, bool hasContent) const {
    return dialogShowsIcon(availableHeight, textScale, hasContent);
  }
};

}  // namespace vlm::app
