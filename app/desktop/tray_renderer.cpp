/*
 * Turns the current rates and settings in MeterState into text, pixels and menu entries, and sends
 * them to the host. updateTray runs in a fixed order: label and tooltip, then the taskbar frame,
 * then either the app icon or a drawn speed icon. Each step compares what it would send with a
 * cached value in MeterState. The drawn images update their cache only after the host accepted
 * them, while text and menu update theirs before the call.
 */
#include "desktop/tray_renderer.h"

#include <exception>
#include <stdexcept>

#include "core/byte_count.h"
#include "core/format.h"
#include "desktop/meter_images.h"
#include "core/error_text.h"

namespace vlm::app {

namespace {

const QString kDown = QStringLiteral("\u2193 ");
const QString kUp = QStringLiteral("\u2191 ");

// The end comes from size(), so zero bytes among the pixels do not cut the copy short.
ByteList toByteList(const QByteArray& bytes) {
  return ByteList(reinterpret_cast<const uint8_t*>(bytes.constData()),
                  reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// Both references must outlive this object and its running coroutines, which read and write the
// state again after each wait.
TrayRenderer::TrayRenderer(MeterState& state, HostCaller& host, std::function<DailyUsage()> today)
    : s_(state), host_(host), today_(std::move(today)) {}

// An icon mode other than "download" or "upload" shows both directions.
QString TrayRenderer::trayText() const {
  const QString down = kDown + formatLiveSpeed(s_.unitBits, s_.down).text();
  const QString up = kUp + formatLiveSpeed(s_.unitBits, s_.up).text();
  if (s_.iconMode == QLatin1String("download")) return down;
  if (s_.iconMode == QLatin1String("upload")) return up;
  return down + QStringLiteral("  ") + up;
}

QCoro::Task<> TrayRenderer::updateTray() {
  const QString label = trayText();
  if (label != s_.lastTrayText) {
    // Stored before the wait, so an update that starts while the host call is pending does not
    // send the same label again.
    s_.lastTrayText = label;
    const QString tooltip = QStringLiteral("Velmora\n") + kDown + formatLiveSpeed(s_.unitBits, s_.down).text() +
                            QStringLiteral("   ") + kUp + formatLiveSpeed(s_.unitBits, s_.up).text();
    const bool total = s_.iconMode != QLatin1String("download") && s_.iconMode != QLatin1String("upload");
    // The guide has the same shape as the label: one three-digit speed for a single direction, two
    // when both are shown.
    const QString guide =
        total ? QStringLiteral("\u2193 999 MB/s  \u2191 999 MB/s") : QStringLiteral("\u2193 999 MB/s");
    const EncodableValue args = EncodableMap{
        {"tooltip", tooltip.toStdString()}, {"label", label.toStdString()}, {"guide", guide.toStdString()}};
    co_await host_.call("setTrayText", args);
  }

  if (s_.enabled && s_.taskbarMeter && s_.taskbarSupported) co_await updateTaskbar();

  // Read after the taskbar update has finished, so a change to taskbarShown made during that wait
  // already counts here.
  if (s_.taskbarShown) {
    if (!s_.trayShowsAppIcon) {
      s_.trayShowsAppIcon = true;
      // Forgetting the key forces a fresh speed icon once the taskbar meter goes away, even if the
      // speed is then the same as in the last icon drawn. trayShowsAppIcon keeps the app icon from
      // being sent on every tick.
      s_.lastTrayIconKey.reset();
      co_await host_.call("setTrayAppIcon");
    }
    co_return;
  }

  s_.trayShowsAppIcon = false;
  // The icon has room for one number, so the default mode adds both directions: 3,000,000 down and
  // 1,000,000 up are drawn as 4,000,000, while "download" draws 3,000,000.
  double speed = s_.down + s_.up;
  if (s_.iconMode == QLatin1String("download"))
    speed = s_.down;
  else if (s_.iconMode == QLatin1String("upload"))
    speed = s_.up;
  const SpeedParts parts = formatLiveSpeed(s_.unitBits, speed);
  // Holds everything the drawing depends on: value, unit, theme and size. A speed change too small
  // to alter the formatted value gives the same key and costs no drawing.
  const QString key = parts.value + QLatin1Char('|') + parts.unit + QLatin1Char('|') + boolText(s_.lightTaskbar) +
                      QLatin1Char('|') + QString::number(s_.trayIconSize);
  if (key == s_.lastTrayIconKey || s_.trayRendering) co_return;

  s_.trayRendering = true;
  // Holding the exception lets success and failure both pass through the line that clears
  // trayRendering; a flag left set would block every later icon.
  std::exception_ptr failure;
  try {
    const QByteArray rgba = renderTrayIcon(s_.lightTaskbar, s_.trayIconSize, parts.unit, parts.value);
    if (rgba.isEmpty()) throw std::runtime_error("empty tray icon");
    const EncodableValue args = EncodableMap{{"size", int32_t(s_.trayIconSize)}, {"rgba", toByteList(rgba)}};
    // A host error keeps the old key, so the next tick sends the icon again.
    co_await host_.callOrThrow("setTrayIcon", args);
    s_.lastTrayIconKey = key;
  } catch (...) {
    failure = std::current_exception();
  }
  s_.trayRendering = false;
  if (failure) host_.addLog(QStringLiteral("Tray icon failed: ") + errorText(failure));
}

QCoro::Task<> TrayRenderer::updateTaskbar() {
  const QString downText = formatLiveSpeed(s_.unitBits, s_.down).text();
  const QString upText = formatLiveSpeed(s_.unitBits, s_.up).text();
  // The scale is written with 17 significant digits, enough to tell any two doubles apart, so even
  // a tiny scale change redraws. The app icon counts only as present or absent.
  const QString key = downText + QLatin1Char('|') + upText + QLatin1Char('|') + boolText(s_.lightTaskbar) +
                      QLatin1Char('|') + QString::number(s_.taskbarHeight) + QLatin1Char('|') +
                      QString::number(s_.taskbarScale, 'g', 17) + QLatin1Char('|') + QString::number(s_.accent) +
                      QLatin1Char('|') + boolText(s_.appIcon.has_value());
  if (key == s_.lastTaskbarKey || s_.taskbarRendering) co_return;

  s_.taskbarRendering = true;
  std::exception_ptr failure;
  try {
    const TaskbarFrame frame =
        renderTaskbarMeter(s_.accent, downText, upText, s_.taskbarHeight, s_.appIcon, s_.lightTaskbar, s_.taskbarScale,
                           s_.unitBits ? QStringLiteral("999 Mbps") : QStringLiteral("999 MB/s"));
    const EncodableValue args = EncodableMap{
        {"width", int32_t(frame.width)}, {"height", int32_t(frame.height)}, {"rgba", toByteList(frame.rgba)}};
    // The key is stored only after this returns. If drawing or sending throws, the old key stays
    // and the next update tries the frame again.
    co_await host_.callOrThrow("setTaskbarFrame", args);
    s_.lastTaskbarKey = key;
  } catch (...) {
    failure = std::current_exception();
  }
  s_.taskbarRendering = false;
  if (failure) host_.addLog(QStringLiteral("Taskbar meter failed: ") + errorText(failure));
}

EncodableList TrayRenderer::menuItems() const {
  // Read once, so the rows all describe the same moment. Without a callback the menu shows zero
  // usage.
  const DailyUsage today = today_ ? today_() : DailyUsage();
  // Built key by key: brace-initialised maps of variants trip a false uninitialised warning.
  auto item = [](const char* id, const QString& label) {
    EncodableMap m;
    m[EncodableValue(std::string("id"))] = EncodableValue(std::string(id));
    m[EncodableValue(std::string("label"))] = EncodableValue(label.toStdString());
    return m;
  };
  // Information rows are disabled entries: they can be read but not chosen.
  auto info = [&item](const char* id, const QString& label) {
    EncodableMap m = item(id, label);
    m[EncodableValue(std::string("enabled"))] = EncodableValue(false);
    return EncodableValue(std::move(m));
  };
  auto separator = [] {
    EncodableMap m;
    m[EncodableValue(std::string("separator"))] = EncodableValue(true);
    return EncodableValue(std::move(m));
  };
  EncodableList items;
  items.push_back(info("today", QStringLiteral("Today: ") + formatBytes(double(today.total()))));
  items.push_back(info("wifi", QStringLiteral("Wi\u2011Fi & Ethernet: ") +
                                   formatBytes(double(addBytes(today.wifiRx, today.wifiTx))) +
                                   QStringLiteral("   \u2193 ") + formatBytes(double(today.wifiRx)) +
                                   QStringLiteral("  \u2191 ") + formatBytes(double(today.wifiTx))));
  // The row appears when mobile bytes were counted today, even if the interface has since gone, or
  // when such an interface exists with nothing counted yet.
  const int64_t mobile = addBytes(today.mobileRx, today.mobileTx);
  if (mobile > 0 || s_.hasMobileInterface())
    items.push_back(info("mobile", QStringLiteral("Mobile: ") + formatBytes(double(mobile))));
  items.push_back(separator());
  items.push_back(EncodableValue(item("open", QStringLiteral("Open Velmora"))));
  EncodableMap login = item("login", QStringLiteral("Start with Windows"));
  login[EncodableValue(std::string("checked"))] = EncodableValue(s_.loginEnabled);
  items.push_back(EncodableValue(std::move(login)));
  items.push_back(separator());
  items.push_back(EncodableValue(item("quit", QStringLiteral("Quit Velmora"))));
  return items;
}

QCoro::Task<> TrayRenderer::updateMenu() {
  EncodableList items = menuItems();
  if (s_.lastMenu && *s_.lastMenu == items) co_return;
  // A copy, because the list itself is moved into the arguments below. It is stored before the
  // wait, so an overlapping update with equal items sends nothing.
  s_.lastMenu = items;
  const EncodableValue args = EncodableMap{{"items", std::move(items)}};
  co_await host_.call("setTrayMenu", args);
}

}  // namespace vlm::app
