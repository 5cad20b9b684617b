#include "linux/system_settings.h"

#include <QDBusMessage>
#include <algorithm>
#include <cmath>

#include "linux/settings_portal.h"

namespace vlm::host {

using namespace portal;

namespace {

const char* const kInterface = "org.gnome.desktop.interface";

}  // namespace

SystemSettingsWatcher::SystemSettingsWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (!bus_.isConnected()) return;
  bus_.connect(kService, kPath, kSettingsInterface, "SettingChanged", this,
               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void SystemSettingsWatcher::readNow(int timeoutMs) {
  if (!bus_.isConnected()) return;
  const std::pair<const char*, const char*> keys[] = {
      {kAppearance, kColorScheme}, {kInterface, "text-scaling-factor"}, {kInterface, "enable-animations"}};
  for (const auto& [group, key] : keys) {
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kSettingsInterface, "Read");
    read << QString::fromLatin1(group) << QString::fromLatin1(key);
    const QDBusMessage reply = bus_.call(read, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      // No portal at all: the other keys would fail the same way.
      if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
          reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return;
      continue;
    }
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      apply(QString::fromLatin1(group), QString::fromLatin1(key), reply.arguments().first());
  }
}

void SystemSettingsWatcher::follow(ViewController& view) {
  readNow();
  view.updateSystemSettings(settings_);
  connect(this, &SystemSettingsWatcher::changed, this,
          [&view](const SystemSettings& s) { view.updateSystemSettings(s); });
}

void SystemSettingsWatcher::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (apply(group, key, value.variant())) Q_EMIT changed(settings_);
}

bool SystemSettingsWatcher::apply(const QString& group, const QString& key, const QVariant& raw) {
  const QVariant value = unwrap(raw);
  SystemSettings next = settings_;
  bool ok = false;
  if (group == QLatin1String(kAppearance) && key == QLatin1String(kColorScheme)) {
    const uint v = value.toUInt(&ok);
    if (!ok) return false;
    next.dark = v == 1;
  } else if (group == QLatin1String(kInterface) && key == QLatin1String("text-scaling-factor")) {
    const double v = value.toDouble(&ok);
    // A broken value must not make every text unreadable.
    if (!ok || !std::isfinite(v) || v <= 0) return false;
    next.textScale = std::clamp(v, 0.5, 3.0);
  } else if (group == QLatin1String(kInterface) && key == QLatin1String("enable-animations")) {
    if (value.userType() != QMetaType::Bool) return false;
    next.reducedMotion = !value.toBool();
  } else {
    return false;
  }
  if (next == settings_) return false;
  settings_ = next;
  return true;
}

}  // namespace vlm::host
