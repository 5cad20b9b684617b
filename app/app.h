#pragma once
// The app's root: VelmoraApp holds the five app-wide controllers in the order, laziness and
// lifetimes the app relies on, and is what every page reaches them through (the QML
// singleton "App"). createApp makes it from the preferences store and the history store that
// start-up prepared.
#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "boot_sequence.h"
#include "desktop/meter_channel.h"
#include "dev_overrides.h"

class QQmlEngine;
class QJSEngine;

namespace vlm::app {

class PreferencesStore;
class JsonHistoryStore;
class SettingsController;
class HistoryController;
class SpeedTestController;
class LiveController;
class UpdateChecker;

// The maker's web site.
inline constexpr char kCompanyUrl[] = "https://corvane.com";

// QML reaches the root as the singleton "App" of module Velmora: the root provided for that
// engine (provide) before the first component that uses it is made.
class VelmoraApp : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(App)
  QML_SINGLETON
  Q_MOC_INCLUDE("core/settings_controller.h")
  Q_MOC_INCLUDE("features/history/history_controller.h")
  Q_MOC_INCLUDE("features/speedtest/speed_test_controller.h")
  Q_MOC_INCLUDE("features/live/live_controller.h")
  Q_MOC_INCLUDE("features/update/update_checker.h")
  Q_PROPERTY(QString title READ title CONSTANT)
  // Controllers: settings, speed test and updates are made at their first read; history is
  // made by createApp, live when the root is first built.
  Q_PROPERTY(vlm::app::SettingsController* settings READ settings CONSTANT)
  Q_PROPERTY(vlm::app::HistoryController* history READ history CONSTANT)
  Q_PROPERTY(vlm::app::SpeedTestController* speedTest READ speedTest CONSTANT)
  Q_PROPERTY(vlm::app::LiveController* live READ live CONSTANT)
  Q_PROPERTY(vlm::app::UpdateChecker* updates READ updates CONSTANT)
  Q_PROPERTY(int initialPage READ initialPage CONSTANT)
  Q_PROPERTY(QString forcedTheme READ forcedTheme CONSTANT)
  Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)
 public:
  VelmoraApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history, DevOverrides dev = {},
             MeterChannel meter = MeterChannel(), QObject* parent = nullptr);
  ~VelmoraApp() override;

  // The root QML sees as "App" in that engine, and its meter the one the engine's objects
  // reach (MeterChannel::of); provide it before any component uses it.
  static void provide(QQmlEngine* engine, VelmoraApp* app);
  static VelmoraApp* create(QQmlEngine* engine, QJSEngine*);

  // Controllers the caller keeps, instead of the ones the root would make (pages built on
  // their own in tests). A null one stays null: pages show what they can without it.
  struct Parts {
    SettingsController* settings = nullptr;
    HistoryController* history = nullptr;
    SpeedTestController* speedTest = nullptr;
    LiveController* live = nullptr;
    UpdateChecker* updates = nullptr;
  };
  void useParts(const Parts& parts);
  // How the maker's web site is opened (default: the desktop's browser).
  void setUrlOpener(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }

  QString title() const { return QStringLiteral("Velmora"); }
  SettingsController* settings();
  HistoryController* history() const { return history_; }
  SpeedTestController* speedTest();
  LiveController* live();
  UpdateChecker* updates();
  int initialPage() const { return dev_.page >= 0 ? dev_.page : 0; }
  QString forcedTheme() const { return dev_.theme; }
  bool windowShown() const;

  // The root's first build: the live controller comes to life here.
  void rootBuilt();
  // Settles the theme the root's first build asks for, before the root is made, so that
  // its first frame already shows it (no fade in from the default).
  void prepareFirstFrame();
  // Which objects exist, in creation order (for tests and the log).
  QStringList created() const { return created_; }

  // The page file of a destination (0..4), empty for any other index.
  Q_INVOKABLE QUrl pageUrl(int index) const;
  // The boot sequence after the shell's first frame, and the notification step; both end
  // early once the shell has gone.
  void bootMeter(QQuickItem* shell);
  void ensureNotifications(QQuickItem* shell);
  // Opens the maker's web site; says so at the bottom of the window when it cannot.
  Q_INVOKABLE void openCompanyWebsite(QQuickItem* context);
  // Whether a speed test is running, without making the controller (the shell's Ctrl+R
  // starts one only when none is).
  Q_INVOKABLE bool testBusy() const;

 Q_SIGNALS:
  void windowShownChanged();

 private:
  friend std::unique_ptr<VelmoraApp> createApp(PreferencesStore*, std::shared_ptr<JsonHistoryStore>, DevOverrides,
                                               MeterChannel);
  void note(const QString& name);
  void applyTheme();
  BootHooks bootHooks(QQuickItem* shell);
  std::shared_ptr<bool> notificationBusy_ = std::make_shared<bool>(false);
  PreferencesStore* preferences_;
  std::shared_ptr<JsonHistoryStore> historyStore_;
  SettingsController* settings_ = nullptr;
  HistoryController* history_ = nullptr;
  SpeedTestController* speedTest_ = nullptr;
  LiveController* live_ = nullptr;
  UpdateChecker* updates_ = nullptr;
  bool givenParts_ = false;  // useParts: the controllers are the caller's, none is made here
  std::function<bool(const QUrl&)> openUrl_;
  QStringList created_;
  DevOverrides dev_;
  MeterChannel meter_;
};

// Makes the root with its app-wide controllers (the history controller starts loading now),
// on `meter` (none: every meter question gets its default answer).
std::unique_ptr<VelmoraApp> createApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history,
                                      DevOverrides dev = {}, MeterChannel meter = MeterChannel());

}  // namespace vlm::app
