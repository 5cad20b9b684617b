// The desktop's light/dark setting through a settings portal on a private D-Bus: the host
// answers "isLightTaskbar" from it and sends "themeChanged" when the desktop reports a change.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include "fake_portal.h"
#include "linux/color_scheme.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

namespace {

using host::portal::kPath;
const char* const kInterface = host::portal::kSettingsInterface;

// Sets up the portal side: the scheme the fake portal holds, and the signal a desktop sends when a
// setting changes. Offer the portal before creating the object under test if its first reading is
// to find a value.
class PortalFixture : public PortalBusTest {
 protected:
  void setScheme(uint scheme) { portal.values[QStringLiteral("org.freedesktop.appearance/color-scheme")] = scheme; }
  void offerPortal(uint scheme) {
    setScheme(scheme);
    PortalBusTest::offerPortal();
  }

  // The stored colour scheme takes the value whichever key is announced. A host that read the
  // setting again on an unrelated signal would therefore pick up the new scheme and be caught by
  // the test.
  void announce(const QString& group, const QString& key, uint value) {
    setScheme(value);
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
    // The extra QDBusVariant makes the third argument travel as a D-Bus variant; without it a bare
    // unsigned integer would be sent and the signature would differ.
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    ASSERT_TRUE(service->send(signal));
  }
};

}  // namespace

TEST_F(PortalFixture, TheFirstReadingDecidesAndOnlyAChangedAnswerIsAnnounced) {
  struct Case {
    uint scheme;
    bool light;
    int changes;
  };
  // 2 prefers light; 1 dark and 0 "no preference" are not light, and since the answer was
  // already false before the reading, they announce nothing.
  const Case cases[] = {{2, true, 1}, {1, false, 0}, {0, false, 0}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    offerPortal(c.scheme);
    // Qt keeps connections by name and hands back the existing one for a name in use, so each case
    // takes its own: client0, client1, client2.
    const QString name = "client" + QString::number(n++);
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    int changes = 0;
    ColorSchemeWatcher watcher(bus);
    QObject::connect(&watcher, &ColorSchemeWatcher::changed, [&] { ++changes; });
    EXPECT_FALSE(watcher.light()) << "nothing is known before the answer";
    // The scheme is -1 until a reading arrives, so this wait is a real one for 0 as well, where
    // light() alone could not tell "read" from "not yet read".
    ASSERT_TRUE(spinUntil([&] { return watcher.scheme() == static_cast<int>(c.scheme); }));
    EXPECT_EQ(watcher.light(), c.light);
    settle();
    EXPECT_EQ(changes, c.changes);
    QDBusConnection::disconnectFromBus(name);
  }
}

TEST_F(PortalFixture, WithoutAPortalTheAnswerIsFalseAndNothingIsAnnounced) {
  QDBusConnection bus = QDBusConnection::connectToBus(address, "client");
  int changes = 0;
  ColorSchemeWatcher watcher(bus);
  QObject::connect(&watcher, &ColorSchemeWatcher::changed, [&] { ++changes; });
  // Nothing signals that a portal is missing, so the test can only let some time pass and then
  // look.
  settle(300);
  EXPECT_EQ(watcher.scheme(), -1);
  EXPECT_FALSE(watcher.light());
  EXPECT_EQ(changes, 0);
  QDBusConnection::disconnectFromBus("client");
}

namespace {

class PortalChannel : public PortalFixture {
 protected:
  // Tasks are queued on the application object and run from the event loop, not inside the
  // sender's call. That is why the tests spin before they look at a result.
  MessengerPair messengers{[](std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  }};
  QTemporaryDir temp;
  std::unique_ptr<DesktopIntegration> desktop;
  std::unique_ptr<MethodChannel> app;
  int themeChanged = 0;

  // Called from the test body, so the portal can be offered first. The options keep autostart
  // files in a temporary folder and point the settings lookup at the private bus.
  void start() {
    DesktopIntegration::Options o;
    o.autostartDir = temp.path().toStdString();
    o.settingsBusAddress = address;
    desktop = std::make_unique<DesktopIntegration>(messengers.host(), nullptr, o);
    app = std::make_unique<MethodChannel>(messengers.app(), "vlm/desktop");
    app->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
      if (call.method == "themeChanged") {
        EXPECT_TRUE(call.arguments.isNull());
        ++themeChanged;
      }
      result.success();
    });
  }
  bool isLight() {
    std::optional<MethodResponse> r;
    app->invokeMethod("isLightTaskbar", {}, [&](MethodResponse x) { r = std::move(x); });
    EXPECT_TRUE(spinUntil([&] { return r.has_value(); }));
    // A timeout above only records a failure and carries on, so the empty optional is tested
    // before it is read.
    return r && r->result == EncodableValue(true);
  }
  // The app's channel goes first because its handler writes to this fixture, then the host, and
  // the base class cleans up last.
  void TearDown() override {
    app.reset();
    desktop.reset();
    PortalFixture::TearDown();
  }
};

}  // namespace

TEST_F(PortalChannel, IsLightTaskbarAndThemeChangedFollowTheDesktop) {
  offerPortal(2);
  start();
  // The host may still answer false while the portal's reply is on its way, so the question is
  // repeated until the answer turns.
  ASSERT_TRUE(spinUntil([&] { return isLight(); }));
  // The answer moved from false to true once read: the app is told to ask again.
  ASSERT_TRUE(spinUntil([&] { return themeChanged == 1; }));

  announce("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(spinUntil([&] { return themeChanged == 2; }));
  EXPECT_FALSE(isLight());

  // Other settings are not the colour scheme.
  announce("org.freedesktop.appearance", "accent-color", 2);
  // Right key, wrong group: both must match before the host reacts. The stored scheme is 2 by now,
  // yet the answer has to stay at the 1 last announced.
  announce("org.gnome.desktop.interface", "color-scheme", 2);
  settle(200);
  EXPECT_EQ(themeChanged, 2);
  EXPECT_FALSE(isLight());

  // The desktop repeating itself is still a report the app hears.
  announce("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(spinUntil([&] { return themeChanged == 3; }));
  announce("org.freedesktop.appearance", "color-scheme", 2);
  ASSERT_TRUE(spinUntil([&] { return themeChanged == 4; }));
  EXPECT_TRUE(isLight());
}
