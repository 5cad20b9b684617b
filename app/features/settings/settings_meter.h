#pragma once
// What the settings page asks of the meter and the system, given to the page's state rather
// than reached for: the tray and taskbar facts it mirrors, start at sign-in,
// clearing the usage, and the app's return to the foreground (when a change made in the
// system's own settings shows). The page makes a MeterSettingsLink; tests pass a fake.
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vlm::app {

class DesktopMeter;

class SettingsMeter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the page makes a MeterSettingsLink")
 public:
  using QObject::QObject;
  virtual bool trayShown() const = 0;
  virtual bool taskbarShown() const = 0;
  // The taskbar meter is offered at all (the system has room for it).
  virtual bool taskbarSupported() const = 0;
  // The host's answers; a failure of the meter reaches the caller.
  virtual QCoro::Task<bool> launchAtLogin() = 0;
  virtual QCoro::Task<bool> setLaunchAtLogin(bool on) = 0;
  virtual QCoro::Task<> clearUsage() = 0;

 Q_SIGNALS:
  // The tray or the taskbar meter was shown or hidden.
  void meterChanged();
  // The app came back to the foreground.
  void resumed();
};

// The app's meter through MeterChannel, and the app's own foreground state.
// (The base is named in full: the QML type registrar does not resolve it otherwise.)
class MeterSettingsLink : public vlm::app::SettingsMeter {
  Q_OBJECT
  QML_ELEMENT
 public:
  explicit MeterSettingsLink(QObject* parent = nullptr);
  bool trayShown() const override;
  bool taskbarShown() const override;
  bool taskbarSupported() const override;
  QCoro::Task<bool> launchAtLogin() override;
  QCoro::Task<bool> setLaunchAtLogin(bool on) override;
  QCoro::Task<> clearUsage() override;

 private:
  // The meter may start after the link is made: it is looked for again at each question.
  void watchMeter();
  QPointer<DesktopMeter> watched_;
};

}  // namespace vlm::app
