// The meter itself: its start-up, the one-second tick, the meter switch, the taskbar facts,
// saving and the exit request. The tray, the meter API and the host calls live in its parts
// (TrayRenderer, MeterApi, HostCaller).
#include "desktop/desktop_meter.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cmath>
#include <exception>
#include <utility>

#include "core/app_log.h"
#include "core/detached.h"
#include "core/format.h"
#include "core/data_dir.h"
#include "core/preferences_store.h"
#include "desktop/meter_images.h"
#include "desktop/tick_math.h"
#include "core/error_text.h"
#include "core/preference_keys.h"

namespace vlm::app {

namespace {

// Cadences in ticks (one a second). The tray menu's totals every 10 s: the menu is seldom
// open, and rebuilding it costs more than the icon. Usage saved every 30 s: a crash loses at
// most that much, and the disk sees two writes a minute. A failing counter read logged once
// a minute: a broken adapter must not fill the log with a line a second.
constexpr int64_t kMenuEveryTicks = 10;
constexpr int64_t kSaveEveryTicks = 30;
constexpr int64_t kReadFailureLogEveryTicks = 60;

// Clears a flag when the scope ends, also by an exception.
struct FlagGuard {
  bool* flag;
  ~FlagGuard() { release(); }
  void release() {
    if (flag) *flag = false;
    flag = nullptr;
  }
};

const EncodableValue* argOf(const EncodableValue& args, const char* key) {
  const EncodableValue* v = findKey(args, key);
  return v && !v->isNull() ? v : nullptr;
}

}  // namespace

DesktopMeter::Config DesktopMeter::configFrom(std::optional<bool> meterEnabled, std::optional<bool> meterBits,
                                              std::optional<int64_t> iconMode, std::optional<bool> taskbarMeter,
                                              std::optional<int64_t> seed) {
  Config c;
  c.enabled = meterEnabled.value_or(true);
  c.unitBits = meterBits.value_or(false);
  static const QString kModes[] = {QStringLiteral("total"), QStringLiteral("download"), QStringLiteral("upload")};
  c.iconMode = kModes[std::clamp<int64_t>(iconMode.value_or(0), 0, 2)];
  c.taskbarMeter = taskbarMeter.value_or(true);
  c.accent = static_cast<QRgb>(static_cast<uint64_t>(seed.value_or(kDefaultAccent)) & 0xFFFFFFFFu);
  return c;
}

DesktopMeter::DesktopMeter(BinaryMessenger& messenger, std::unique_ptr<DesktopUsageStore> store)
    : DesktopMeter(messenger, std::move(store), Options()) {}

DesktopMeter::DesktopMeter(BinaryMessenger& messenger, std::unique_ptr<DesktopUsageStore> store, Options options)
    : store_(std::move(store)),
      options_(std::move(options)),
      host_(messenger, [this] { return nowLocal(); }),
      tray_(s_, host_, [this] { return store_->day(todayKey()); }),
      api_(s_, host_, *store_, tray_, options_.shareDir,
           MeterApi::Hooks{.applyEnabled = [this] { return applyEnabled(); },
                           .applyTaskbar = [this] { return applyTaskbar(); },
                           .readTaskbar = [this] { return readTaskbar(); },
                           .flush = [this] { return flush(); },
                           .todayKey = [this] { return todayKey(); },
                           .setWindowShown = [this](bool v) { setWindowShown(v); },
                           .setTaskbarShown = [this](bool v) { setTaskbarShown(v); },
                           .setTrayShown = [this](bool v) { setTrayShown(v); }}) {
  readCounters_ = options_.readCounters ? options_.readCounters : [this] { return host_.readInterfaces(); };
  if (!options_.now) today_ = std::make_unique<LocalDay>();
  timer_.setInterval(options_.tickInterval);
  connect(&timer_, &QTimer::timeout, this, [this] { runDetached(tick()); });
}

DesktopMeter::~DesktopMeter() { timer_.stop(); }

void DesktopMeter::setMobileAnswer(bool answer) {
  if (mobileAnswer_) return;
  mobileAnswer_ = answer;
  Q_EMIT mobileAnswered(answer);
}

void DesktopMeter::applyConfig(const Config& c) {
  s_.enabled = c.enabled;
  s_.unitBits = c.unitBits;
  s_.iconMode = c.iconMode;
  s_.taskbarMeter = c.taskbarMeter;
  s_.accent = c.accent;
}

int64_t DesktopMeter::nowMicros() const {
  if (options_.elapsedMicros) return options_.elapsedMicros();
  return clock_.isValid() ? clock_.nsecsElapsed() / 1000 : 0;
}

QDateTime DesktopMeter::nowLocal() const { return options_.now ? options_.now() : QDateTime::currentDateTime(); }

QString DesktopMeter::todayKey() const { return today_ ? today_->key() : dayKey(nowLocal()); }

void DesktopMeter::setWindowShown(bool v) {
  if (s_.windowShown == v) return;
  s_.windowShown = v;
  Q_EMIT windowShownChanged(v);
}

void DesktopMeter::setTaskbarShown(bool v) {
  if (s_.taskbarShown == v) return;
  s_.taskbarShown = v;
  Q_EMIT taskbarShownChanged(v);
}

void DesktopMeter::setTrayShown(bool v) {
  if (s_.trayShown == v) return;
  s_.trayShown = v;
  Q_EMIT trayShownChanged(v);
}

QCoro::Task<> DesktopMeter::start() {
  host_.setCallHandler([this](const MethodCall& call, MethodResult result) {
    if (call.method == "aboutToQuit") {
      // The host ends the process once it has the answer: answer only when usage is on disk.
      auto pending = std::make_shared<MethodResult>(std::move(result));
      runDetached(answerAboutToQuit(std::move(pending)));
      return;
    }
    result.success();  // the host does not wait for the others
    runDetached(api_.onHostCall(call));
  });
  // The host's wait for that answer is bounded: when it ends the loop first, save here.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { flushBlocking(); });
  if (options_.installExitHook) {
    options_.installExitHook([this](std::function<void(bool)> decide) { runDetached(answerExit(std::move(decide))); });
  }

  const EncodableValue tray = co_await host_.call("trayAvailable");
  setTrayShown(tray.is<bool>() ? *tray.get<bool>() : true);
  if (!s_.trayShown) host_.addLog(QStringLiteral("No tray on this desktop: closing the window quits"));

  const EncodableValue iconSize = co_await host_.call("trayIconSize");
  if (auto n = iconSize.asInteger(); n && *n >= 1) s_.trayIconSize = int(*n);

  const EncodableValue light = co_await host_.call("isLightTaskbar");
  s_.lightTaskbar = light.is<bool>() && *light.get<bool>();

  co_await readTaskbar();

  const EncodableValue shown = co_await host_.call("windowShown");
  setWindowShown(shown.is<bool>() ? *shown.get<bool>() : true);

  s_.loginEnabled = co_await api_.launchAtLogin();

  if (!options_.elapsedMicros) clock_.start();
  co_await prime();
  co_await applyEnabled();
  if (options_.tickTimer) timer_.start();
  host_.addLog(
      QStringLiteral("Meter started (tray %1)").arg(s_.enabled ? QStringLiteral("on") : QStringLiteral("off")));
}

QCoro::Task<> DesktopMeter::prime() {
  try {
    NetSnapshot snap = co_await readCounters_();
    s_.prev.clear();
    for (const IfCounters& c : snap.counters) s_.prev.insert(c.luid, c);
    s_.net = snap.net;
  } catch (...) {
    host_.addLog(QStringLiteral("Counter read failed: ") + errorText(std::current_exception()));
  }
  s_.lastMicros = nowMicros();
}

QCoro::Task<> DesktopMeter::tick() {
  if (s_.busy) co_return;
  s_.busy = true;
  FlagGuard busy{&s_.busy};

  std::optional<NetSnapshot> read;
  std::exception_ptr failure;
  try {
    read = co_await readCounters_();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // prev, net, rates and lastMicros stay: the next good reading books the whole gap.
    if (s_.ticks % kReadFailureLogEveryTicks == 0)
      host_.addLog(QStringLiteral("Counter read failed: ") + errorText(failure));
    ++s_.ticks;
    co_return;
  }
  const NetSnapshot& snap = *read;

  const int64_t now = nowMicros();
  const double dt = tickSeconds(s_.lastMicros, now);
  s_.lastMicros = now;

  const TickBytes bytes = tickBytes(s_.prev, snap.counters);
  QHash<QString, IfCounters> next;
  next.reserve(qsizetype(snap.counters.size()));
  for (const IfCounters& c : snap.counters) next.insert(c.luid, c);
  s_.prev = std::move(next);
  s_.net = snap.net;
  s_.down = double(bytes.rx()) / dt;
  s_.up = double(bytes.tx()) / dt;

  store_->add(todayKey(), bytes.wifiRx, bytes.wifiTx, bytes.mobileRx, bytes.mobileTx);

  // Delivered outside the tick, before the loop next waits: a queued call would write the
  // loop's wake-up descriptor once a second for nothing, and a timer of its own would cost a
  // pass of the loop.
  const LiveSample sample{s_.down, s_.up, s_.net, false};
  samples_.post([this, sample] { Q_EMIT liveSample(sample); });

  if (s_.enabled) co_await tray_.updateTray();
  ++s_.ticks;
  const bool menu = s_.ticks % kMenuEveryTicks == 0 && s_.enabled;
  if (s_.ticks % kSaveEveryTicks == 0) {
    // A slow disk must not stop the counting: the next ticks run while this one saves.
    busy.release();
    co_await flush();
  }
  if (menu) co_await tray_.updateMenu();
}

QCoro::Task<> DesktopMeter::flush() {
  std::exception_ptr failure;
  try {
    co_await store_->save();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString line = QStringLiteral("Saving usage failed: ") + errorText(failure);
    host_.addLog(line);
    // The meter's own log is memory only; a bug report needs the failure in the app log,
    // once per streak (a full disk fails every 30 s).
    if (!saveFailing_) AppLog::instance().w(line);
  }
  saveFailing_ = static_cast<bool>(failure);
}

QCoro::Task<> DesktopMeter::answerAboutToQuit(std::shared_ptr<MethodResult> pending) {
  co_await flush();
  pending->success();
}

void DesktopMeter::flushBlocking() {
  try {
    store_->saveBlocking();
  } catch (const std::exception& e) {
    host_.addLog(QStringLiteral("Saving usage failed: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> DesktopMeter::applyEnabled() {
  // (Maps are built in their own statements: g++ 12 cannot keep an initializer list alive
  // across a co_await in the same expression.)
  const EncodableValue closeArgs = EncodableMap{{"enabled", s_.enabled}};
  co_await host_.call("setCloseToTray", closeArgs);
  const EncodableValue trayArgs = EncodableMap{{"visible", s_.enabled}};
  co_await host_.call("setTray", trayArgs);
  s_.dropAllCaches();
  co_await applyTaskbar();
  if (s_.enabled) {
    co_await tray_.updateTray();
    co_await tray_.updateMenu();
  }
}

QCoro::Task<> DesktopMeter::applyTaskbar() {
  const bool want = s_.enabled && s_.taskbarMeter && s_.taskbarSupported;
  const EncodableValue args = EncodableMap{{"visible", want}};
  co_await host_.call("setTaskbarMeter", args);
  s_.lastTaskbarKey.reset();
  if (!want && s_.taskbarShown) {
    setTaskbarShown(false);
    s_.lastTrayIconKey.reset();
    s_.trayShowsAppIcon = false;
  }
}

QCoro::Task<> DesktopMeter::readTaskbar() {
  const EncodableValue info = co_await host_.call("taskbarInfo");
  if (!info.is<EncodableMap>()) co_return;
  const EncodableValue* supported = findKey(info, "supported");
  s_.taskbarSupported = supported && supported->is<bool>() && *supported->get<bool>();

  int height = s_.taskbarHeight;
  if (const EncodableValue* h = argOf(info, "height")) {
    if (auto n = h->asInteger())
      height = int(*n);
    else if (auto d = h->get<double>(); d && std::isfinite(*d))
      height = int(*d);
  }
  double scale = s_.taskbarScale;
  if (const EncodableValue* sc = argOf(info, "scale")) {
    if (auto d = sc->get<double>())
      scale = *d;
    else if (auto n = sc->asInteger())
      scale = double(*n);
  }
  // A scale that is not usable keeps the current one, also for the app icon's size.
  if (!(std::isfinite(scale) && scale > 0)) scale = s_.taskbarScale;

  if (!s_.appIcon || scale != s_.taskbarScale) {
    const int px = roundHalfAway(20 * scale);
    const EncodableValue args = EncodableMap{{"size", int32_t(px)}};
    const EncodableValue reply = co_await host_.call("appIcon", args);
    QByteArray bytes;
    const ByteList* raw = reply.get<ByteList>();
    if (raw) bytes = QByteArray(reinterpret_cast<const char*>(raw->data()), qsizetype(raw->size()));
    s_.appIcon = imageFromRgba(raw ? &bytes : nullptr, px);
  }
  if (height >= 1) s_.taskbarHeight = height;
  s_.taskbarScale = scale;
  s_.lastTaskbarKey.reset();
}

QCoro::Task<bool> DesktopMeter::exitRequested() {
  if (s_.enabled && trayAvailable() && !s_.quitting) {
    co_await host_.call("hideWindow");
    co_return false;
  }
  co_await flush();
  co_return true;
}

QCoro::Task<> DesktopMeter::answerExit(std::function<void(bool)> decide) {
  const bool exit = co_await exitRequested();
  if (decide) decide(exit);
}

// The parts' operations, for the meter's callers.

QCoro::Task<EncodableValue> DesktopMeter::handle(const std::string& method, const EncodableValue& arguments) {
  return api_.handle(method, arguments);
}

QCoro::Task<EncodableValue> DesktopMeter::handle(const std::string& method) {
  static const EncodableValue kNone;
  return api_.handle(method, kNone);
}

QCoro::Task<> DesktopMeter::quit(const QString& reason) { return api_.quit(reason); }

QCoro::Task<> DesktopMeter::quit() { return api_.quit(); }

QCoro::Task<bool> DesktopMeter::launchAtLogin() { return api_.launchAtLogin(); }
QCoro::Task<bool> DesktopMeter::setLaunchAtLogin(bool enabled) { return api_.setLaunchAtLogin(enabled); }
QString DesktopMeter::trayText() const { return tray_.trayText(); }
EncodableList DesktopMeter::menuItems() const { return tray_.menuItems(); }
bool DesktopMeter::hasMobileInterface() const { return s_.hasMobileInterface(); }

QCoro::Task<std::unique_ptr<DesktopMeter>> DesktopMeter::open(PreferencesStore& preferences, AppContext& context,
                                                              const InitOptions& initOptions) {
  DesktopUsageStore::Writer writer;
  if (const auto hold = initOptions.usageWriteHold; hold.count() > 0) {
    writer = [hold](const QString& path, const QByteArray& bytes) {
      // Held on the pool thread only: the blocking save at exit is not delayed.
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) QThread::msleep(hold.count());
      saveFileAtomically(path, bytes);
    };
  }
  // Loaded off the UI thread: a large file must not keep the loop (and a termination signal)
  // waiting.
  const QString file = QDir(desktopDataDir()).filePath(QStringLiteral("usage.json"));
  QCoro::Task<std::unique_ptr<DesktopUsageStore>> loading = DesktopUsageStore::open(file, writer, initOptions.stopping);
  std::unique_ptr<DesktopUsageStore> store = co_await loading;
  if (!store->loadProblem().isEmpty()) AppLog::instance().w(store->loadProblem());
  Options options;
  options.tickInterval = initOptions.tickInterval;
  options.installExitHook = [&context](AppContext::ExitRequestHandler handler) {
    context.setExitRequestHandler(std::move(handler));
  };
  auto meter = std::make_unique<DesktopMeter>(context.messenger(), std::move(store), std::move(options));
  meter->applyConfig(configFrom(
      preferences.getBool(QLatin1String(prefkey::kMeterEnabled)),
      preferences.getBool(QLatin1String(prefkey::kMeterBits)), preferences.getInt(QLatin1String(prefkey::kIconMode)),
      preferences.getBool(QLatin1String(prefkey::kTaskbarMeter)), preferences.getInt(QLatin1String(prefkey::kSeed))));
  QCoro::Task<> starting = meter->start();
  co_await starting;
  co_return meter;
}

}  // namespace vlm::app
