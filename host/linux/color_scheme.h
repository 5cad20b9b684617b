#pragma once
// Follows the desktop's light/dark preference where the desktop publishes one: the
// freedesktop settings portal's "org.freedesktop.appearance" "color-scheme" (0 no
// preference, 1 dark, 2 light). Without a portal the scheme counts as not light and no
// change is ever reported.
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace vlm::host {

class ColorSchemeWatcher : public QObject {
  Q_OBJECT
 public:
  explicit ColorSchemeWatcher(QDBusConnection bus, QObject* parent = nullptr);

  // True only while the desktop says it prefers light; false until the first answer.
  bool light() const { return scheme_ == 2; }
  // The last value read, or -1 when none has been read.
  int scheme() const { return scheme_; }

 Q_SIGNALS:
  // The desktop reported its colour scheme again, or the first reading changed the answer.
  void changed();

 private Q_SLOTS:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void apply(int scheme, bool announce);

  QDBusConnection bus_;
  int scheme_ = -1;
};

}  // namespace vlm::host
