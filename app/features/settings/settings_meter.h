#pragma once
// What the settings page asks of the meter and the system, given to the page's state rather
// than reached for: the tray and taskbar facts it mirrors, start at sign-in,
// clearing the usage, and the app's return to the foreground (when a change made in the
// system's own settings shows). The page makes a MeterSettingsLink; tests pass a fake.
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "desktop/meter_channel.h"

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

// A meter through its channel, and the app's own foreground state. Made by QML, it takes the
// meter its engine was given.
// (The base is named in full: the QML type registrar does not resolve it otherwise.)
class MeterSettingsLink : public vlm::app::SettingsMeter, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
 public:
  explicit MeterSettingsLink(QObject* parent = nullptr);
  explicit MeterSettingsLink(MeterChannel meter, QObject* parent = nullptr);
  bool trayShown() const override;
  bool taskbarShown() const override;
  bool taskbarSupported() const override;
  QCoro::Task<bool> launchAtLogin() override;
  QCoro::Task<bool> setLaunchAtLogin(bool on) override;
  QCoro::Task<> clearUsage() override;

  void classBegin() override {}
  void componentComplete() override { channel(); }

 private:
  // The channel; one made by QML takes its engine's at the first question or at completion,
  // whichever comes first (the page hands the link to its state before completion).
  const MeterChannel& channel() const;
  void watchMeter(DesktopMeter* meter);
  mutable MeterChannel channel_;
  mutable bool bound_ = false;
};

}  // namespace vlm::app
