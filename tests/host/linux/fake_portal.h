#pragma once
// A private session bus for a test (a dbus-daemon started for it), a settings portal of the
// tests' own that answers Settings.Read as the real portal does (the value wrapped in two
// variants, NotFound for a setting it does not have), and a view that records what the
// desktop settings watcher hands it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <optional>
#include <vector>

#include "host_fixture.h"
#include "linux/settings_portal.h"

namespace vlm::test {

class FakePortal : public QDBusVirtualObject {
 public:
  QMap<QString, QVariant> values;  // "group/key" -> value
  int reads = 0;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(host::portal::kSettingsInterface) || message.member() != "Read")
      return false;
    ++reads;
    const auto args = message.arguments();
    const QString id = args.size() == 2 ? args[0].toString() + "/" + args[1].toString() : QString();
    if (!values.contains(id)) {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
      return true;
    }
    const QDBusVariant inner(values[id]);
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }
};

// A dbus-daemon of the test's own, its address known once it is up; the test's "client"
// connection is closed and the daemon stopped at the end.
class SessionBusTest : public ::testing::Test {
 protected:
  QProcess daemon;
  QString address;

  void SetUp() override {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(spinUntil([&] {
      daemon.waitForReadyRead(50);
      address += QString::fromUtf8(daemon.readAllStandardOutput());
      return address.contains('\n');
    }));
    address = address.trimmed();
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus("client");
    if (daemon.state() != QProcess::NotRunning) {
      daemon.terminate();
      daemon.waitForFinished(3000);
    }
  }
  // A set-up step of a derived fixture goes on only while this one has.
  bool busUp() const { return !IsSkipped() && !HasFatalFailure(); }
};

// The bus with the portal above served in this process.
class PortalBusTest : public SessionBusTest {
 protected:
  FakePortal portal;
  std::optional<QDBusConnection> service;
  bool offered = false;

  void SetUp() override {
    SessionBusTest::SetUp();
    if (!busUp()) return;
    service = QDBusConnection::connectToBus(address, "fake-portal");
    ASSERT_TRUE(service->isConnected());
  }
  // Puts the portal on the bus (once).
  void offerPortal() {
    if (std::exchange(offered, true)) return;
    ASSERT_TRUE(service->registerVirtualObject(host::portal::kPath, &portal));
    ASSERT_TRUE(service->registerService(host::portal::kService));
  }
  void TearDown() override {
    if (service) {
      service->unregisterObject(host::portal::kPath);
      QDBusConnection::disconnectFromBus("fake-portal");
    }
    SessionBusTest::TearDown();
  }
};

// A view that only records the desktop settings it is handed.
class RecordingView : public ViewController {
 public:
  std::vector<SystemSettings> updates;
  BinaryMessenger& messenger() override { return pair.host(); }
  void runAfterFirstFrame(std::function<void()>) override {}
  void setCloseHandler(std::function<bool()>) override {}
  void setClosedHandler(std::function<void()>) override {}
  void reloadSystemFonts() override {}
  void updateSystemSettings(const SystemSettings& s) override { updates.push_back(s); }
  void forceRedraw() override {}
  void* nativeWindow() override { return nullptr; }
  MessengerPair pair{[](std::function<void()> task) { task(); }};
};

}  // namespace vlm::test
