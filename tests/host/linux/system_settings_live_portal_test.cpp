// The watcher of the desktop's display settings against a settings portal in another process,
// as on a real desktop: its announcements arrive over the bus, values of the wrong type or out
// of range are ignored at start and later, a portal that never answers does not hold the start
// up, and a portal that leaves and comes back is read again and followed again.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "fake_portal.h"
#include "linux/system_settings.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

namespace {

class LivePortal : public SessionBusTest {
 protected:
  QProcess portal;
  std::vector<SystemSettings> changes;

  void SetUp() override {
    SessionBusTest::SetUp();
    if (!busUp()) return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    portal.setProcessEnvironment(env);
    portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    portal.start(FAKE_PORTAL_SERVICE, QStringList{});
    ASSERT_TRUE(portal.waitForStarted(5000));
    ASSERT_EQ(nextLine(), "ready");
  }
  void TearDown() override {
    if (portal.state() != QProcess::NotRunning) {
      portal.write("quit\n");
      if (!portal.waitForFinished(5000)) portal.kill();
    }
    SessionBusTest::TearDown();
  }

  QString nextLine() {
    spinUntil(
        [&] {
          if (!portal.canReadLine()) portal.waitForReadyRead(20);
          return portal.canReadLine();
        },
        10000);
    return QString::fromUtf8(portal.readLine()).trimmed();
  }
  // One command to the portal, done once it says so.
  void tell(const char* line) {
    portal.write(QByteArray(line) + "\n");
    ASSERT_EQ(nextLine(), "ok") << line;
  }
  QDBusConnection client() { return QDBusConnection::connectToBus(address, "client"); }
  void record(SystemSettingsWatcher& watcher) {
    QObject::connect(&watcher, &SystemSettingsWatcher::changed,
                     [this](const SystemSettings& s) { changes.push_back(s); });
  }
};

}  // namespace

TEST_F(LivePortal, AnnouncedChangesArriveAndBrokenOnesAreIgnored) {
  QDBusConnection bus = client();
  SystemSettingsWatcher watcher(bus);
  watcher.readNow(2000);
  ASSERT_EQ(watcher.settings(), SystemSettings{});
  record(watcher);
  // Announcements from one sender arrive in order, so the ignored ones show as gaps in the list.
  const char* announcements[] = {
      "set org.freedesktop.appearance color-scheme u 1",
      "announce org.freedesktop.appearance color-scheme s 2",
      "announce org.freedesktop.appearance color-scheme b false",
      "announce org.freedesktop.appearance color-scheme u 7",
      "announce org.freedesktop.appearance color-scheme d 2",
      "set org.gnome.desktop.interface text-scaling-factor d 1.25",
      "announce org.gnome.desktop.interface text-scaling-factor s 2",
      "announce org.gnome.desktop.interface text-scaling-factor b true",
      "announce org.gnome.desktop.interface enable-animations u 0",
      "announce org.gnome.desktop.interface enable-animations s false",
      "set org.gnome.desktop.interface enable-animations b false",
      "set org.freedesktop.appearance color-scheme u 2",
  };
  for (const char* a : announcements) tell(a);
  const std::vector<SystemSettings> expected = {
      {true, 1.0, false}, {true, 1.25, false}, {true, 1.25, true}, {false, 1.25, true}};
  ASSERT_TRUE(spinUntil([&] { return changes.size() >= expected.size(); }, 10000)) << changes.size();
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(watcher.settings(), expected.back());
}

TEST_F(LivePortal, ValuesOfTheWrongTypeAtStartKeepTheDefaults) {
  tell("keep org.freedesktop.appearance color-scheme s 1");
  tell("keep org.gnome.desktop.interface text-scaling-factor s 2");
  tell("keep org.gnome.desktop.interface enable-animations u 0");
  QDBusConnection bus = client();
  SystemSettingsWatcher watcher(bus);
  watcher.readNow(2000);
  EXPECT_EQ(watcher.settings(), SystemSettings{});
  // The same portal's well-typed values are taken.
  tell("keep org.freedesktop.appearance color-scheme u 1");
  tell("keep org.gnome.desktop.interface text-scaling-factor i 2");
  tell("keep org.gnome.desktop.interface enable-animations b false");
  watcher.readNow(2000);
  EXPECT_EQ(watcher.settings(), (SystemSettings{true, 2.0, true}));
}

TEST_F(LivePortal, APortalThatNeverAnswersDoesNotHoldTheStartAndIsFollowedOnceItSpeaks) {
  tell("keep org.freedesktop.appearance color-scheme u 1");
  tell("silent on");
  QDBusConnection bus = client();
  SystemSettingsWatcher watcher(bus);
  RecordingView view;
  QElapsedTimer t;
  t.start();
  watcher.follow(view);
  // The bus's own default wait is 25 s per call; the bound is loose for a loaded machine.
  EXPECT_LT(t.elapsed(), 5000) << "the start waited on a portal that does not answer";
  ASSERT_EQ(view.updates.size(), 1u);
  EXPECT_EQ(view.updates[0], SystemSettings{});
  tell("set org.freedesktop.appearance color-scheme u 1");
  ASSERT_TRUE(spinUntil([&] { return view.updates.size() == 2; }, 10000));
  EXPECT_TRUE(view.updates[1].dark);
}

TEST_F(LivePortal, APortalThatLeavesAndComesBackIsReadAgainAndFollowed) {
  tell("keep org.freedesktop.appearance color-scheme u 1");
  QDBusConnection bus = client();
  SystemSettingsWatcher watcher(bus);
  watcher.readNow(2000);
  ASSERT_TRUE(watcher.settings().dark);
  record(watcher);
  tell("leave");
  // While it is away the desktop changed; its announcements then reached no one.
  tell("keep org.freedesktop.appearance color-scheme u 2");
  tell("keep org.gnome.desktop.interface text-scaling-factor d 1.5");
  tell("come");
  ASSERT_TRUE(spinUntil(
      [&] {
        return watcher.settings() == SystemSettings{false, 1.5, false};
      },
      10000))
      << "the portal that came back was not read again";
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), (SystemSettings{false, 1.5, false}));
  const size_t before = changes.size();
  tell("set org.freedesktop.appearance color-scheme u 1");
  ASSERT_TRUE(spinUntil([&] { return changes.size() > before; }, 10000));
  EXPECT_TRUE(changes.back().dark);
}
