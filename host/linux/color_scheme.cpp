#include "linux/color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "linux/settings_portal.h"

namespace vlm::host {

using namespace portal;

namespace {

int schemeFrom(const QVariant& value) {
  bool ok = false;
  const uint v = unwrap(value).toUInt(&ok);
  return ok && v <= 2 ? static_cast<int>(v) : -1;
}

}  // namespace

ColorSchemeWatcher::ColorSchemeWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (!bus_.isConnected()) return;
  // QtDBus refuses the subscription, silently, while QDBusVariant's type is not registered.
  qRegisterMetaType<QDBusVariant>();
  bus_.connect(kService, kPath, kSettingsInterface, "SettingChanged", this,
               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  // Asked once without blocking: the answer arrives on a later turn of the loop.
  QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kSettingsInterface, "Read");
  read << QString(kAppearance) << QString(kColorScheme);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // A change signal may have come first; it is newer.
    if (scheme_ >= 0) return;
    apply(schemeFrom(reply.arguments().first()), false);
  });
}

void ColorSchemeWatcher::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kAppearance || key != kColorScheme) return;
  apply(schemeFrom(value.variant()), true);
}

void ColorSchemeWatcher::apply(int scheme, bool announce) {
  if (scheme < 0) return;
  const bool wasLight = light();
  scheme_ = scheme;
  if (announce || light() != wasLight) Q_EMIT changed();
}

}  // namespace vlm::host
