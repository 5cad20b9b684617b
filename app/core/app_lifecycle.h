#pragma once
// The app's lifecycle as the platform reports it (in front or not) and the system's
// reduce-motion request. Main thread.
#include <QObject>
#include <Qt>

namespace vlm::app {

// Tracks the app's lifecycle: "unknown" until the platform first reports a state.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  // Follows the application's state changes when there is a GUI application.
  explicit AppLifecycle(QObject* parent = nullptr);
  // The app's. Process-wide because the AmbientMotion items that follow it are made by the QML
  // engine without arguments.
  static AppLifecycle& instance();
  bool known() const { return known_; }
  bool resumed() const { return resumed_; }
  // Tests and the platform glue report states through this.
  void report(Qt::ApplicationState state);
  // The system's "reduce motion" request (absent counts as off).
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool on);

 Q_SIGNALS:
  void stateChanged(bool resumed);
  void reducedMotionChanged();

 private:
  bool known_ = false;
  bool resumed_ = false;
  bool reducedMotion_ = false;
};

}  // namespace vlm::app
