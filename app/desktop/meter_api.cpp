// The meter API that MeterChannel forwards to, the host's calls into the app, launch at
// login, quitting, and writing shared and saved images.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <stdexcept>

#include "build_config.h"
#include "desktop/desktop_meter.h"
#include "desktop/private_folder.h"

namespace vlm::app {

namespace {

EncodableMap argsMap(const EncodableValue& v) {
  if (const auto* m = v.get<EncodableMap>()) return *m;
  return {};
}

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

const ByteList& bytesArg(const EncodableValue& args, const char* key) {
  const EncodableValue* v = present(args, key);
  const ByteList* b = v ? v->get<ByteList>() : nullptr;
  if (!b) throw std::invalid_argument(std::string("\"") + key + "\" is not bytes");
  return *b;
}

bool boolOr(const EncodableValue& v, bool fallback) { return v.is<bool>() ? *v.get<bool>() : fallback; }

void writeWhole(const QString& path, const ByteList& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()).toStdString());
  const auto n = f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  if (n != qint64(bytes.size()) || !f.flush()) {
    const QString why = f.errorString();
    f.close();
    throw std::runtime_error(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), why).toStdString());
  }
}

QString defaultShareDir() {
#ifdef _WIN32
  // The temp folder lies in the user's own profile there.
  const QString base = QDir::tempPath();
#else
  // The temp folder is shared by every user: a folder there could be anyone's, or a link.
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
  return base + QStringLiteral("/Velmora/share");
}

[[noreturn]] void notPrivate(const QString& folder) {
  throw std::runtime_error(
      QStringLiteral("%1 is not a private folder of this user").arg(QDir::toNativeSeparators(folder)).toStdString());
}

// Makes `folder` and its parent folders of their own (".../Velmora/share") exist as folders
// that only this user can enter; refuses links and anything else already at those paths.
void openPrivateFolder(const QString& folder) {
  const QString parent = QFileInfo(folder).absolutePath();
  const QString grandParent = QFileInfo(parent).absolutePath();
  if (!QDir().mkpath(grandParent))
    throw std::runtime_error(QStringLiteral("Could not create %1").arg(QDir::toNativeSeparators(grandParent)).toStdString());
  for (const QString& dir : {parent, folder}) {
    const std::string path = dir.toUtf8().toStdString();
    FolderState state = privateFolderState(path);
    if (state == FolderState::Missing && !createPrivateFolder(path)) state = privateFolderState(path);
    else if (state == FolderState::Missing) state = FolderState::Private;
    if (state != FolderState::Private) notPrivate(dir);
  }
}

// Deletes what `folder` holds. A link is removed itself, never followed.
void clearFolder(const QString& folder) {
  const QDir dir(folder);
  for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (e.isSymLink() || e.isJunction() || !e.isDir()) {
      QFile::remove(e.absoluteFilePath());
    } else {
      clearFolder(e.absoluteFilePath());
      dir.rmdir(e.fileName());
    }
  }
}

QString osText() {
#ifdef _WIN32
  return QStringLiteral("Windows %1 (build %2)").arg(QSysInfo::productVersion(), QSysInfo::kernelVersion());
#else
  // This build's stand-in platform names itself.
  return QSysInfo::prettyProductName();
#endif
}

}  // namespace

QString safeFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) {
    const char16_t u = c.unicode();
    const bool bad = u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' ||
                     u == u'|' || u == u'?' || u == u'*';
    out += bad ? QChar(u'-') : c;
  }
  qsizetype end = out.size();
  while (end > 0 && (out[end - 1] == u'.' || out[end - 1] == u' ')) --end;
  out.truncate(end);
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("Velmora") : out;
}

QCoro::Task<EncodableValue> DesktopMeter::handle(const std::string& method) {
  static const EncodableValue kNone;
  co_return co_await handle(method, kNone);
}

QCoro::Task<EncodableValue> DesktopMeter::handle(const std::string& method, const EncodableValue& arguments) {
  const EncodableValue args = argsMap(arguments);
  if (method == "startMeter" || method == "stopMeter") {
    s_.enabled = method == "startMeter";
    co_await applyEnabled();
    co_return true;
  }
  if (method == "setConfig") co_return co_await setConfig(args);
  if (method == "getToday") co_return DesktopUsageStore::toMap(store_->day(todayKey()));
  if (method == "getUsage") {
    EncodableList list;
    for (const DailyUsage& d : store_->range(textArg(args, "from"), textArg(args, "to")))
      list.push_back(DesktopUsageStore::toMap(d));
    co_return list;
  }
  if (method == "clearUsage") {
    store_->clear();
    co_await flush();
    s_.lastMenu.reset();
    co_return true;
  }
  if (method == "getLaunchAtLogin") co_return co_await launchAtLogin();
  if (method == "setLaunchAtLogin") {
    const EncodableValue* on = findKey(args, "enabled");
    co_return co_await setLaunchAtLogin(on && on->is<bool>() && *on->get<bool>());
  }
  if (method == "getDeviceInfo") co_return co_await deviceInfo();
  if (method == "getNativeLogs") co_return log_.joined().toStdString();
  if (method == "getNetworkType") co_return s_.net.toStdString();
  if (method == "hasMobileData") co_return hasMobileInterface();
  if (method == "shareText") {
    const EncodableValue pass =
        EncodableMap{{"text", textArg(args, "text").toStdString()}, {"title", textArg(args, "title").toStdString()}};
    const EncodableValue r = co_await hostCall("shareText", pass);
    co_return boolOr(r, false);
  }
  if (method == "shareImage") {
    const ByteList& png = bytesArg(args, "png");
    const QString name = textArg(args, "name", QStringLiteral("Velmora"));
    const QString path = co_await shareFile(png, name);
    const EncodableValue pass = EncodableMap{{"path", path.toStdString()},
                                             {"text", textArg(args, "text").toStdString()},
                                             {"title", textArg(args, "title").toStdString()}};
    const EncodableValue r = co_await hostCall("shareImage", pass);
    co_return boolOr(r, false);
  }
  if (method == "copyImage") {
    EncodableMap pass;
    for (const char* key : {"png", "rgba", "width", "height"}) {
      const EncodableValue* v = findKey(args, key);
      pass[EncodableValue(key)] = v ? *v : EncodableValue();
    }
    const EncodableValue passValue = std::move(pass);
    const EncodableValue r = co_await hostCall("copyImage", passValue);
    co_return boolOr(r, false);
  }
  if (method == "saveImage") {
    const EncodableValue* nameValue = present(args, "name");
    if (!nameValue || !nameValue->is<std::string>()) throw std::invalid_argument("\"name\" is not a text");
    const ByteList& png = bytesArg(args, "png");
    const QString suggested = safeFileName(QString::fromStdString(*nameValue->get<std::string>())) + QStringLiteral(".png");
    const EncodableValue pass = EncodableMap{{"name", suggested.toStdString()}};
    const EncodableValue picked = co_await hostCall("pickSavePath", pass);
    const auto* chosen = picked.get<std::string>();
    if (!chosen || chosen->empty()) co_return EncodableValue();
    QString path = QString::fromStdString(*chosen);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.mid(dot).toLower() != QLatin1String(".png")) path += QStringLiteral(".png");
    writeWhole(path, png);
    co_return path.toStdString();
  }
  co_return EncodableValue();
}

QCoro::Task<EncodableValue> DesktopMeter::setConfig(const EncodableValue& args) {
  if (const EncodableValue* v = findKey(args, "unitBits"); v && v->is<bool>()) s_.unitBits = *v->get<bool>();
  if (const EncodableValue* v = findKey(args, "iconMode"); v && v->is<std::string>())
    s_.iconMode = QString::fromStdString(*v->get<std::string>());
  if (const EncodableValue* v = findKey(args, "accent")) {
    if (auto n = v->asInteger()) s_.accent = static_cast<QRgb>(static_cast<uint64_t>(*n) & 0xFFFFFFFFu);
  }
  if (const EncodableValue* v = findKey(args, "taskbarMeter"); v && v->is<bool>() && *v->get<bool>() != s_.taskbarMeter) {
    s_.taskbarMeter = *v->get<bool>();
    co_await applyTaskbar();
  }
  s_.lastTaskbarKey.reset();
  s_.lastTrayText.reset();
  s_.lastTrayIconKey.reset();
  if (s_.enabled) co_await updateTray();
  co_return true;
}

QCoro::Task<EncodableValue> DesktopMeter::deviceInfo() {
  EncodableMap info;
  info["desktop"] = osText().toStdString();
  info["appVersion"] = std::string(build::kVersion);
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

QCoro::Task<bool> DesktopMeter::launchAtLogin() {
  const EncodableValue v = co_await hostCall("getLaunchAtLogin");
  co_return boolOr(v, false);
}

QCoro::Task<bool> DesktopMeter::setLaunchAtLogin(bool enabled) {
  QString failure;
  try {
    const EncodableValue args = EncodableMap{{"enabled", enabled}};
    co_await hostCall("setLaunchAtLogin", args);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isNull())
    addLog(QStringLiteral("Start at login %1 failed: %2").arg(enabled ? QStringLiteral("on") : QStringLiteral("off"), failure));
  s_.loginEnabled = co_await launchAtLogin();
  s_.lastMenu.reset();
  if (s_.enabled) co_await updateMenu();
  co_return s_.loginEnabled;
}

QCoro::Task<> DesktopMeter::quit() {
  static const QString kReason = QStringLiteral("Quit from tray");
  co_await quit(kReason);
}

QCoro::Task<> DesktopMeter::quit(const QString& reason) {
  addLog(reason);
  s_.quitting = true;
  co_await flush();
  co_await hostCall("quit");
}

QCoro::Task<> DesktopMeter::onHostCall(MethodCall call) {
  const EncodableValue args = argsMap(call.arguments);
  const std::string& m = call.method;
  if (m == "menu") {
    const EncodableValue* id = findKey(args, "id");
    const std::string which = id && id->is<std::string>() ? *id->get<std::string>() : std::string();
    if (which == "open") co_await hostCall("showWindow");
    else if (which == "login") co_await setLaunchAtLogin(!s_.loginEnabled);
    else if (which == "quit") co_await quit();
  } else if (m == "themeChanged") {
    const EncodableValue light = co_await hostCall("isLightTaskbar");
    if (light.is<bool>()) s_.lightTaskbar = *light.get<bool>();
    const EncodableValue size = co_await hostCall("trayIconSize");
    if (auto n = size.asInteger(); n && *n >= 1) s_.trayIconSize = int(*n);
    co_await readTaskbar();
    s_.lastTaskbarKey.reset();
    s_.lastTrayIconKey.reset();
    if (s_.enabled) co_await updateTray();
  } else if (m == "taskbarChanged") {
    co_await readTaskbar();
    if (s_.enabled) co_await updateTray();
  } else if (m == "taskbarShownChanged") {
    const EncodableValue* v = findKey(args, "shown");
    const bool shown = v && v->is<bool>() && *v->get<bool>();
    if (shown != s_.taskbarShown)
      addLog(shown ? QStringLiteral("Speed shown on the taskbar")
                   : QStringLiteral("Speed not on the taskbar: shown in the tray icon"));
    setTaskbarShown(shown && s_.enabled && s_.taskbarMeter && s_.taskbarSupported);
    s_.lastTrayIconKey.reset();
    s_.trayShowsAppIcon = false;
    if (s_.enabled) co_await updateTray();
  } else if (m == "windowShownChanged") {
    const EncodableValue* v = findKey(args, "shown");
    setWindowShown(v && v->is<bool>() ? *v->get<bool>() : true);
  }
}

QCoro::Task<QString> DesktopMeter::shareFile(const ByteList& png, const QString& name) {
  const QString folder = options_.shareDir.isEmpty() ? defaultShareDir() : options_.shareDir;
  openPrivateFolder(folder);
  // Only the last shared image stays; an entry that cannot be removed is left behind.
  clearFolder(folder);
  const QString path = QDir(folder).filePath(safeFileName(name) + QStringLiteral(".png"));
  writeWhole(path, png);
  co_return path;
}

}  // namespace vlm::app
