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
#include "widgets/toast.h"

namespace vlm::app {

// ---- Licences and fonts -----------------------------------------------------------------

namespace {
QString assetText(const QString& path) {
  static QHash<QString, QString> cache;  // the asset bundle caches what it loaded
  auto it = cache.find(path);
  if (it != cache.end()) return *it;
  QFile f(QStringLiteral(":/") + path);
  QString text;
  if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
  cache.insert(path, text);
  return text;
}
}  // namespace

void registerFontLicenses() {
  LicenseRegistry::addCollector([] {
    QList<LicenseEntry> out;
    for (const QString& font : {QStringLiteral("Manrope"), QStringLiteral("Outfit")}) {
      out.push_back({{font}, assetText(QStringLiteral("assets/fonts/") + font.toLower() + QStringLiteral("/OFL.txt"))});
    }
    return out;
  });
}

bool loadBundledFonts() {
  static int loaded = -1;
  if (loaded >= 0) return loaded > 0;
  int ok = 0;
  for (const char* w : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"}) {
    ok += QFontDatabase::addApplicationFont(
              QStringLiteral(":/assets/fonts/manrope/Manrope-%1.ttf").arg(QLatin1String(w))) >= 0;
  }
  for (int w : {400, 500, 600, 700, 800}) {
    ok += QFontDatabase::addApplicationFont(
              QStringLiteral(":/assets/fonts/outfit/outfit-latin-%1-normal.woff").arg(w)) >= 0;
  }
  // Copies whose default digits are tabular (see assets.cmake).
  for (const char* w : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"}) {
    ok += QFontDatabase::addApplicationFont(
              QStringLiteral(":/assets/fonts/manrope/ManropeTabular-%1.ttf").arg(QLatin1String(w))) >= 0;
  }
  for (int w : {400, 500, 600, 700, 800}) {
    ok += QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/outfit/OutfitTabular-%1.ttf").arg(w)) >= 0;
  }
  loaded = ok == 20 ? 1 : 0;
  return loaded > 0;
}

DevOverrides DevOverrides::fromEnvironment() {
  DevOverrides d;
  const QString theme = qEnvironmentVariable("VELMORA_DEV_THEME");
  if (theme == QLatin1String("light") || theme == QLatin1String("dark")) d.theme = theme;
  bool ok = false;
  const int page = qEnvironmentVariable("VELMORA_DEV_PAGE").toInt(&ok);
  if (ok && page >= 0 && page <= 4) d.page = page;
  const QString accent = qEnvironmentVariable("VELMORA_DEV_ACCENT");
  if (!accent.isEmpty()) d.accent = QColor(accent);
  readServiceOverride("VELMORA_DEV_SPEEDTEST", d.speedTestBase, d.speedTestCaPem);
  QUrl site;
  if (readServiceOverride("VELMORA_DEV_SITE", site, d.siteCaPem)) d.site = site.toString();
  return d;
}

bool DevOverrides::readServiceOverride(const char* name, QUrl& base, QByteArray& caPem) {
  const QString value = qEnvironmentVariable(name);
  if (value.isEmpty()) return false;
  const int cut = value.indexOf(QLatin1Char(';'));
  const QUrl url(cut < 0 ? value : value.left(cut));
  // Only an absolute https address: anything else would quietly talk to the wrong thing.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
  base = url;
  if (cut >= 0) {
    QFile ca(value.mid(cut + 1));
    if (ca.open(QIODevice::ReadOnly)) caPem = ca.readAll();
  }
  return true;
}

double DevOverrides::textScaleFromEnvironment() {
  bool ok = false;
  const double scale = qEnvironmentVariable("VELMORA_DEV_TEXT_SCALE").toDouble(&ok);
  return ok && scale >= 0.5 && scale <= 3.0 ? scale : 0.0;
}

// ---- Seams ------------------------------------------------------------------------------
// Each of these is filled by the issue that builds the piece; until then the piece is absent
// and the shell shows what it can without it.

namespace seam {
// SettingsController over the preferences store, sending its meter configuration through
// the meter channel.
SettingsController* makeSettingsController(PreferencesStore* store, QObject* parent) {
  if (!store) return nullptr;
  auto* settings = new SettingsController(*store, parent);
  settings->setMeterLink({[](const QVariantMap& c) -> QCoro::Task<> { co_await MeterChannel::setConfig(c); },
                          []() -> QCoro::Task<> { co_await MeterChannel::start(); },
                          []() -> QCoro::Task<> { co_await MeterChannel::stop(); }});
  return settings;
}
// HistoryController over the history store; its first load starts at construction.
HistoryController* makeHistoryController(std::shared_ptr<JsonHistoryStore> store, QObject* parent) {
  if (!store) return nullptr;
  return new HistoryController(std::move(store), parent);
}
// SpeedTestController over the history controller.
SpeedTestController* makeSpeedTestController(HistoryController* h, const DevOverrides& dev, QObject* parent) {
  if (!h) return nullptr;
  SpeedTestEngineOptions options;
  options.base = dev.speedTestBase;
  options.extraCaPem = dev.speedTestCaPem;
  return new SpeedTestController(h, {}, std::move(options), parent);
}
// LiveController.
LiveController* makeLiveController(QObject* parent) {
  return new LiveController(std::make_unique<MeterFeed>(), std::make_unique<TimerClock>(LiveController::kRefreshEvery),
                            parent);
}
// UpdateChecker over the preferences store; its init is started and not awaited.
UpdateChecker* makeUpdateChecker(PreferencesStore* store, const DevOverrides& dev, QObject* parent) {
  if (!store) return nullptr;
  UpdateCheckerOptions options;
  options.fetch.siteUrl = dev.site;
  options.fetch.extraCaPem = dev.siteCaPem;
  auto* checker = new UpdateChecker(*store, std::move(options), parent);
  runDetached(checker->init());
  return checker;
}
// UpdateChecker.checkIfDue.
QCoro::Task<> checkUpdateIfDue(UpdateChecker* checker) {
  if (!checker) co_return;
  QCoro::Task<> due = checker->checkIfDueTask();
  co_await due;
}
}  // namespace seam

// ---- VelmoraApp -------------------------------------------------------------------------

VelmoraApp::VelmoraApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      historyStore_(std::move(history)),
      dev_(DevOverrides::fromEnvironment()) {}

VelmoraApp::~VelmoraApp() {
  if (givenParts_) return;
  // Disposed with the root, innermost first; the history controller is not the root's.
  delete updates_;
  delete live_;
  delete speedTest_;
  delete settings_;
}

namespace {
const char kAppProperty[] = "_velmoraApp";
}

void VelmoraApp::provide(QQmlEngine* engine, VelmoraApp* app) {
  engine->setProperty(kAppProperty, QVariant::fromValue(static_cast<QObject*>(app)));
}

VelmoraApp* VelmoraApp::create(QQmlEngine* engine, QJSEngine*) {
  auto* app = qobject_cast<VelmoraApp*>(engine->property(kAppProperty).value<QObject*>());
  // The root belongs to whoever made it, never to the engine.
  if (app) QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
  return app;
}

void VelmoraApp::useParts(const Parts& parts) {
  givenParts_ = true;
  settings_ = parts.settings;
  history_ = parts.history;
  speedTest_ = parts.speedTest;
  live_ = parts.live;
  updates_ = parts.updates;
}

void VelmoraApp::note(const QString& name) {
  created_ << name;
  Q_EMIT controllerCreated(name);
}

SettingsController* VelmoraApp::settings() {
  if (!settings_ && !givenParts_) {
    settings_ = seam::makeSettingsController(preferences_, nullptr);
    note(QStringLiteral("SettingsController"));
    if (settings_) connect(settings_, &SettingsController::changed, this, &VelmoraApp::applyTheme);
  }
  return settings_;
}

void VelmoraApp::applyTheme() {
  auto& theme = AppTheme::instance();
  SettingsController* s = settings_;
  ThemeMode mode = s ? s->themeMode() : ThemeMode::System;
  if (dev_.theme == QLatin1String("light")) mode = ThemeMode::Light;
  if (dev_.theme == QLatin1String("dark")) mode = ThemeMode::Dark;
  QColor seed = s ? s->seed() : QColor::fromRgba(AppTheme::kDefaultSeed);
  if (dev_.accent.isValid()) seed = dev_.accent;
  theme.setThemeMode(mode);
  theme.setSeed(seed);
}

SpeedTestController* VelmoraApp::speedTest() {
  if (!speedTest_ && !givenParts_) {
    speedTest_ = seam::makeSpeedTestController(history_, dev_, nullptr);
    note(QStringLiteral("SpeedTestController"));
  }
  return speedTest_;
}

LiveController* VelmoraApp::live() {
  if (!live_ && !givenParts_) {
    live_ = seam::makeLiveController(nullptr);
    note(QStringLiteral("LiveController"));
  }
  return live_;
}

UpdateChecker* VelmoraApp::updates() {
  if (!updates_ && !givenParts_) {
    updates_ = seam::makeUpdateChecker(preferences_, dev_, nullptr);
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
  if (auto* meter = MeterChannel::liveStream()) {
    connect(meter, &DesktopMeter::windowShownChanged, this, &VelmoraApp::windowShownChanged, Qt::UniqueConnection);
  }
}

bool VelmoraApp::windowShown() const { return MeterChannel::windowShown(); }

QUrl VelmoraApp::pageUrl(int index) const {
  static const char* pages[] = {"LiveScreen", "SpeedTestScreen", "UsageScreen", "HistoryScreen", "SettingsScreen"};
  if (index < 0 || index > 4) return {};
  const QString real = QStringLiteral(":/qt/qml/Velmora/%1.qml").arg(QLatin1String(pages[index]));
  if (QFile::exists(real)) return QUrl(QStringLiteral("qrc") + real);
  return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/PagePlaceholder.qml"));
}

QString VelmoraApp::formatLiveSpeed(bool bits, double v) const { return vlm::app::formatLiveSpeed(bits, v).text(); }

QString VelmoraApp::formatBytes(double bytes) const { return vlm::app::formatBytes(bytes); }

QString VelmoraApp::networkLabel(const QString& kind) const { return vlm::app::networkLabel(kind); }

void VelmoraApp::openCompanyWebsite(QObject* context) {
  QPointer<QObject> alive(context);
  const QUrl site(QString::fromLatin1(kCompanyUrl));
  const bool opened = openUrl_ ? openUrl_(site) : QDesktopServices::openUrl(site);
  auto* item = qobject_cast<QQuickItem*>(alive.data());
  if (!opened && item && item->window()) Toasts::instance().show(QStringLiteral("Couldn\u2019t open the browser"));
}

void VelmoraApp::shareOrCopy(QObject* context, const QString& text) {
  runDetached(vlm::app::shareOrCopy(qobject_cast<QQuickItem*>(context), text));
}

QString VelmoraApp::shareText() const { return vlm::app::shareText(); }

bool VelmoraApp::testBusy() const {
  if (!speedTest_) return false;
  return speedTest_->busy();
}

BootHooks VelmoraApp::bootHooks(QObject* shell) {
  QPointer<QObject> alive(shell);
  BootHooks h;
  QPointer<SettingsController> settings = this->settings();
  QPointer<LiveController> live = this->live();
  QPointer<UpdateChecker> updates = this->updates();
  h.checkUpdateIfDue = [updates]() -> QCoro::Task<> { co_await seam::checkUpdateIfDue(updates); };
  h.syncNative = [settings]() -> QCoro::Task<> {
    if (settings) co_await settings->syncNative();
  };
  h.meterEnabled = [settings] { return settings && settings->meterEnabled(); };
  h.startMeter = []() -> QCoro::Task<bool> { co_return co_await MeterChannel::start(); };
  h.refreshUsage = [live]() -> QCoro::Task<> {
    if (live) co_await live->refreshUsage();
  };
  h.setOnboarded = [settings] {
    if (settings) settings->setOnboarded();
  };
  h.notificationStep = []() -> QCoro::Task<> { co_return; };
  h.shellOnScreen = [alive] { return !alive.isNull(); };
  return h;
}

void VelmoraApp::bootMeter(QObject* shell) { runDetached(vlm::app::bootMeter(bootHooks(shell), notificationBusy_)); }

void VelmoraApp::ensureNotifications(QObject* shell) {
  auto busy = notificationBusy_;
  auto hooks = bootHooks(shell);
  runDetached([](BootHooks hooks, std::shared_ptr<bool> busy) -> QCoro::Task<> {
    co_await vlm::app::ensureNotifications(hooks, *busy);
  }(std::move(hooks), busy));
}

// ---- Boot sequence ----------------------------------------------------------------------

QCoro::Task<> ensureNotifications(const BootHooks& h, bool& busy) {
  if (busy || !h.shellOnScreen() || !h.meterEnabled()) co_return;
  busy = true;
  try {
    co_await h.notificationStep();
  } catch (...) {
    busy = false;
    throw;
  }
  busy = false;
  if (h.shellOnScreen()) co_await h.refreshUsage();
}

QCoro::Task<> bootMeter(BootHooks h, std::shared_ptr<bool> busy) {
  // The update check runs beside the meter's start: started first, awaited last.
  auto check = h.checkUpdateIfDue();
  co_await h.syncNative();
  if (h.meterEnabled()) {
    auto started = [](BootHooks h) -> QCoro::Task<> {
      co_await h.startMeter();  // false (not started) still refreshes the usage
      co_await h.refreshUsage();
    }(h);
    h.setOnboarded();
    co_await ensureNotifications(h, *busy);
    co_await started;
  }
  co_await check;
}

std::unique_ptr<VelmoraApp> createApp(PreferencesStore* preferences, std::shared_ptr<JsonHistoryStore> history) {
  auto app = std::make_unique<VelmoraApp>(preferences, history);
  // The history controller is made here and starts loading before the root is shown.
  app->history_ = seam::makeHistoryController(history, nullptr);
  app->note(QStringLiteral("HistoryController"));
  return app;
}

}  // namespace vlm::app
