// The update checker as the settings page sees it from QML: the status enumeration, the
// properties, and the awaitable check and startUpdate with their results.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include "core/preferences_store.h"
#include "features/update/update_checker.h"
#include "speedtest_support.h"
#include "temp_data_dir.h"

using namespace vlm::app;
using namespace std::chrono_literals;

// Two saved preferences are enough to make an UpdateChecker report a newer release, and a QML
// probe object bound to it turns what QML sees into properties that C++ can read. The store is
// loaded and filled first, then init() takes up the stored release, and only then are the bindings
// created. After the property checks the probe's update() runs twice, first with a web address
// stored and then with a file address behind a second checker, and each answer arrives in the
// probe's page property.
TEST(UpdateQml, StatusPropertiesAndAwaitableMethodsReachQml) {
  vlm::testing::TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  vlm::test::run(store.load());
  store.setString(QStringLiteral("update.latestVersion"), QStringLiteral("2.0.0"));
  store.setString(QStringLiteral("update.latestUrl"), QStringLiteral("https://site.example/r"));
  UpdateCheckerOptions o;
  // No installer can be made, so updates.installer is false in QML and startUpdate() has to answer
  // with a page.
  o.makeInstaller = [] { return std::nullopt; };
  // A fixed running version keeps the comparison independent of the build: the stored 2.0.0 is
  // newer than 1.0.0, hence Available.
  o.runningVersion = []() -> QCoro::Task<RunningVersion> {
    co_return RunningVersion{QStringLiteral("1.0.0"), QStringLiteral("5")};
  };
  UpdateChecker checker(store, o);
  vlm::test::run(checker.init());

  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  // The bindings look up the name "updates" in this context, so it must be set before
  // component.create() evaluates them.
  engine.rootContext()->setContextProperty(QStringLiteral("updates"), &checker);
  QQmlComponent component(&engine);
  component.setData(R"(
    import QtQuick
    import Velmora
    QtObject {
      property bool available: updates.status === UpdateChecker.Available
      property bool flag: updates.updateAvailable
      property string latestName: updates.latestName
      property string currentName: updates.currentName
      property string latestUrl: updates.latest ? updates.latest.url : ""
      property bool selfInstalls: updates.installer
      property real progress: updates.installProgress
      property bool noError: updates.installError === null
      property var page: "unset"
      property bool buildNull: updates.latest !== null && updates.latest.build === null
      function update() { updates.startUpdate().then(function(p) { page = p }) }
    })",
                    QUrl("qrc:/UpdateProbe.qml"));
  std::unique_ptr<QObject> probe(component.create());
  ASSERT_TRUE(probe) << component.errorString().toStdString();
  EXPECT_TRUE(probe->property("available").toBool());
  EXPECT_TRUE(probe->property("flag").toBool());
  EXPECT_EQ(probe->property("latestName").toString(), "2.0.0");
  EXPECT_EQ(probe->property("currentName").toString(), "1.0.0");
  EXPECT_EQ(probe->property("latestUrl").toString(), "https://site.example/r");
  EXPECT_FALSE(probe->property("selfInstalls").toBool());
  EXPECT_EQ(probe->property("progress").toDouble(), 0.0);
  EXPECT_TRUE(probe->property("noError").toBool());
  EXPECT_TRUE(probe->property("buildNull").toBool());

  // Without a self-installer "Update" gives the download page.
  QMetaObject::invokeMethod(probe.get(), "update");
  // The promise is answered through the event loop, so the test spins until the marker text
  // "unset" has gone; a null page ends the wait too.
  ASSERT_TRUE(vlm::test::spinUntil([&] { return probe->property("page").toString() != "unset"; }, 5s));
  EXPECT_EQ(probe->property("page").toString(), "https://site.example/r");

  // A release page of another scheme is no page at all.
  store.setString(QStringLiteral("update.latestUrl"), QStringLiteral("file:///etc/passwd"));
  UpdateChecker unsafe(store, o);
  vlm::test::run(unsafe.init());
  // Replacing the context property makes the existing bindings evaluate again, so the same probe
  // now reads the second checker.
  engine.rootContext()->setContextProperty(QStringLiteral("updates"), &unsafe);
  // Without this reset the page from the first run would end the next wait at once.
  probe->setProperty("page", QStringLiteral("unset"));
  QMetaObject::invokeMethod(probe.get(), "update");
  ASSERT_TRUE(vlm::test::spinUntil([&] { return probe->property("page").toString() != "unset"; }, 5s));
  EXPECT_TRUE(probe->property("page").isNull()) << probe->property("page").toString().toStdString();
  EXPECT_EQ(probe->property("latestUrl").toString(), QString());
  // The second checker was declared after the probe and would be destroyed before it, so the probe
  // and its bindings go first.
  probe.reset();
}
