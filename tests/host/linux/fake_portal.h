#pragma once
// A settings portal of the tests' own on a private session bus: a dbus-daemon started for the
// test and an object that answers Settings.Read as the real portal does (the value wrapped in
// two variants, NotFound for a setting it does not have).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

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

class PortalBusTest : public ::testing::Test {
 protected:
  QProcess daemon;
  QString address;
  FakePortal portal;
  std::optional<QDBusConnection> service;
  bool offered = false;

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
    QDBusConnection::disconnectFromBus("client");
    if (daemon.state() != QProcess::NotRunning) {
      daemon.terminate();
      daemon.waitForFinished(3000);
    }
  }
};

}  // namespace vlm::test
