// The desktop's brightness, text size and animation setting: read from a settings portal on
// a private D-Bus before the app starts, then every change the portal announces, handed to
// the view only when something changed and never with a broken value.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <cmath>
#include <thread>

#include "fake_portal.h"
#include "linux/system_settings.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

namespace {

class SystemSettingsPortal : public PortalBusTest {
 protected:
  // The portal's SettingChanged as QtDBus hands it to the watcher's slot: a queued call.
  void announce(SystemSettingsWatcher& watcher, const QString& group, const QString& key, const QVariant& value) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&watcher, "onSettingChanged", Qt::QueuedConnection, Q_ARG(QString, group),
                                          Q_ARG(QString, key), Q_ARG(QDBusVariant, QDBusVariant(value))));
  }
};

// The portal answers on this thread's loop, so the blocking read must run elsewhere: the
// host reads before its loop runs, with the portal in another process.
void readInThread(SystemSettingsWatcher& watcher) {
  std::atomic<bool> done = false;
  std::thread t([&] {
    watcher.readNow(2000);
    done = true;
  });
  EXPECT_TRUE(spinUntil([&] { return done.load(); }));
  t.join();
}

}  // namespace

TEST_F(SystemSettingsPortal, AllThreeAreReadAtStartAndEveryAnnouncedChangeReachesTheView) {
  portal.values["org.freedesktop.appearance/color-scheme"] = QVariant::fromValue(uint(1));
  portal.values["org.gnome.desktop.interface/text-scaling-factor"] = 1.25;
  portal.values["org.gnome.desktop.interface/enable-animations"] = false;
  offerPortal();
  QDBusConnection bus = QDBusConnection::connectToBus(address, "client");
  SystemSettingsWatcher watcher(bus);
  readInThread(watcher);
  EXPECT_EQ(watcher.settings(), (SystemSettings{true, 1.25, true}));

  RecordingView view;
  // What follow() does once the values are read (its read blocks this thread's portal).
  view.updateSystemSettings(watcher.settings());
  QObject::connect(&watcher, &SystemSettingsWatcher::changed,
                   [&](const SystemSettings& s) { view.updateSystemSettings(s); });
  ASSERT_EQ(view.updates.size(), 1u);

  struct Change {
    const char* group;
    const char* key;
    QVariant value;
    SystemSettings expected;
    bool announced;
  };
  const Change changes[] = {
      {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(2)), {false, 1.25, true}, true},
      {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(0)), {false, 1.25, true}, false},
      {"org.gnome.desktop.interface", "text-scaling-factor", 1.5, {false, 1.5, true}, true},
      {"org.gnome.desktop.interface", "text-scaling-factor", 0.0, {false, 1.5, true}, false},
      {"org.gnome.desktop.interface", "text-scaling-factor", std::nan(""), {false, 1.5, true}, false},
      {"org.gnome.desktop.interface", "text-scaling-factor", 9.0, {false, 3.0, true}, true},
      {"org.gnome.desktop.interface", "enable-animations", true, {false, 3.0, false}, true},
      {"org.gnome.desktop.interface", "enable-animations", QString("no"), {false, 3.0, false}, false},
      {"org.gnome.desktop.interface", "color-scheme", QString("prefer-dark"), {false, 3.0, false}, false},
      {"org.freedesktop.appearance", "accent-color", QVariant::fromValue(uint(1)), {false, 3.0, false}, false},
      {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)), {true, 3.0, false}, true},
  };
  size_t expectedUpdates = 1;
  for (const Change& c : changes) {
    SCOPED_TRACE(::testing::Message() << c.group << " " << c.key << " " << c.value.toString().toStdString());
    announce(watcher, c.group, c.key, c.value);
    if (c.announced) {
      ++expectedUpdates;
      ASSERT_TRUE(spinUntil([&] { return view.updates.size() == expectedUpdates; }));
    } else {
      settle(150);
      EXPECT_EQ(view.updates.size(), expectedUpdates);
    }
    EXPECT_EQ(view.updates.back(), c.expected);
  }
}

TEST_F(SystemSettingsPortal, WithoutAPortalTheDefaultsGoToTheViewAtOnce) {
  QDBusConnection bus = QDBusConnection::connectToBus(address, "client");
  SystemSettingsWatcher watcher(bus);
  RecordingView view;
  QElapsedTimer t;
  t.start();
  watcher.follow(view);
  // D-Bus gives up on a silent peer after 25 s; a missing one must answer well before that.
  EXPECT_LT(t.elapsed(), 5000) << "a missing portal does not hold the start up";
  ASSERT_EQ(view.updates.size(), 1u);
  EXPECT_EQ(view.updates[0], SystemSettings{});
}
