#pragma once
// DesktopMeter: the live meter. Once a second it asks the host for the interface table
// ("vlm/desktop" "getInterfaces"), turns the counters into byte deltas and live rates, books
// them to today's usage (mobile, and every other link), publishes one LiveSample, and, while
// the meter is switched on, keeps the tray text, tray icon, taskbar meter and tray menu up to
// date through the host. It also answers the app's exit request.
//
// The meter owns its parts and their one MeterState: HostCaller (the channel to the host and
// the meter's log), TrayRenderer (tray, taskbar meter and menu) and MeterApi (the meter API,
// the host's calls into the app, launch at login and quitting).
//
// Everything runs on the UI thread's event loop. Interleaving happens only where a step
// awaits (a host reply, a save): a tick that fires while the previous one is still awaiting
// is skipped (busy), and trayRendering / taskbarRendering keep a second drawing from starting
// while one is in flight.
//
// Start-up wiring: the app's runtime opens its one meter (DesktopMeter::open) after the
// preferences store is open and before the root is shown, owns it, and hands channels on it
// (MeterChannel) to the root and its QML engine, through which every other part reaches it.
// Tests construct the meter directly
// on their own messenger with a scripted host and drive tick() themselves.
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "channel/method_channel.h"
#include "core/brand.h"
#include "desktop/host_caller.h"
#include "desktop/local_day.h"
#include "desktop/meter_api.h"
#include "desktop/meter_channel.h"
#include "desktop/meter_log.h"
#include "desktop/meter_state.h"
#include "desktop/net_snapshot.h"
#include "desktop/tray_renderer.h"
#include "desktop/usage_store.h"
#include "view/app_context.h"
#include "view/loop_poster.h"

namespace vlm::app {

class PreferencesStore;

class DesktopMeter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)
  Q_PROPERTY(bool taskbarShown READ taskbarShown NOTIFY taskbarShownChanged)
  Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayShownChanged)

 public:
  using ReadCounters = std::function<QCoro::Task<NetSnapshot>()>;

  struct Options {
    // Monotonic clock in microseconds that times the ticks; default: a steady clock.
    std::function<int64_t()> elapsedMicros;
    // Local wall clock: the day that a tick's bytes go to, and the log's time stamps.
    // Default: the system's, with today's key kept until the next local midnight or a
    // change of the system's zone (LocalDay).
    std::function<QDateTime()> now;
    // Reads the interface table; default: the host's "getInterfaces".
    ReadCounters readCounters;
    // The periodic tick. Tests switch it off and call tick() themselves.
    bool tickTimer = true;
    std::chrono::milliseconds tickInterval{1000};
    // The folder that holds the last shared image; default: Velmora/share in the user's
    // runtime folder (on Windows, in the temp folder of the user's profile).
    QString shareDir;
    // Called by start() to register the exit-request hook (the engine's exit request).
    std::function<void(AppContext::ExitRequestHandler)> installExitHook;
  };

  // The meter's configuration as the preferences hold it.
  struct Config {
    bool enabled = true;
    bool unitBits = false;
    QString iconMode = QStringLiteral("total");
    bool taskbarMeter = true;
    QRgb accent = kDefaultAccent;
  };
  // "meterEnabled", "meterBits", "iconMode" (0..2, clamped), "taskbarMeter", "seed" (low 32 bits).
  static Config configFrom(std::optional<bool> meterEnabled, std::optional<bool> meterBits,
                           std::optional<int64_t> iconMode, std::optional<bool> taskbarMeter,
                           std::optional<int64_t> seed);

  // Everything the meter keeps, readable for the pages' observables and for tests.
  using State = MeterState;

  DesktopMeter(BinaryMessenger& messenger, std::unique_ptr<DesktopUsageStore> store);
  DesktopMeter(BinaryMessenger& messenger, std::unique_ptr<DesktopUsageStore> store, Options options);
  ~DesktopMeter() override;

  // What the app's start-up may change of the meter it makes (development options).
  struct InitOptions {
    std::chrono::milliseconds tickInterval{1000};
    // Each background write of the usage file is held this long first (a slow disk).
    std::chrono::milliseconds usageWriteHold{0};
    // Asked while the usage file loads: the app is ending (ShutdownFlag::check).
    StopCheck stopping;
  };
  // The app's start-up: opens "usage.json" in the data folder, makes the meter on the
  // context's messenger with the preferences' configuration, and awaits start().
  static QCoro::Task<std::unique_ptr<DesktopMeter>> open(PreferencesStore& preferences, AppContext& context,
                                                         const InitOptions& initOptions);

  void applyConfig(const Config& config);

  // Installs the host-call handler, reads the host's tray and taskbar facts, primes the
  // counters, applies the meter switch and starts the one-second tick.
  QCoro::Task<> start();
  // One tick; the timer calls it. Returns at once while the previous tick still runs.
  QCoro::Task<> tick();
  // Saves the usage file; never fails (a failure is logged).
  QCoro::Task<> flush();
  // The same, blocking, for the end of the process when the event loop has stopped: waits
  // for a save in flight and writes the latest data.
  void flushBlocking();
  // The meter API: the method's result, or null for a method it does not know. Errors
  // (a failed write, an argument of the wrong type) reach the caller.
  QCoro::Task<EncodableValue> handle(const std::string& method, const EncodableValue& arguments);
  QCoro::Task<EncodableValue> handle(const std::string& method);
  // Logs the reason, saves usage and asks the host to quit ("Quit from tray" by default).
  QCoro::Task<> quit(const QString& reason);
  QCoro::Task<> quit();
  // The exit-request hook: true lets the app exit; false keeps it running in the tray.
  QCoro::Task<bool> exitRequested();
  QCoro::Task<bool> launchAtLogin();
  QCoro::Task<bool> setLaunchAtLogin(bool enabled);

  QString trayText() const;
  EncodableList menuItems() const;
  bool hasMobileInterface() const;

  const State& state() const { return s_; }
  const MeterLog& nativeLog() const { return host_.log(); }
  DesktopUsageStore& store() { return *store_; }
  bool windowShown() const { return s_.windowShown; }
  bool taskbarShown() const { return s_.taskbarShown; }
  bool trayShown() const { return s_.trayShown; }
  bool trayAvailable() const { return s_.trayShown; }

  // The answer to "hasMobileData" as this meter (one run) first gave it: asked once, shared by
  // every caller (MeterChannel::hasMobileData).
  std::optional<bool> mobileAnswer() const { return mobileAnswer_; }
  bool mobileAsked() const { return mobileAsked_; }
  void setMobileAsked() { mobileAsked_ = true; }
  void setMobileAnswer(bool answer);

 Q_SIGNALS:
  // One per successful tick, delivered on a later turn of the event loop.
  void liveSample(const vlm::app::LiveSample& sample);
  void windowShownChanged(bool shown);
  void taskbarShownChanged(bool shown);
  void trayShownChanged(bool shown);
  void mobileAnswered(bool answer);

 private:
  // Coroutines here take references or plain values only (see HostCaller).
  QCoro::Task<> prime();
  QCoro::Task<> applyEnabled();
  QCoro::Task<> applyTaskbar();
  QCoro::Task<> readTaskbar();
  QCoro::Task<> answerAboutToQuit(std::shared_ptr<MethodResult> pending);
  QCoro::Task<> answerExit(std::function<void(bool)> decide);

  void setWindowShown(bool v);
  void setTaskbarShown(bool v);
  void setTrayShown(bool v);
  int64_t nowMicros() const;
  QDateTime nowLocal() const;
  QString todayKey() const;

  State s_;
  std::unique_ptr<DesktopUsageStore> store_;
  bool saveFailing_ = false;  // the last save of usage failed (one app-log line per streak)
  Options options_;
  // Declared in the order they depend on each other: the renderer and the API use the host
  // caller, the API the renderer.
  HostCaller host_;
  TrayRenderer tray_;
  MeterApi api_;
  ReadCounters readCounters_;
  QElapsedTimer clock_;
  std::unique_ptr<LocalDay> today_;  // without options_.now
  QTimer timer_;
  LoopPoster samples_;  // delivers each tick's sample outside the tick
  std::optional<bool> mobileAnswer_;
  bool mobileAsked_ = false;
};

}  // namespace vlm::app
