#pragma once
// Enter presses the focused button, as Space does. Qt Quick Controls press a button with
// Space only; desktop users expect Enter to work on whatever has the keyboard focus (buttons,
// segments, switches, dialog answers). UI thread only.
#include <QObject>

namespace vlm::app {

class EnterPresses : public QObject {
 public:
  // Once per application; later calls do nothing.
  static void install();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
  bool resending_ = false;
};

}  // namespace vlm::app
