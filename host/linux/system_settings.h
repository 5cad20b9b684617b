#pragma once
// The desktop's display settings for the app, from the freedesktop settings portal:
// "org.freedesktop.appearance" "color-scheme" (1 prefers dark), and GNOME's
// "org.gnome.desktop.interface" "text-scaling-factor" and "enable-animations", which the
// portal publishes too. Missing values keep their defaults (light, 1, motion allowed).
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <utility>

#include "view/system_settings.h"
#include "view/view_controller.h"

namespace vlm::host {

class SystemSettingsWatcher : public QObject {
  Q_OBJECT
 public:
  explicit SystemSettingsWatcher(QDBusConnection bus, QObject* parent = nullptr);

  // Asks the portal for every value and waits for the answers (at most `timeoutMs` each), so
  // that the app's first frame already has them. Without a portal it returns at once.
  void readNow(int timeoutMs = 400);
  const SystemSettings& settings() const { return settings_; }

  // Asks the portal for every value without waiting; each answer that changes something is
  // announced. Done whenever the portal (re)appears on the bus: it may have restarted with
  // other values, and its announcements of the meantime were lost.
  void readLater();

  // Reads now, hands the settings to the view and keeps handing it every change.
  void follow(ViewController& view);

 Q_SIGNALS:
  void changed(const vlm::SystemSettings& settings);

 private Q_SLOTS:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  bool apply(const QString& group, const QString& key, const QVariant& value);
  static const std::pair<const char*, const char*> kKeys[3];

  QDBusConnection bus_;
  SystemSettings settings_;
};

}  // namespace vlm::host
