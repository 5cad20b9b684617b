/*
 * Answers the meter's named calls: handle copies the arguments, picks a branch by method name,
 * works on the shared MeterState, the usage store, the tray or the host, and returns a plain
 * value. onHostCall carries events the other way, from the host into the same state and the
 * owner's hooks. Both paths meet in setLaunchAtLogin, so a page and the tray menu leave the same
 * state behind. State is changed, and remembered last-shown values are reset, before a tray update
 * is awaited. The helpers at the top settle whether a missing or mistyped argument falls back or
 * throws.
 */
#include "desktop/meter_api.h"

#include <QDir>
#include <QSysInfo>
#include <stdexcept>

#include "build_config.h"
#include "desktop/meter_files.h"

namespace vlm::app {

namespace {

// Anything that is not a map becomes an empty map, so later lookups simply find nothing. The
// result is a copy, which lets the coroutines keep it across suspensions.
EncodableMap argsMap(const EncodableValue& v) {
  if (const auto* m = v.get<EncodableMap>()) return *m;
  return {};
}

// Treats a key that is there but null like a missing key. The pointer leads into args and is good
// only as long as args is.
const EncodableValue* present(const EncodableValue& args, const char* key) {
  const EncodableValue* v = findKey(args, key);
  return v && !v->isNull() ? v : nullptr;
}

// A text argument: the empty text when absent; an error when present with another type.
QString textArg(const EncodableValue& args, const char* key, const QString& fallback = {}) {
  const EncodableValue* v = present(args, key);
  if (!v) return fallback;
  const auto* s = v->get<std::string>();
  if (!s) throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
  return QString::fromStdString(*s);
}

// Unlike textArg there is no fallback: absent, null and mistyped all throw. It returns a reference
// into args, not a copy of the image, so args must outlive every use of it.
const ByteList& bytesArg(const EncodableValue& args, const char* key) {
  const EncodableValue* v = present(args, key);
  const ByteList* b = v ? v->get<ByteList>() : nullptr;
  if (!b) throw std::invalid_argument(std::string("\"") + key + "\" is not bytes");
  return *b;
}

bool boolOr(const EncodableValue& v, bool fallback) { return v.is<bool>() ? *v.get<bool>() : fallback; }

QString osText() {
#ifdef _WIN32
  return QStringLiteral("Windows %1 (build %2)").arg(QSysInfo::productVersion(), QSysInfo::kernelVersion());
#else
  // This build's stand-in platform names itself.
  return QSysInfo::prettyProductName();
#endif
}

}  // namespace

MeterApi::MeterApi(MeterState& state, HostCaller& host, DesktopUsageStore& store, TrayRenderer& tray, QString shareDir,
                   Hooks hooks)
    : s_(state), host_(host), store_(store), tray_(tray), shareDir_(std::move(shareDir)), hooks_(std::move(hooks)) {}

// An owner may leave a hook unset; an empty one is skipped here instead of throwing
// std::bad_function_call.
QCoro::Task<> MeterApi::run(const Step& step) {
  if (step) co_await step();
}

QString MeterApi::todayKey() const { return hooks_.todayKey ? hooks_.todayKey() : QString(); }

// The reference arguments are used only to make the copy in args and to choose the branch. Results
// of textArg and bytesArg thus stay valid through each co_await below, since args lives in this
// frame.
QCoro::Task<EncodableValue> MeterApi::handle(const std::string& method, const EncodableValue& arguments) {
  const EncodableValue args = argsMap(arguments);
  if (method == "startMeter" || method == "stopMeter") {
    // Set before the hook runs, because the hook acts on the new value. Any method other than
    // "startMeter" that gets here is "stopMeter", so the comparison gives false for it.
    s_.enabled = method == "startMeter";
    co_await run(hooks_.applyEnabled);
    co_return true;
  }
  if (method == "setConfig") co_return co_await setConfig(args);
  if (method == "getToday") co_return DesktopUsageStore::toMap(store_.day(todayKey()));
  if (method == "getUsage") {
    EncodableList list;
    for (const DailyUsage& d : store_.range(textArg(args, "from"), textArg(args, "to")))
      list.push_back(DesktopUsageStore::toMap(d));
    co_return list;
  }
  if (method == "clearUsage") {
    store_.clear();
    co_await run(hooks_.flush);
    s_.lastMenu.reset();
    co_return true;
  }
  if (method == "getLaunchAtLogin") co_return co_await launchAtLogin();
  if (method == "setLaunchAtLogin") {
    const EncodableValue* on = findKey(args, "enabled");
    // Only a real true switches it on: a missing or mistyped "enabled" counts as false. The answer
    // is the state read back from the host, which can differ from the one asked for.
    co_return co_await setLaunchAtLogin(on && on->is<bool>() && *on->get<bool>());
  }
  if (method == "getDeviceInfo") co_return co_await deviceInfo();
  if (method == "getNativeLogs") co_return host_.log().joined().toStdString();
  if (method == "getNetworkType") co_return s_.net.toStdString();
  if (method == "hasMobileData") co_return s_.hasMobileInterface();
  if (method == "shareText") {
    const EncodableValue pass =
        EncodableMap{{"text", textArg(args, "text").toStdString()}, {"title", textArg(args, "title").toStdString()}};
    const EncodableValue r = co_await host_.call("shareText", pass);
    co_return boolOr(r, false);
  }
  if (method == "shareImage") {
    const ByteList& png = bytesArg(args, "png");
    // The default name stands in only for an absent or null value; an empty text is passed on as
    // it is.
    const QString name = textArg(args, "name", QStringLiteral("Velmora"));
    const QString path = co_await shareFile(png, name);
    const EncodableValue pass = EncodableMap{{"path", path.toStdString()},
                                             {"text", textArg(args, "text").toStdString()},
                                             {"title", textArg(args, "title").toStdString()}};
    const EncodableValue r = co_await host_.call("shareImage", pass);
    co_return boolOr(r, false);
  }
  if (method == "copyImage") {
    EncodableMap pass;
    // The host gets all four keys in every call; one the caller left out is sent as null.
    for (const char* key : {"png", "rgba", "width", "height"}) {
      const EncodableValue* v = findKey(args, key);
      pass[EncodableValue(key)] = v ? *v : EncodableValue();
    }
    const EncodableValue passValue = std::move(pass);
    const EncodableValue r = co_await host_.call("copyImage", passValue);
    co_return boolOr(r, false);
  }
  if (method == "saveImage") {
    // Name and image are both checked before the host is asked for a path, so a bad argument fails
    // without a picker opening first.
    const EncodableValue* nameValue = present(args, "name");
    if (!nameValue || !nameValue->is<std::string>()) throw std::invalid_argument("\"name\" is not a text");
    const ByteList& png = bytesArg(args, "png");
    const QString suggested =
        safeFileName(QString::fromStdString(*nameValue->get<std::string>())) + QStringLiteral(".png");
    const EncodableValue pass = EncodableMap{{"name", suggested.toStdString()}};
    const EncodableValue picked = co_await host_.call("pickSavePath", pass);
    const auto* chosen = picked.get<std::string>();
    // No text or an empty one means no path was chosen: the answer is null and nothing is written.
    if (!chosen || chosen->empty()) co_return EncodableValue();
    QString path = QString::fromStdString(*chosen);
    // Compares the text from the last dot on, ignoring case. "pic.PNG" stays as it is, "pic.jpg"
    // becomes "pic.jpg.png", and in "my.dir/pic" the dot belongs to the folder, the rest
    // ".dir/pic" does not match, and ".png" is added.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.mid(dot).toLower() != QLatin1String(".png")) path += QStringLiteral(".png");
    writeWhole(path, png);
    co_return path.toStdString();
  }
  co_return EncodableValue();
}

// Takes each setting on its own: an absent or mistyped key leaves the old value and raises no
// error, so a caller may send just the settings it changes.
QCoro::Task<EncodableValue> MeterApi::setConfig(const EncodableValue& args) {
  if (const EncodableValue* v = findKey(args, "unitBits"); v && v->is<bool>()) s_.unitBits = *v->get<bool>();
  if (const EncodableValue* v = findKey(args, "iconMode"); v && v->is<std::string>())
    s_.iconMode = QString::fromStdString(*v->get<std::string>());
  if (const EncodableValue* v = findKey(args, "accent")) {
    // Keeps the low 32 bits, so a colour may arrive signed or unsigned: -1 and 4294967295 both
    // give 0xFFFFFFFF.
    if (auto n = v->asInteger()) s_.accent = static_cast<QRgb>(static_cast<uint64_t>(*n) & 0xFFFFFFFFu);
  }
  // The hook runs only on a real change; sending the current value again does not touch the
  // taskbar.
  if (const EncodableValue* v = findKey(args, "taskbarMeter");
      v && v->is<bool>() && *v->get<bool>() != s_.taskbarMeter) {
    s_.taskbarMeter = *v->get<bool>();
    co_await run(hooks_.applyTaskbar);
  }
  // Reset on each call, even when no setting differed and while the meter is off, when no tray
  // update follows here.
  s_.lastTaskbarKey.reset();
  s_.lastTrayText.reset();
  s_.lastTrayIconKey.reset();
  if (s_.enabled) co_await tray_.updateTray();
  co_return true;
}

QCoro::Task<EncodableValue> MeterApi::deviceInfo() {
  EncodableMap info;
  info["desktop"] = osText().toStdString();
  info["appVersion"] = std::string(build::kVersion);
  // A build number that does not parse as a whole number is reported as 0.
  bool ok = false;
  const int build = QString::fromLatin1(build::kBuildNumber).toInt(&ok);
  info["appBuild"] = int32_t(ok ? build : 0);
  info["meterRunning"] = s_.enabled;
  info["taskbarMeter"] = QStringLiteral("%1, %2")
                             .arg(s_.taskbarMeter ? QStringLiteral("on") : QStringLiteral("off"),
                                  s_.taskbarShown ? QStringLiteral("shown") : QStringLiteral("not shown"))
                             .toStdString();
  info["launchAtLogin"] = co_await launchAtLogin();
  co_return info;
}

// An answer that is not a bool counts as off; an exception from the host call passes through to
// the caller.
QCoro::Task<bool> MeterApi::launchAtLogin() {
  const EncodableValue v = co_await host_.call("getLaunchAtLogin");
  co_return boolOr(v, false);
}

QCoro::Task<bool> MeterApi::setLaunchAtLogin(bool enabled) {
  QString failure;
  try {
    const EncodableValue args = EncodableMap{{"enabled", enabled}};
    co_await host_.call("setLaunchAtLogin", args);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Tests for null, not for empty: an exception with an empty message still gives a non-null text
  // and is logged. Both values go into one arg() call, so a "%1" inside the failure text is not
  // replaced.
  if (!failure.isNull())
    host_.addLog(QStringLiteral("Start at login %1 failed: %2")
                     .arg(enabled ? QStringLiteral("on") : QStringLiteral("off"), failure));
  // Read back after success and failure alike, so loginEnabled and the menu follow what the host
  // reports rather than what was requested.
  s_.loginEnabled = co_await launchAtLogin();
  s_.lastMenu.reset();
  if (s_.enabled) co_await tray_.updateMenu();
  co_return s_.loginEnabled;
}

QCoro::Task<> MeterApi::quit() {
  // Static because the other quit takes a reference and suspends; the text must still be there
  // when it resumes.
  static const QString kReason = QStringLiteral("Quit from tray");
  co_await quit(kReason);
}

QCoro::Task<> MeterApi::quit(const QString& reason) {
  host_.addLog(reason);
  // Raised before the first suspension, so code that runs while usage is being saved already sees
  // it. The save is awaited before the host is asked to quit, since the process may end after
  // that.
  s_.quitting = true;
  co_await run(hooks_.flush);
  co_await host_.call("quit");
}

QCoro::Task<> MeterApi::onHostCall(MethodCall call) {
  const EncodableValue args = argsMap(call.arguments);
  const std::string& m = call.method;
  if (m == "menu") {
    const EncodableValue* id = findKey(args, "id");
    const std::string which = id && id->is<std::string>() ? *id->get<std::string>() : std::string();
    if (which == "open")
      co_await host_.call("showWindow");
    else if (which == "login")
      co_await setLaunchAtLogin(!s_.loginEnabled);
    else if (which == "quit")
      co_await quit();
  } else if (m == "themeChanged") {
    const EncodableValue light = co_await host_.call("isLightTaskbar");
    if (light.is<bool>()) s_.lightTaskbar = *light.get<bool>();
    const EncodableValue size = co_await host_.call("trayIconSize");
    // A size below 1 or a non-number keeps the previous icon size.
    if (auto n = size.asInteger(); n && *n >= 1) s_.trayIconSize = int(*n);
    co_await run(hooks_.readTaskbar);
    s_.lastTaskbarKey.reset();
    s_.lastTrayIconKey.reset();
    if (s_.enabled) co_await tray_.updateTray();
  } else if (m == "taskbarChanged") {
    co_await run(hooks_.readTaskbar);
    if (s_.enabled) co_await tray_.updateTray();
  } else if (m == "taskbarShownChanged") {
    const EncodableValue* v = findKey(args, "shown");
    const bool shown = v && v->is<bool>() && *v->get<bool>();
    // Logs on the host's raw report, while the hook below gets true only if the meter is on, the
    // taskbar meter is wanted and the system supports it. With the meter off, a report of true is
    // passed on as false.
    if (shown != s_.taskbarShown)
      host_.addLog(shown ? QStringLiteral("Speed shown on the taskbar")
                         : QStringLiteral("Speed not on the taskbar: shown in the tray icon"));
    if (hooks_.setTaskbarShown) hooks_.setTaskbarShown(shown && s_.enabled && s_.taskbarMeter && s_.taskbarSupported);
    s_.lastTrayIconKey.reset();
    s_.trayShowsAppIcon = false;
    if (s_.enabled) co_await tray_.updateTray();
  } else if (m == "trayAvailableChanged") {
    // A tray came or went on the desktop: closing the window hides it only while there is one.
    const EncodableValue* v = findKey(args, "available");
    // Without a bool there is no fact to act on, so the tray flag keeps its value.
    if (!v || !v->is<bool>()) co_return;
    const bool available = *v->get<bool>();
    if (available != s_.trayShown)
      host_.addLog(available ? QStringLiteral("A tray appeared on this desktop: closing the window hides it")
                             : QStringLiteral("No tray on this desktop: closing the window quits"));
    if (hooks_.setTrayShown) hooks_.setTrayShown(available);
  } else if (m == "windowShownChanged") {
    const EncodableValue* v = findKey(args, "shown");
    // A missing or mistyped value counts as shown.
    if (hooks_.setWindowShown) hooks_.setWindowShown(v && v->is<bool>() ? *v->get<bool>() : true);
  }
}

QCoro::Task<QString> MeterApi::shareFile(const ByteList& png, const QString& name) {
  const QString folder = shareDir_.isEmpty() ? defaultShareDir() : shareDir_;
  openPrivateFolder(folder);
  // Only the last shared image stays; an entry that cannot be removed is left behind.
  clearFolder(folder);
  const QString path = QDir(folder).filePath(safeFileName(name) + QStringLiteral(".png"));
  writeWhole(path, png);
  co_return path;
}

}  // namespace vlm::app
