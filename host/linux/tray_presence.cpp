#include "linux/tray_presence.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <qpa/qplatformnativeinterface.h>

namespace vlm::host {
namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer within this long counts as no tray.
constexpr int kAskTimeoutMs = 1000;

QDBusMessage hostRegisteredQuery() {
  QDBusMessage m =
      QDBusMessage::createMethodCall(QLatin1String(kWatcherService), QLatin1String(kWatcherPath),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  m << QLatin1String(kWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
  return m;
}

bool hostRegistered(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

TrayPresence::TrayPresence(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (bus_.isConnected()) {
    watcher_ =
        new QDBusServiceWatcher(QLatin1String(kWatcherService), bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayPresence::recheck);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
      bus_.connect(QLatin1String(kWatcherService), QLatin1String(kWatcherPath), QLatin1String(kWatcherInterface),
                   QLatin1String(signal), this, SLOT(recheck()));
    }
  }
  // Qt's X11 tray tracker announces a tray that starts (its "MANAGER" message) or goes away.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface())
      connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(recheck()));
  }
  // The watcher is asked without waiting: a blocking call here would stall the start on a
  // watcher that never answers, and a local event loop would run the host's other work half
  // made. Until it answers, the X11 tray decides; its answer then comes as a change.
  available_ = xembedTray();
  if (bus_.isConnected()) recheck();
}

bool TrayPresence::xembedTray() const {
  // On xcb this asks the selection's owner each time until there is one, then follows it.
  return QGuiApplication::platformName() == QLatin1String("xcb") && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayPresence::recheck() {
  const int mine = ++asking_;
  if (!bus_.isConnected()) {
    settle(false);
    return;
  }
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostRegisteredQuery(), kAskTimeoutMs), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, mine](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (mine == asking_) settle(hostRegistered(call->reply()));
  });
}

void TrayPresence::settle(bool watcherHasHost) {
  const bool now = watcherHasHost || xembedTray();
  if (now == available_) return;
  available_ = now;
  Q_EMIT changed(now);
}

}  // namespace vlm::host
