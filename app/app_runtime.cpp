#include "app_runtime.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include "app.h"
#include "app_fonts.h"
#include "core/app_log.h"
#include "core/detached.h"
#include "core/app_lifecycle.h"
#include "core/frame_pacing.h"
#include "core/preferences_store.h"
#include "core/shutdown.h"
#include "core/theme.h"
#include "data/json_history_store.h"
#include "desktop/desktop_meter.h"
#include "desktop/meter_channel.h"
#include "widgets/text_fit.h"
#include "core/data_dir.h"

namespace vlm::app {
namespace {
// The application font's size at normal text: tooltips, menus and input fields.
constexpr int kBaseFontPixels = 14;
}  // namespace

QCoro::Task<> runStartup(StartupSteps s) {
  s.registerFontLicenses();
  s.initUiBinding();
  s.requestEdgeToEdge();
  co_await s.initLog();
  co_await s.checkPreferencesFile();
  co_await s.loadPreferences();
  co_await s.initCrashReporting();
  co_await s.openHistory();
  co_await s.initMeter();
  s.showRoot();
}

QObject* createSized(QQmlComponent& component, QSizeF size) {
  // Made at zero and sized after, the shell would first build its narrow layout (the bottom
  // bar, the pages' single column), then take it down and lay everything out again.
  return component.createWithInitialProperties(
      {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
}

AppRuntime::AppRuntime(AppContext* context) : context_(context), dev_(DevOverrides::fromEnvironment()) {}

AppRuntime::~AppRuntime() {
  FrameScheduler::setWindow(nullptr);
  rootTypes_.reset();
  delete root_.data();
  engine_.reset();
  app_.reset();
  preferences_.reset();
  // The meter goes last, and unhooked first: nothing may reach it once it is gone.
  if (meter_) {
    context_->setExitRequestHandler({});
    meter_.reset();
  }
}

QUrl AppRuntime::rootUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Main.qml")); }

bool AppRuntime::rootTypesReady() const { return rootTypes_ && rootTypes_->isReady(); }

QQuickWindow* AppRuntime::window() const { return static_cast<QQuickWindow*>(context_->window()); }

void AppRuntime::initUiBinding() {
  if (engine_) return;
  loadBundledFonts();
  // Everything without a style of its own (tooltips, menus, input fields) is Manrope too; its
  // size follows the system's text size (applySystemSettings).
  QFont base(QStringLiteral("Manrope"));
  base.setPixelSize(kBaseFontPixels);
  QGuiApplication::setFont(base);
  engine_ = std::make_unique<QQmlEngine>();
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  // The root's types (its imports, the controls and effects modules they load) are resolved
  // on the QML loader thread while the steps before the root run; nothing is created yet.
  rootTypes_ = std::make_unique<QQmlComponent>(engine_.get());
  rootTypes_->loadUrl(rootUrl(), QQmlComponent::Asynchronous);
  FrameScheduler::setWindow(window());
  followSystemSettings();
}

void applySystemSettings(const SystemSettings& s, double forcedTextScale) {
  AppTheme::instance().setSystemDark(s.dark);
  // A forced text size (screenshots) holds against the system's changes too.
  TextFit::setGlobalPlatformScale(forcedTextScale > 0 ? forcedTextScale : s.textScale);
  QFont base = QGuiApplication::font();
  const int pixels = qMax(1, qRound(kBaseFontPixels * TextFit::globalPlatformScale()));
  if (base.pixelSize() != pixels) {
    base.setPixelSize(pixels);
    QGuiApplication::setFont(base);
  }
  AppLifecycle::instance().setReducedMotion(s.reducedMotion);
}

void AppRuntime::followSystemSettings() {
  // The host reads the settings before the app starts: the first frame follows them, and
  // every later change arrives through the handler (the theme animates to it).
  const double forced = dev_.textScale;
  applySystemSettings(context_->systemSettings(), forced);
  context_->setSystemSettingsHandler([forced](const SystemSettings& s) { applySystemSettings(s, forced); });
}

StartupSteps AppRuntime::steps() {
  StartupSteps s;
  s.registerFontLicenses = [] { registerFontLicenses(LicenseRegistry::app()); };
  s.initUiBinding = [this] { initUiBinding(); };
  // The platform's edge-to-edge request has no meaning for a desktop window.
  s.requestEdgeToEdge = [] {};
  s.initLog = []() -> QCoro::Task<> {
    auto& log = AppLog::instance();
    co_await log.init();
    log.installHooks();
    log.i(QStringLiteral("App start (release)"));
  };
  s.checkPreferencesFile = []() -> QCoro::Task<> {
    if (setAsideDamagedPreferences(desktopDataDir())) {
      AppLog::instance().w(QStringLiteral("Settings file was damaged: kept aside, settings reset"));
    }
    co_return;
  };
  s.loadPreferences = [this]() -> QCoro::Task<> {
    preferences_ = std::make_unique<PreferencesStore>(desktopDataDir());
    co_await preferences_->load();
  };
  s.initCrashReporting = []() -> QCoro::Task<> { co_await CrashReporting::init(); };
  s.openHistory = [this]() -> QCoro::Task<> {
    QCoro::Task<std::shared_ptr<JsonHistoryStore>> opening = JsonHistoryStore::open(
        QDir(desktopDataDir()).filePath(QString::fromLatin1(JsonHistoryStore::kFileName)), ending_.check());
    history_ = co_await opening;
  };
  s.initMeter = [this]() -> QCoro::Task<> {
    DesktopMeter::InitOptions options;
    if (dev_.meterTick.count() > 0) options.tickInterval = dev_.meterTick;
    options.usageWriteHold = dev_.usageWriteHold;
    options.stopping = ending_.check();
    QCoro::Task<std::unique_ptr<DesktopMeter>> opening = DesktopMeter::open(*preferences_, *context_, options);
    meter_ = co_await opening;
  };
  s.showRoot = [this] { showRoot(); };
  return s;
}

void AppRuntime::start() {
  // A load still running on a pool thread when the loop ends gives up rather than holding
  // the process open.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [ending = ending_] { ending.raise(); });
  runDetached(runStartup(steps()));
}

void AppRuntime::tellSettledPage() {
  const QString page = pageStack_ ? pageStack_->property("settledPage").toString() : QString();
  if (!page.isEmpty()) context_->setPageReady(page.toStdString());
}

bool AppRuntime::showRoot() {
  if (root_) return true;
  initUiBinding();
  app_ = createApp(preferences_.get(), history_, dev_, MeterChannel(meter_.get()));
  app_->prepareFirstFrame();
  VelmoraApp::provide(engine_.get(), app_.get());
  QQmlComponent component(engine_.get());
  // Finds the types resolved since the UI binding was made (waiting for them if need be).
  component.loadUrl(rootUrl());
  rootTypes_.reset();
  QQuickWindow* win = window();
  // Pages made ahead of their first visit are incubated in the gaps between this window's frames.
  if (!engine_->incubationController()) engine_->setIncubationController(win->incubationController());
  QObject* object = createSized(component, QSizeF(win->size()));
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    AppLog::instance().e(QStringLiteral("Cannot create the root"), component.errorString());
    delete object;
    return false;
  }
  win->setTitle(app_->title());
  item->setParentItem(win->contentItem());
  QObject::connect(win, &QWindow::widthChanged, item, [item, win] { item->setWidth(win->width()); });
  QObject::connect(win, &QWindow::heightChanged, item, [item, win] { item->setHeight(win->height()); });
  root_ = item;
  app_->rootBuilt();
  rootShown_ = true;
  // The shell's boot sequence runs once the first frame is drawn; each return to the
  // foreground runs its notification step.
  QPointer<QQuickItem> shell = item->findChild<QQuickItem*>(QStringLiteral("home-shell"));
  QPointer<VelmoraApp> app = app_.get();
  context_->runAfterFirstFrame([app, shell] {
    if (app && shell) app->bootMeter(shell);
  });
  connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, app_.get(), [app, shell](bool resumed) {
    if (resumed && app && shell) app->ensureNotifications(shell);
  });
  // The engine traces each page's first frame (tools/screenshot waits for it).
  pageStack_ = item->findChild<QObject*>(QStringLiteral("page-stack"));
  if (pageStack_)
    QQmlProperty(pageStack_, QStringLiteral("settledPage")).connectNotifySignal(this, SLOT(tellSettledPage()));
  tellSettledPage();
  context_->setRootReady();
  Q_EMIT rootShown();
  return true;
}

}  // namespace vlm::app
