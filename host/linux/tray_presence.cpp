#include "linux/tray_presence.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <cstdlib>
#include <functional>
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

// The owner of "_NET_SYSTEM_TRAY_S<n>", on Qt's own X connection. Qt's tray tracker watches the
// window it last looked up: a tray window gone before that watch was in place, or a tray that
// took the selection from a manager that stays, goes unseen and its answer stays stale. XFixes
// instead reports every new owner, the owner window's end and the owner client's end, and the
// owner is asked afresh after each report.
class TrayPresence::TraySelection : public QAbstractNativeEventFilter {
 public:
  // Null when Qt is not on X11.
  static std::unique_ptr<TraySelection> create(std::function<void()> notified) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!x11 || !x11->connection() || !native) return nullptr;
    xcb_connection_t* x = x11->connection();
    // The screen Qt works on; its number names the selection, as for every XEmbed client.
    const int screen = static_cast<int>(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("x11screen")));
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return nullptr;
    std::unique_ptr<TraySelection> selection(new TraySelection(x, atom->atom, std::move(notified)));
    std::free(atom);
    selection->watch(screen);
    return selection;
  }

  // Whether XFixes reports changes; without it only Qt's tracker tells of them.
  bool watching() const { return notifyType_ != 0; }

  bool ownerPresent() const {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(x_, xcb_get_selection_owner(x_, selection_), nullptr);
    const bool present = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return present;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client.
    if ((event->response_type & 0x7f) == notifyType_ &&
        reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->selection == selection_)
      notified_();
    return false;  // Qt gets it as well
  }

 private:
  TraySelection(xcb_connection_t* x, xcb_atom_t selection, std::function<void()> notified)
      : x_(x), selection_(selection), notified_(std::move(notified)) {}

  void watch(int screen) {
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(x_, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    // The same version Qt's xcb plugin asks for on this connection, so its protocol stays as it was.
    std::free(xcb_xfixes_query_version_reply(
        x_, xcb_xfixes_query_version(x_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    xcb_screen_iterator_t root = xcb_setup_roots_iterator(xcb_get_setup(x_));
    for (int i = 0; i < screen && root.rem; ++i) xcb_screen_next(&root);
    if (!root.rem) return;
    // Left in place when this object goes: another one on this connection may rely on the same
    // selection of the same window, and reports nobody filters cost nothing.
    xcb_xfixes_select_selection_input(x_, root.data->root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    notifyType_ = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  xcb_connection_t* x_;
  xcb_atom_t selection_;
  std::function<void()> notified_;
  uint8_t notifyType_ = 0;
};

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
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    // Watched before the first look, so that no change falls between the two.
    traySelection_ = TraySelection::create([this] { traySelectionReported(); });
    // Qt's own tracker is the only news on a server without XFixes.
    if (traySelection_ && !traySelection_->watching()) {
      if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface())
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(followTraySelection()));
    }
  }
  // The watcher is asked without waiting: a blocking call here would stall the start on a
  // watcher that never answers, and a local event loop would run the host's other work half
  // made. Until it answers, the X11 tray decides; its answer then comes as a change.
  xembedTray_ = traySelection_ && traySelection_->ownerPresent();
  available_ = xembedTray_;
  if (bus_.isConnected()) recheck();
}

TrayPresence::~TrayPresence() = default;

void TrayPresence::traySelectionReported() {
  // Reports come in bursts (a new owner, then the old one's end): one look after the burst.
  if (xembedAskQueued_) return;
  xembedAskQueued_ = true;
  QMetaObject::invokeMethod(this, &TrayPresence::followTraySelection, Qt::QueuedConnection);
}

void TrayPresence::followTraySelection() {
  xembedAskQueued_ = false;
  xembedTray_ = traySelection_ && traySelection_->ownerPresent();
  settle();
}

void TrayPresence::recheck() {
  const int mine = ++asking_;
  if (!bus_.isConnected()) {
    watcherHasHost_ = false;
    settle();
    return;
  }
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostRegisteredQuery(), kAskTimeoutMs), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, mine](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (mine != asking_) return;
    watcherHasHost_ = hostRegistered(call->reply());
    settle();
  });
}

void TrayPresence::settle() {
  const bool now = watcherHasHost_ || xembedTray_;
  if (now == available_) return;
  available_ = now;
  Q_EMIT changed(now);
}

}  // namespace vlm::host
