#include "linux/color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vlm::host {
namespace {

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kSettingsInterface = "org.freedesktop.portal.Settings";
const char* const kAppearance = "org.freedesktop.appearance";
const char* const kColorScheme = "color-scheme";

// The portal's Read wraps the value in one variant more than its ReadOne does.
QVariant unwrap(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v;
}

int schemeFrom(const QVariant& value) {
  bool ok = false;
  const uint v = unwrap(value).toUInt(&ok);
  return ok && v <= 2 ? static_cast<int>(v) : -1;
}

}  // namespace

ColorSchemeWatcher::ColorSchemeWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (!bus_.isConnected()) return;
  bus_.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", this,
               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  // Asked once without blocking: the answer arrives on a later turn of the loop.
  QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, "Read");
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
  if (announce || light() != wasLight) emit changed();
}

}  // namespace vlm::host
