#pragma once
// Whether the desktop shows a system tray, followed while the host runs. Two kinds of tray
// are asked about: a StatusNotifier watcher on D-Bus with a host registered (KDE Plasma,
// GNOME with an AppIndicator extension, most panels), and under X11 an owner of the
// "_NET_SYSTEM_TRAY_S<n>" selection (XEmbed trays such as trayer or stalonetray). UI thread.
#include <QDBusConnection>
#include <QObject>
#include <memory>

class QDBusServiceWatcher;

namespace vlm::host {

class TrayPresence : public QObject {
  Q_OBJECT
 public:
  // `bus`: where the StatusNotifier watcher is asked (the session bus in the program).
  explicit TrayPresence(const QDBusConnection& bus, QObject* parent = nullptr);
  ~TrayPresence() override;

  bool available() const { return available_; }

 Q_SIGNALS:
  void changed(bool available);

 private Q_SLOTS:
  // Asks the StatusNotifier watcher again without waiting; `changed` follows when the answer differs.
  void recheck();
  // Asks the X server who owns the tray selection now.
  void followTraySelection();

 private:
  class TraySelection;

  void traySelectionReported();
  void settle();

  QDBusConnection bus_;
  QDBusServiceWatcher* watcher_ = nullptr;
  std::unique_ptr<TraySelection> traySelection_;  // the XEmbed tray selection; null off X11
  bool watcherHasHost_ = false;
  bool xembedTray_ = false;
  bool xembedAskQueued_ = false;
  bool available_ = false;
  int asking_ = 0;  // the latest recheck: an older answer arriving late is dropped
};

}  // namespace vlm::host
