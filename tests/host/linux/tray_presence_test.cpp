// Whether a tray is there, asked of a StatusNotifier watcher on a private bus: a watcher that
// never answers must not hold the host up, and one that answers is followed. Under X11 an
// XEmbed tray counts as well, and either kind is enough.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QTimer>

#include "fake_portal.h"
#include "linux/tray_presence.h"
#include "tray_fake_manager.h"

using namespace vlm::host;
using namespace vlm::test;

namespace {

// The watcher's "IsStatusNotifierHostRegistered", answered with `hostRegistered`, or never.
class FakeWatcher : public QDBusVirtualObject {
 public:
  // Read again for each message, so a test can silence the watcher before a client asks. While it
  // is false a question is still counted in `asked`, but no reply is sent.
  bool answers = true;
  bool hostRegistered = true;
  int asked = 0;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Only the member name is compared, so a "Get" for whichever property receives the same
    // answer. Returning false leaves other messages to QtDBus.
    if (message.member() != QLatin1String("Get")) return false;
    ++asked;
    // A property "Get" replies with a D-Bus variant, hence the QDBusVariant around the bool; a
    // bare bool would give the reply a different signature.
    if (answers) connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant(hostRegistered)))));
    // True also when no reply was sent: it tells QtDBus the message was taken, so QtDBus sends no
    // error of its own and the caller is really left waiting.
    return true;
  }
};

class TrayWatcherBus : public SessionBusTest {
 protected:
  FakeWatcher watcher;
  void SetUp() override {
    SessionBusTest::SetUp();
    if (!busUp()) return;
    QDBusConnection service = QDBusConnection::connectToBus(address, "fake-watcher");
    // The object is registered before the service name, so a client that sees the name appear
    // finds something there to answer it.
    ASSERT_TRUE(service.registerVirtualObject("/StatusNotifierWatcher", &watcher));
    ASSERT_TRUE(service.registerService("org.kde.StatusNotifierWatcher"));
  }
  // The watcher's host comes or goes, and the watcher says so.
  void hostRegistered(bool registered) {
    // The value changes before the signal goes out, because a client that asks again on the signal
    // must read the new state.
    watcher.hostRegistered = registered;
    QDBusConnection::connectToBus(address, "fake-watcher")
        .send(
            QDBusMessage::createSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                       registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered"));
  }
  void TearDown() override {
    // Frees the connection name. connectToBus returns an existing connection of the same name, so
    // the next test would otherwise keep using this one instead of connecting to its own
    // `address`.
    QDBusConnection::disconnectFromBus("fake-watcher");
    SessionBusTest::TearDown();
  }
};

}  // namespace

TEST_F(TrayWatcherBus, ASilentWatcherNeitherHoldsTheStartNorRunsOtherWorkInsideIt) {
  watcher.answers = false;
  bool ranInside = false;
  // Queued before the constructor runs. It fires as soon as an event loop turns, so a nested loop
  // inside the constructor would set the flag.
  QTimer::singleShot(0, [&] { ranInside = true; });
  TrayPresence presence(QDBusConnection::connectToBus(address, "client"));
  EXPECT_FALSE(ranInside) << "the constructor ran the event loop while it waited for the watcher";
  EXPECT_FALSE(presence.available()) << "no answer yet, and no X11 tray here";
  EXPECT_TRUE(spinUntil([&] { return watcher.asked > 0; })) << "the watcher is asked all the same";
}

TEST_F(TrayWatcherBus, AWatcherWithAHostIsToldAsAChange) {
  TrayPresence presence(QDBusConnection::connectToBus(address, "client"));
  bool told = false;
  // Connecting after construction is early enough, because the watcher's reply is handled only
  // once spinUntil turns the event loop.
  QObject::connect(&presence, &TrayPresence::changed, [&](bool available) { told = available; });
  EXPECT_TRUE(spinUntil([&] { return told; })) << "the watcher's host was not reported";
  EXPECT_TRUE(presence.available());
}

TEST_F(TrayWatcherBus, EitherKindOfTrayIsEnoughAndOneGoingLeavesTheOther) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the X server the test runner provides";
  watcher.hostRegistered = false;
  FakeTrayManager xembed;
  ASSERT_TRUE(xembed.connected());
  TrayPresence presence(QDBusConnection::connectToBus(address, "client"));
  ASSERT_TRUE(spinUntil([&] { return watcher.asked > 0; }));
  // `asked` rises when the watcher receives the question, before its reply has reached the client;
  // the pause lets that reply arrive.
  settle(100);
  EXPECT_FALSE(presence.available()) << "neither tray is there yet";

  const xcb_window_t window = xembed.take();
  EXPECT_TRUE(spinUntil([&] { return presence.available(); })) << "the XEmbed tray alone";
  hostRegistered(true);
  // The count goes from 1 to 2 only if the signal made the client ask again, so the XEmbed tray is
  // not removed before the watcher was asked about its new host.
  ASSERT_TRUE(spinUntil([&] { return watcher.asked > 1; }));
  xembed.destroy(window);
  settle(300);
  EXPECT_TRUE(presence.available()) << "the watcher's host is still there when the XEmbed tray goes";

  xembed.take();
  hostRegistered(false);
  ASSERT_TRUE(spinUntil([&] { return watcher.asked > 2; }));
  settle(300);
  EXPECT_TRUE(presence.available()) << "the XEmbed tray is still there when the watcher's host goes";
  xembed.closeConnection();
  EXPECT_TRUE(spinUntil([&] { return !presence.available(); })) << "both are gone";
}
