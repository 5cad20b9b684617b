#pragma once
// MeterApi: the meter API that the pages reach through MeterChannel (handle), the host's
// calls into the app (onHostCall: tray menu, theme and taskbar changes, window shown), launch
// at login, quitting, and the images a share or a save writes.
//
// UI thread only. It works on the meter's MeterState and talks to the host through the
// meter's HostCaller; what belongs to the meter itself (switching it on and off, the taskbar
// facts, saving usage, the observable flags) it asks of its owner through Hooks.
#include <QString>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "channel/method_channel.h"
#include "desktop/host_caller.h"
#include "desktop/meter_state.h"
#include "desktop/tray_renderer.h"
#include "desktop/usage_store.h"

namespace vlm::app {

class MeterApi {
 public:
  using Step = std::function<QCoro::Task<>()>;
  struct Hooks {
    Step applyEnabled;  // the meter switch, after `enabled` changed
    Step applyTaskbar;  // the taskbar meter's visibility, after `taskbarMeter` changed
    Step readTaskbar;   // the host's taskbar facts
    Step flush;         // saves usage; never fails
    std::function<QString()> todayKey;
    std::function<void(bool)> setWindowShown;
    std::function<void(bool)> setTaskbarShown;
    std::function<void(bool)> setTrayShown;
  };

  // `shareDir`: the folder that holds the last shared image; empty for defaultShareDir().
  MeterApi(MeterState& state, HostCaller& host, DesktopUsageStore& store, TrayRenderer& tray, QString shareDir,
           Hooks hooks);

  // The method's result, or null for a method it does not know. Errors (a failed write, an
  // argument of the wrong type) reach the caller.
  QCoro::Task<EncodableValue> handle(const std::string& method, const EncodableValue& arguments);
  // One call of the host into the app; the host was answered already and waits for nothing.
  // By value: it runs on after the channel's handler has returned.
  QCoro::Task<> onHostCall(MethodCall call);

  QCoro::Task<bool> launchAtLogin();
  // Asks the host, then reads back what holds (a failure is logged) and refreshes the menu.
  QCoro::Task<bool> setLaunchAtLogin(bool enabled);
  // Logs the reason, saves usage and asks the host to quit.
  QCoro::Task<> quit(const QString& reason);
  // The same for the tray menu's "Quit Velmora" ("Quit from tray").
  QCoro::Task<> quit();

 private:
  // Coroutines here take references or plain values only (see HostCaller).
  QCoro::Task<EncodableValue> setConfig(const EncodableValue& args);
  QCoro::Task<EncodableValue> deviceInfo();
  QCoro::Task<QString> shareFile(const ByteList& png, const QString& name);
  QCoro::Task<> run(const Step& step);
  QString todayKey() const;

  MeterState& s_;
  HostCaller& host_;
  DesktopUsageStore& store_;
  TrayRenderer& tray_;
  QString shareDir_;
  Hooks hooks_;
};

}  // namespace vlm::app
