// The core singletons as QML sees them through the module "Velmora".
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <memory>

#include "core/preferences_store.h"
#include "core/settings_controller.h"
#include "core/theme.h"
#include "coro_test.h"
#include "temp_data_dir.h"
#include "qt_printers.h"

using namespace vlm::app;

namespace {

// Builds an object from QML text held in memory. It uses EXPECT because ASSERT cannot return from
// a function with a result, so a failed load yields null and callers must check the pointer before
// reading properties. The caller owns the object and declares it after the engine, so it is
// destroyed first.
std::unique_ptr<QObject> load(QQmlEngine& engine, const QByteArray& qml) {
  QQmlComponent component(&engine);
  component.setData(qml, QUrl("qrc:/CoreProbe.qml"));
  std::unique_ptr<QObject> object(component.create());
  EXPECT_TRUE(object) << component.errorString().toStdString();
  return object;
}

TEST(CoreQml, ThemeSingletonIsTheAppInstanceAndFollowsIt) {
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  auto probe = load(engine, R"(
    import QtQuick
    import Velmora
    QtObject {
      property color accent: Theme.accent
      property color onFill: Theme.onFill
      property bool dark: Theme.dark
      property font headline: Theme.headlineSmall
      property int barHeight: Theme.navBarHeight
    })");
  ASSERT_TRUE(probe);
  AppTheme& theme = AppTheme::instance();
  // Compared with the C++ instance rather than a fixed colour: a second AppTheme made by the QML
  // engine would not follow the mode change below.
  EXPECT_EQ(probe->property("accent").value<QColor>(), theme.brand().accent);
  EXPECT_EQ(probe->property("headline").value<QFont>().family(), "Outfit");
  EXPECT_EQ(probe->property("barHeight").toInt(), 72);

  theme.setThemeMode(ThemeMode::Dark);
  // Ends the transition at once, so the checks see the settled theme without running an event
  // loop.
  theme.finishAnimation();
  EXPECT_TRUE(probe->property("dark").toBool());
  EXPECT_EQ(probe->property("onFill").value<QColor>(), theme.brand().onFill);
  // The instance is shared by the whole process, so a dark mode left here would reach later tests.
  theme.setThemeMode(ThemeMode::System);
  theme.finishAnimation();
}

TEST(CoreQml, LayoutRulesAndPreferenceEnums) {
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  auto probe = load(engine, R"(
    import QtQuick
    import Velmora
    QtObject {
      property bool wide: LayoutRules.isWideLayout(900, 540)
      property bool rail: LayoutRules.usesNavRail(1200, 500)
      property real left: LayoutRules.pagePadding(950, 530).left
      property bool two: LayoutRules.fitsTwoColumns(840, 1.5)
      property int upload: Prefs.Upload
      property int mbs: Prefs.Mbs
    })");
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->property("wide").toBool());
  EXPECT_TRUE(probe->property("rail").toBool());
  EXPECT_EQ(probe->property("left").toDouble(), 24);
  EXPECT_TRUE(probe->property("two").toBool());
  // The numbers matter, not just the names: Upload is stored in the preferences as 2, so
  // reordering the enum would change what a saved file means.
  EXPECT_EQ(probe->property("upload").toInt(), 2);
  EXPECT_EQ(probe->property("mbs").toInt(), 1);
}

TEST(CoreQml, FormatSingleton) {
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  auto probe = load(engine, R"(
    import QtQuick
    import Velmora
    QtObject {
      property string bytes: Format.formatBytes(1572864)
      property string liveValue: Format.formatLiveSpeed(true, 12500000).value
      property string liveUnit: Format.formatLiveSpeed(true, 12500000).unit
      property string test: Format.formatTestSpeed(Prefs.Mbs, 94.27).text
      property string noMs: Format.formatMs(undefined)
      property string ms: Format.formatMs(10.5)
      property string city: Format.serverLabel("lhr")
      property string net: Format.networkLabel("none")
      property string clock: Format.formatClock(new Date(2025, 2, 3, 21, 5), false)
      property string key: Format.dayKey(new Date(2025, 2, 3, 23, 59))
    })");
  ASSERT_TRUE(probe);
  // 1572864 is 1.5 x 1024 x 1024, so sizes count in binary steps.
  EXPECT_EQ(probe->property("bytes").toString(), "1.5 MB");
  // Live speed comes in as bytes per second: 12500000 x 8 is 100 million bits, shown as 100 Mbps
  // with decimal steps.
  EXPECT_EQ(probe->property("liveValue").toString(), "100");
  EXPECT_EQ(probe->property("liveUnit").toString(), "Mbps");
  // The test speed comes in as megabits: 94.27 million bits / 8 is 11783750 bytes, and divided by
  // 1048576 that is 11.24, shown as 11.2. Decimal megabytes would give 11.8.
  EXPECT_EQ(probe->property("test").toString(), "11.2 MB/s");
  EXPECT_EQ(probe->property("noMs").toString(), "--");
  // A half rounds up, 10.5 to 11.
  EXPECT_EQ(probe->property("ms").toString(), "11");
  EXPECT_EQ(probe->property("city").toString(), "London");
  EXPECT_EQ(probe->property("net").toString(), "Offline");
  EXPECT_EQ(probe->property("clock").toString(), "9:05 PM");
  // JavaScript months count from 0, so month 2 is March. One minute before midnight still belongs
  // to the local day.
  EXPECT_EQ(probe->property("key").toString(), "2025-03-03");
}

TEST(CoreQml, SettingsControllerFromQml) {
  vlm::testing::TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  // Loaded before the controller is built on it; the folder is new, so the values read below are
  // defaults.
  vlm::testing::run(store.load());
  SettingsController settings(store);
  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  // Set before the probe is created, since its bindings look up "settings" at once. The engine
  // does not own the controller, which is declared earlier and so outlives it.
  engine.rootContext()->setContextProperty("settings", &settings);
  auto probe = load(engine, R"(
    import QtQuick
    import Velmora
    QtObject {
      property bool isTotal: settings.iconMode === Prefs.Total
      property int seconds: settings.testSeconds
      function change() {
        settings.iconMode = Prefs.Upload
        settings.testUnit = Prefs.Mbs
        settings.seed = "#2962ff"
        settings.testSeconds = 15
      }
    })");
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->property("isTotal").toBool());
  // Runs directly on this thread, so all four assignments are done when it returns.
  QMetaObject::invokeMethod(probe.get(), "change");
  EXPECT_EQ(settings.iconMode(), IconMode::Upload);
  EXPECT_EQ(settings.testUnit(), TestUnit::Mbs);
  // "#2962ff" carries no alpha, and the stored value gets full opacity: 0xFF in the top byte.
  EXPECT_EQ(settings.seedArgb(), 0xFF2962FFu);
  EXPECT_FALSE(probe->property("isTotal").toBool()) << "bindings follow changed()";
  EXPECT_EQ(probe->property("seconds").toInt(), 15);
  EXPECT_EQ(store.getInt("iconMode"), 2);
}

}  // namespace
