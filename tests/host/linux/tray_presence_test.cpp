// Whether a tray is there, asked of a StatusNotifier watcher on a private bus: a watcher that
// never answers must not hold the host up, and one that answers is followed.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include "fake_portal.h"
#include "linux/tray_presence.h"

using namespace vlm::host;
using namespace vlm::test;

namespace {

// The watcher's "IsStatusNotifierHostRegistered", answered with `hostRegistered`, or never.
class FakeWatcher : public QDBusVirtualObject {
 public:
  bool answers = true;
  bool hostRegistered = true;
  int asked = 0;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Get")) return false;
    ++asked;
    if (answers) connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant(hostRegistered)))));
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
    ASSERT_TRUE(service.registerVirtualObject("/StatusNotifierWatcher", &watcher));
    ASSERT_TRUE(service.registerService("org.kde.StatusNotifierWatcher"));
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus("fake-watcher");
    SessionBusTest::TearDown();
  }
};

}  // namespace

TEST_F(TrayWatcherBus, ASilentWatcherNeitherHoldsTheStartNorRunsOtherWorkInsideIt) {
  watcher.answers = false;
  bool ranInside = false;
  QTimer::singleShot(0, [&] { ranInside = true; });
  TrayPresence presence(QDBusConnection::connectToBus(address, "client"));
  EXPECT_FALSE(ranInside) << "the constructor ran the event loop while it waited for the watcher";
  EXPECT_FALSE(presence.available()) << "no answer yet, and no X11 tray here";
  EXPECT_TRUE(spinUntil([&] { return watcher.asked > 0; })) << "the watcher is asked all the same";
}

TEST_F(TrayWatcherBus, AWatcherWithAHostIsToldAsAChange) {
  TrayPresence presence(QDBusConnection::connectToBus(address, "client"));
  bool told = false;
  QObject::connect(&presence, &TrayPresence::changed, [&](bool available) { told = available; });
  EXPECT_TRUE(spinUntil([&] { return told; })) << "the watcher's host was not reported";
  EXPECT_TRUE(presence.available());
}
