/*
 * Builds the app's long-lived controllers and hands them to QML through one root object per
 * engine. createApp makes the root and its history controller first; the others come from the
 * factories in make when a getter is first called, and are then kept. The getters share one rule:
 * once useParts has run, nothing is made or deleted here. The root has to be given to an engine
 * with provide before QML asks for it through create. After that, rootBuilt settles the theme and
 * connects the meter, and bootMeter and ensureNotifications start detached coroutines over hooks
 * that tolerate objects going away.
 */
#include "app.h"

#include <QDesktopServices>
#include <QFile>
#include <QQuickItem>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlEngine>

#include "core/detached.h"
#include "core/format.h"
#include "core/preferences_store.h"
#include "core/settings_controller.h"
#include "core/theme.h"
#include "features/live/live_controller.h"
#include "desktop/share.h"
#include "desktop/meter_channel.h"
#include "data/json_history_store.h"
#include "desktop/desktop_meter.h"
#include "features/history/history_controller.h"
#include "features/speedtest/speed_test_controller.h"
#include "features/update/update_checker.h"
#include "features/update/windows_updater.h"
#include "widgets/card_shadow.h"
#include "widgets/enter_presses.h"
#include "widgets/toast.h"

namespace vlm::app {

// ---- The controllers, as the root makes them ------------------------------------------------
// A missing store leaves its controller out: pages built without it show what they can.

namespace make {
// SettingsController over the preferences store, sending its meter configuration through
// the meter channel.
SettingsController* settingsController(PreferencesStore* store, const MeterChannel& meter, QObject* parent) {
  if (!store) return nullptr;
  auto* settings = new SettingsController(*store, parent);
  settings->setMeterLink({[meter](const QVariantMap& c) -> QCoro::Task<> { return meter.setConfig(c); },
                          [meter]() -> QCoro::Task<> {
                            // The link's start has no result to give, so whether the meter really
                            // started is dropped here; the startMeter hook in bootHooks keeps it.
                            QCoro::Task<bool> starting = meter.start();
                            co_await starting;
                          },
                          [meter]() -> QCoro::Task<> { return meter.stop(); }});
  return settings;
}
// HistoryController over the history store; its first load starts at construction.
HistoryController* historyController(std::shared_ptr<JsonHistoryStore> store, QObject* parent) {
  if (!store) return nullptr;
  return new HistoryController(std::move(store), parent);
}
// SpeedTestController over the history controller, asking the meter for the network kind.
SpeedTestController* speedTestController(HistoryController* h, const DevOverrides& dev, const MeterChannel& meter,
                                         QObject* parent) {
  // A null history store gives a null history controller, which in turn gives no speed test
  // controller here.
  if (!h) return nullptr;
  SpeedTestEngineOptions options;
  options.base = dev.speedTestBase;
  options.extraCaPem = dev.speedTestCaPem;
  // The lambda asks the meter when it is called, so the network kind is not fixed at construction.
  return new SpeedTestController(
      h, [meter] { return meter.networkType(); }, std::move(options), parent);
}
// LiveController.
LiveController* liveController(const MeterChannel& meter, QObject* parent) {
  // Needs no store, so a live controller is made even when there are no preferences or history; it
  // takes ownership of its feed and clock.
  return new LiveController(std::make_unique<MeterFeed>(meter),
                            std::make_unique<TimerClock>(LiveController::kRefreshEvery), parent);
}
// UpdateChecker over the preferences store; its init is started and not awaited. An update
// that installs itself quits through the meter.
UpdateChecker* updateChecker(PreferencesStore* store, const DevOverrides& dev, const MeterChannel& meter,
                             QObject* parent) {
  if (!store) return nullptr;
  UpdateCheckerOptions options;
  options.fetch.siteUrl = dev.site;
  options.fetch.extraCaPem = dev.siteCaPem;
  // The installer is built when this factory is called; the captured channel is a copy, so it does
  // not depend on the caller's reference staying valid.
  options.makeInstaller = [meter] {
    WindowsInstallerOptions installer;
    installer.meter = meter;
    return windowsInstaller(std::move(installer));
  };
  auto* checker = new UpdateChecker(*store, std::move(options), parent);
  runDetached(checker->init());
  return checker;
}
// UpdateChecker.checkIfDue.
QCoro::Task<> checkUpdateIfDue(UpdateChecker* checker) {
  // With no checker the task completes at once, so bootMeter can await it without a special case.
  if (!checker) co_return;
  QCoro::Task<> due = checker->checkIfDueTask();
  co_await due;
}
}  // namespace make

// ---- VelmoraApp -------------------------------------------------------------------------

VelmoraApp::VelmoraApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history, DevOverrides dev,
                       MeterChannel meter, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      historyStore_(std::move(history)),
      dev_(std::move(dev)),
      meter_(std::move(meter)) {}

VelmoraApp::~VelmoraApp() {
  // Controllers given through useParts stay the caller's to delete.
  if (givenParts_) return;
  // Disposed with the root, innermost first; the history controller is not the root's.
  delete updates_;
  // A controller that was never read is still null, and deleting null does nothing.
  delete live_;
  delete speedTest_;
  delete settings_;
}

namespace {
// Key shared by provide and create. The root is stored on the engine itself, so two engines can
// have different roots.
const char kAppProperty[] = "_velmoraApp";
}

void VelmoraApp::provide(QQmlEngine* engine, VelmoraApp* app) {
  // Stored as a QObject pointer because create reads it back as that exact type before casting
  // down.
  engine->setProperty(kAppProperty, QVariant::fromValue(static_cast<QObject*>(app)));
  MeterChannel::provide(engine, app ? app->meter_.meter() : nullptr);
  CardShadowProvider::install(engine);
  EnterPresses::install();
}

// Returns null when no root was provided for this engine.
VelmoraApp* VelmoraApp::create(QQmlEngine* engine, QJSEngine*) {
  auto* app = qobject_cast<VelmoraApp*>(engine->property(kAppProperty).value<QObject*>());
  // The root belongs to whoever made it, never to the engine.
  if (app) QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
  return app;
}

// Call it before reading controllers: the pointers are simply overwritten, and the flag then stops
// both lazy creation and deletion.
void VelmoraApp::useParts(const Parts& parts) {
  givenParts_ = true;
  settings_ = parts.settings;
  history_ = parts.history;
  speedTest_ = parts.speedTest;
  live_ = parts.live;
  updates_ = parts.updates;
}

void VelmoraApp::note(const QString& name) { created_ << name; }

SettingsController* VelmoraApp::settings() {
  if (!settings_ && !givenParts_) {
    // Made without a parent, so that the destructor decides the order of deletion rather than Qt's
    // child cleanup.
    settings_ = make::settingsController(preferences_, meter_, nullptr);
    note(QStringLiteral("SettingsController"));
    if (settings_) connect(settings_, &SettingsController::appearanceChanged, this, &VelmoraApp::applyTheme);
  }
  return settings_;
}

void VelmoraApp::applyTheme() {
  auto& theme = AppTheme::instance();
  // Reads the field, not settings(), so applying a theme never creates the controller; callers
  // that want saved values call settings() first.
  SettingsController* s = settings_;
  ThemeMode mode = s ? s->themeMode() : ThemeMode::System;
  // A development override beats the saved choice: "dark" wins over a saved light mode, while any
  // text other than the two names leaves the saved mode alone.
  if (dev_.theme == QLatin1String("light")) mode = ThemeMode::Light;
  if (dev_.theme == QLatin1String("dark")) mode = ThemeMode::Dark;
  QColor seed = s ? s->seed() : QColor::fromRgba(AppTheme::kDefaultSeed);
  if (dev_.accent.isValid()) seed = dev_.accent;
  theme.setThemeMode(mode);
  theme.setSeed(seed);
}

SpeedTestController* VelmoraApp::speedTest() {
  if (!speedTest_ && !givenParts_) {
    speedTest_ = make::speedTestController(history_, dev_, meter_, nullptr);
    note(QStringLiteral("SpeedTestController"));
  }
  return speedTest_;
}

LiveController* VelmoraApp::live() {
  if (!live_ && !givenParts_) {
    live_ = make::liveController(meter_, nullptr);
    note(QStringLiteral("LiveController"));
  }
  return live_;
}

UpdateChecker* VelmoraApp::updates() {
  if (!updates_ && !givenParts_) {
    updates_ = make::updateChecker(preferences_, dev_, meter_, nullptr);
    note(QStringLiteral("UpdateChecker"));
  }
  return updates_;
}

void VelmoraApp::prepareFirstFrame() {
  settings();
  applyTheme();
  AppTheme::instance().finishAnimation();
}

void VelmoraApp::rootBuilt() {
  // The root's first build reads the settings (so they exist from here on) and shows the
  // theme they ask for at once; later changes animate.
  settings();
  applyTheme();
  AppTheme::instance().finishAnimation();
  live();
  // The page gate follows the meter's window-shown value.
  if (auto* meter = meter_.meter()) {
    // The unique connection keeps a repeated rootBuilt from making the signal fire twice per
    // change.
    connect(meter, &DesktopMeter::windowShownChanged, this, &VelmoraApp::windowShownChanged, Qt::UniqueConnection);
  }
}

bool VelmoraApp::windowShown() const { return meter_.windowShown(); }

QUrl VelmoraApp::pageUrl(int index) const {
  static const char* pages[] = {"LiveScreen", "SpeedTestScreen", "UsageScreen", "HistoryScreen", "SettingsScreen"};
  // The bound must match the table above, whose order defines the page numbers: 1 gives
  // SpeedTestScreen.qml, while -1 and 5 give an empty URL.
  if (index < 0 || index > 4) return {};
  return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/%1.qml").arg(QLatin1String(pages[index])));
}

void VelmoraApp::openCompanyWebsite(QQuickItem* context) {
  // Turns null if the item is destroyed while the opener runs, in which case no message is shown.
  QPointer<QQuickItem> alive(context);
  const QUrl site(QString::fromLatin1(kCompanyUrl));
  const bool opened = openUrl_ ? openUrl_(site) : QDesktopServices::openUrl(site);
  if (!opened && alive && alive->window()) Toasts::instance().show(QStringLiteral("Couldn\u2019t open the browser"));
}

bool VelmoraApp::testBusy() const {
  // Looks at the field because speedTest() would create the controller just to answer no.
  if (!speedTest_) return false;
  return speedTest_->busy();
}

BootHooks VelmoraApp::bootHooks(QQuickItem* shell) {
  QPointer<QQuickItem> alive(shell);
  BootHooks h;
  // The getters create these controllers if needed. Guarded pointers are captured because the
  // hooks run across suspensions, during which a controller may be deleted.
  QPointer<SettingsController> settings = this->settings();
  QPointer<LiveController> live = this->live();
  QPointer<UpdateChecker> updates = this->updates();
  h.checkUpdateIfDue = [updates]() -> QCoro::Task<> { co_await make::checkUpdateIfDue(updates); };
  h.syncNative = [settings]() -> QCoro::Task<> {
    if (settings) co_await settings->syncNative();
  };
  // False without settings, which makes bootMeter skip the meter's start and the onboarding mark.
  h.meterEnabled = [settings] { return settings && settings->meterEnabled(); };
  // A local copy lets the hook capture the channel instead of this root.
  const MeterChannel meter = meter_;
  h.startMeter = [meter]() -> QCoro::Task<bool> { return meter.start(); };
  h.refreshUsage = [live]() -> QCoro::Task<> {
    if (live) co_await live->refreshUsage();
  };
  h.setOnboarded = [settings] {
    if (settings) settings->setOnboarded();
  };
  // Completes immediately, so ensureNotifications goes straight on to refreshing the usage.
  h.notificationStep = []() -> QCoro::Task<> { co_return; };
  // Tests that the shell item still exists, not that it is visible.
  h.shellOnScreen = [alive] { return !alive.isNull(); };
  return h;
}

// The qualified name is needed because this method hides the free function. Sharing the busy flag
// with ensureNotifications keeps two notification steps from overlapping.
void VelmoraApp::bootMeter(QQuickItem* shell) { runDetached(vlm::app::bootMeter(bootHooks(shell), notificationBusy_)); }

void VelmoraApp::ensureNotifications(QQuickItem* shell) {
  auto busy = notificationBusy_;
  auto hooks = bootHooks(shell);
  // Hooks and flag are passed as parameters, not captured: parameters live in the coroutine's
  // frame, while the lambda itself is gone after this statement. The awaited function takes both
  // by reference, so they must last until it ends.
  runDetached([](BootHooks hooks, std::shared_ptr<bool> busy) -> QCoro::Task<> {
    co_await vlm::app::ensureNotifications(hooks, *busy);
  }(std::move(hooks), busy));
}

std::unique_ptr<VelmoraApp> createApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history,
                                      DevOverrides dev, MeterChannel meter) {
  // The history store is copied, not moved, because the history controller made next needs it too.
  auto app = std::make_unique<VelmoraApp>(preferences, history, std::move(dev), std::move(meter));
  // The history controller is made here and starts loading before the root is shown.
  app->history_ = make::historyController(history, nullptr);
  app->note(QStringLiteral("HistoryController"));
  return app;
}

}  // namespace vlm::app
