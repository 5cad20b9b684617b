#pragma once
// The app's root: VelmoraApp holds the five app-wide controllers in the order, laziness and
// lifetimes the app relies on, and is what every page reaches them through (the QML
// singleton "App"). createApp makes it from the preferences store and the history store that
// start-up prepared.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;
#include <memory>

#include "core/licence_registry.h"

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

// Adds the collector for the two bundled fonts ("Manrope", then "Outfit"), whose texts are
// the bundled OFL files, read once and cached.
void registerFontLicenses();
// Loads the bundled fonts into the application's font database (once).
bool loadBundledFonts();

// What the engine may force for screenshots: VELMORA_DEV_THEME (light|dark) and
// VELMORA_DEV_PAGE (0..4).
struct DevOverrides {
  QString theme;  // "", "light" or "dark"
  int page = -1;
  QColor accent;  // VELMORA_DEV_ACCENT (#RRGGBB): the accent instead of the preference
  // VELMORA_DEV_SPEEDTEST ("https://host:port[/prefix]" or "URL;CA-FILE"): the speed test
  // against another service (a local one in development), trusting the CA file's
  // certificates on top of the system's. Unset: the public service.
  QUrl speedTestBase;
  QByteArray speedTestCaPem;
  // VELMORA_DEV_SITE (the same form): the update check asks that site instead of the
  // product's (tests and tools point it at loopback). Unset: the product site.
  QString site;
  QByteArray siteCaPem;
  static DevOverrides fromEnvironment();
  // Reads "https://host:port[/prefix][;CA-FILE]" from the variable `name`; false when unset
  // or not such an address.
  static bool readServiceOverride(const char* name, QUrl& base, QByteArray& caPem);
  // VELMORA_DEV_TEXT_SCALE (0.5..3): the text size instead of the system's, 0 when unset.
  static double textScaleFromEnvironment();
};

// The pieces the shell's boot sequence and notification step call, as hooks so that the
// sequence can be tested on its own.
struct BootHooks {
  std::function<QCoro::Task<>()> checkUpdateIfDue;  // UpdateChecker.checkIfDue
  std::function<QCoro::Task<>()> syncNative;        // SettingsController.syncNative
  std::function<bool()> meterEnabled;               // the "meterEnabled" preference
  std::function<QCoro::Task<bool>()> startMeter;    // MeterChannel.start
  std::function<QCoro::Task<>()> refreshUsage;      // LiveController.refreshUsage
  std::function<void()> setOnboarded;               // SettingsController.setOnboarded
  std::function<QCoro::Task<>()> notificationStep;  // the notification screen (none here)
  std::function<bool()> shellOnScreen;
};

// Notification step: once at a time, only while the shell is shown and the meter is on.
QCoro::Task<> ensureNotifications(const BootHooks& hooks, bool& busy);
// Boot sequence after the shell's first frame: update check started first and awaited last,
// configuration to the meter, then (meter on) start, onboarded, notification step, usage.
QCoro::Task<> bootMeter(BootHooks hooks, std::shared_ptr<bool> busy);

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
  VelmoraApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history, QObject* parent = nullptr);
  ~VelmoraApp() override;

  // The root QML sees as "App" in that engine; provide it before any component uses it.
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
  void setDevOverrides(const DevOverrides& dev) { dev_ = dev; }

  // The root's first build: the live controller comes to life here.
  void rootBuilt();
  // Settles the theme the root's first build asks for, before the root is made, so that
  // its first frame already shows it (no fade in from the default).
  void prepareFirstFrame();
  // Which objects exist, in creation order (for tests and the log).
  QStringList created() const { return created_; }

  // The page for a destination: the page's own file once its issue has added it, else an
  // honest placeholder with the page's title.
  Q_INVOKABLE QUrl pageUrl(int index) const;
  // Display formatting for the shell's live footer.
  Q_INVOKABLE QString formatLiveSpeed(bool bits, double bytesPerSecond) const;
  Q_INVOKABLE QString formatBytes(double bytes) const;
  Q_INVOKABLE QString networkLabel(const QString& kind) const;
  // The boot sequence after the shell's first frame, and the notification step.
  Q_INVOKABLE void bootMeter(QObject* shell);
  Q_INVOKABLE void ensureNotifications(QObject* shell);
  // Opens the maker's web site; says so at the bottom of the window when it cannot.
  Q_INVOKABLE void openCompanyWebsite(QObject* context);
  // Shares a text through the host's share sheet, or copies it (the support page).
  Q_INVOKABLE void shareOrCopy(QObject* context, const QString& text);
  Q_INVOKABLE QString shareText() const;
  // Starts a test from the shell (Ctrl+R) unless one is already running.
  Q_INVOKABLE bool testBusy() const;

 Q_SIGNALS:
  void windowShownChanged();
  void controllerCreated(const QString& name);

 private:
  friend std::unique_ptr<VelmoraApp> createApp(PreferencesStore*, std::shared_ptr<JsonHistoryStore>);
  void note(const QString& name);
  void applyTheme();
  BootHooks bootHooks(QObject* shell);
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
};

// Makes the root with its app-wide controllers (the history controller starts loading now).
std::unique_ptr<VelmoraApp> createApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history);

}  // namespace vlm::app
