/*
 * Keeps one SystemSettings value in step with the desktop's settings portal over D-Bus. Values
 * come in by three routes: a blocking read for the start, a read without waiting when the portal's
 * name is registered, and the portal's own change signal. They all end in apply(), which checks
 * type and range and stores a value only when it differs. The blocking read stores without
 * announcing, so its caller has to pick the settings up itself, as follow() does; the other two
 * emit changed().
 */
#include "linux/system_settings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <algorithm>
#include <cmath>

#include "linux/settings_portal.h"

namespace vlm::host {

using namespace portal;

namespace {

const char* const kInterface = "org.gnome.desktop.interface";

// QVariant also converts text and booleans to numbers; looking at the stored type keeps a string
// "1" from passing as a 1.
bool isInteger(const QVariant& v) {
  switch (v.userType()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Both read loops walk this table and apply() matches the same pairs, so a new key needs a branch
// there too, or its answers are dropped.
const std::pair<const char*, const char*> SystemSettingsWatcher::kKeys[3] = {
    {kAppearance, kColorScheme}, {kInterface, "text-scaling-factor"}, {kInterface, "enable-animations"}};

SystemSettingsWatcher::SystemSettingsWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
  // Without a bus the object stays idle: both reads return at once and settings_ keeps its
  // defaults.
  if (!bus_.isConnected()) return;
  // QtDBus finds the slot's argument types by name and refuses the subscription, without a
  // word to the caller, while QDBusVariant's type is not yet registered (at start it is not).
  qRegisterMetaType<QDBusVariant>();
  bus_.connect(kService, kPath, kSettingsInterface, "SettingChanged", this,
               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  // A portal that (re)appears may hold other values, and what it announced meanwhile reached
  // no one.
  auto* appearing =
      new QDBusServiceWatcher(QString::fromLatin1(kService), bus_, QDBusServiceWatcher::WatchForRegistration, this);
  // Only registration is watched, so when the portal leaves the bus the last known values stay in
  // force.
  connect(appearing, &QDBusServiceWatcher::serviceRegistered, this, &SystemSettingsWatcher::readLater);
}

// The calls run one after the other: a portal that answers each just in time can hold the caller
// for nearly 3 * 400 = 1200 ms at the default.
void SystemSettingsWatcher::readNow(int timeoutMs) {
  if (!bus_.isConnected()) return;
  for (const auto& [group, key] : kKeys) {
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kSettingsInterface, "Read");
    read << QString::fromLatin1(group) << QString::fromLatin1(key);
    const QDBusMessage reply = bus_.call(read, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
      // No portal at all: the other keys would fail the same way.
      if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
          reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return;
      // Another error may concern this key alone, such as a setting the desktop does not publish,
      // so the next key is still asked for.
      continue;
    }
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      apply(QString::fromLatin1(group), QString::fromLatin1(key), reply.arguments().first());
  }
}

void SystemSettingsWatcher::readLater() {
  if (!bus_.isConnected()) return;
  for (const auto& [group, key] : kKeys) {
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kSettingsInterface, "Read");
    read << QString::fromLatin1(group) << QString::fromLatin1(key);
    // The calls are under way side by side; as children of this object, the pending answers go
    // when it goes.
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(read, 5000), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, g = QString::fromLatin1(group), k = QString::fromLatin1(key)](QDBusPendingCallWatcher* w) {
              // The watcher is the sender of the signal being handled, so it is freed later from
              // the event loop.
              w->deleteLater();
              const QDBusMessage reply = w->reply();
              if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
              if (apply(g, k, reply.arguments().first())) Q_EMIT changed(settings_);
            });
  }
}

// The view is held by reference and must live as long as this object can emit changed().
void SystemSettingsWatcher::follow(ViewController& view) {
  readNow();
  view.updateSystemSettings(settings_);
  connect(this, &SystemSettingsWatcher::changed, this,
          [&view](const SystemSettings& s) { view.updateSystemSettings(s); });
}

void SystemSettingsWatcher::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (apply(group, key, value.variant())) Q_EMIT changed(settings_);
}

// Works on a copy, so a refused value leaves settings_ as it was. False covers an unknown key, a
// bad value and an unchanged one alike.
bool SystemSettingsWatcher::apply(const QString& group, const QString& key, const QVariant& raw) {
  const QVariant value = unwrap(raw);
  SystemSettings next = settings_;
  bool ok = false;
  if (group == QLatin1String(kAppearance) && key == QLatin1String(kColorScheme)) {
    // 0 no preference, 1 dark, 2 light; any other value or type is not the portal's answer.
    const uint v = value.toUInt(&ok);
    if (!isInteger(value) || !ok || v > 2) return false;
    next.dark = v == 1;
  } else if (group == QLatin1String(kInterface) && key == QLatin1String("text-scaling-factor")) {
    const double v = value.toDouble(&ok);
    // A broken value must not make every text unreadable.
    if ((value.userType() != QMetaType::Double && !isInteger(value)) || !ok || !std::isfinite(v) || v <= 0)
      return false;
    // Extreme but positive factors are limited, not refused: 5 becomes 3 and 0.1 becomes 0.5.
    next.textScale = std::clamp(v, 0.5, 3.0);
  } else if (group == QLatin1String(kInterface) && key == QLatin1String("enable-animations")) {
    if (value.userType() != QMetaType::Bool) return false;
    // The portal tells whether animations are on, the setting whether to avoid them, hence the
    // negation.
    next.reducedMotion = !value.toBool();
  } else {
    return false;
  }
  // Compared after clamping: a factor of 5 followed by one of 4 is stored as 3 once and announced
  // once.
  if (next == settings_) return false;
  settings_ = next;
  return true;
}

}  // namespace vlm::host
