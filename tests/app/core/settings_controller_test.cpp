/*
 * Tests the settings object that sits on top of the preferences store. On construction it takes
 * its values from a loaded store, with a default where one is missing or unusable. Setters then
 * write to the store, emit a signal for each group concerned and, for some settings, send a new
 * configuration to the meter. A recording fake stands in for the meter, and a fixture builds the
 * store from JSON text, so the tests can follow a change to the signal, the meter and the file.
 */
#include "core/settings_controller.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <stdexcept>

#include "core/app_log.h"
#include "core/preferences_store.h"
#include "coro_test.h"
#include "qt_printers.h"
#include "temp_data_dir.h"

using namespace vlm::app;
using vlm::testing::run;
using vlm::testing::TempDataDir;

namespace {

// Records the meter calls in order.
struct FakeMeter {
  // The names show the order across all three functions, while configs gets one entry for each
  // "setConfig".
  QStringList calls;
  QList<QVariantMap> configs;
  bool failStart = false;

  // The functions capture this, so the fake must outlive the controller that holds them. The tests
  // declare it first for that reason. The co_return makes each lambda a coroutine even though it
  // does not wait for anything.
  MeterLink link() {
    return {[this](const QVariantMap& c) -> QCoro::Task<> {
              calls << "setConfig";
              configs << c;
              co_return;
            },
            [this]() -> QCoro::Task<> {
              calls << "startMeter";
              // The call is recorded before the throw. Inside a coroutine the exception is kept in
              // the task and reaches whoever awaits it.
              if (failStart) throw std::runtime_error("meter refused");
              co_return;
            },
            [this]() -> QCoro::Task<> {
              calls << "stopMeter";
              co_return;
            }};
  }
};

class SettingsTest : public ::testing::Test {
 protected:
  // A store loaded from the given file content (no file when null).
  std::unique_ptr<PreferencesStore> storeWith(const char* json) {
    // Writes over the file from an earlier call, so one test can go through many contents in the
    // same folder.
    if (json) dir.write(PreferencesStore::kFileName, json);
    auto store = std::make_unique<PreferencesStore>(dir.dataDir());
    // Loaded before it is returned, because the controller reads its values when it is built.
    run(store->load());
    return store;
  }
  // Reads the disk, so pending changes show up only after a flush.
  QJsonObject file() { return QJsonDocument::fromJson(dir.read(PreferencesStore::kFileName)).object(); }

  TempDataDir dir;
};

TEST_F(SettingsTest, DefaultsWithoutFile) {
  auto store = storeWith(nullptr);
  SettingsController s(*store);
  EXPECT_EQ(s.themeMode(), ThemeMode::System);
  EXPECT_EQ(s.seedArgb(), 0xFFFF6D00u);
  EXPECT_EQ(s.seed(), QColor(0xFF, 0x6D, 0x00));
  EXPECT_TRUE(s.meterEnabled());
  EXPECT_FALSE(s.meterBits());
  EXPECT_EQ(s.iconMode(), IconMode::Total);
  EXPECT_TRUE(s.lockScreen());
  EXPECT_TRUE(s.taskbarMeter());
  EXPECT_EQ(s.notifStyle(), NotifStyle::Classic);
  EXPECT_EQ(s.testSeconds(), 10);
  EXPECT_EQ(s.testUnit(), TestUnit::Mbps);
  EXPECT_TRUE(s.warnOnMobile());
  // The meter gets enums as lower-case names and the colour as a whole number. The testing, theme
  // and warning settings are not part of it.
  const QVariantMap expected{{"unitBits", false},       {"iconMode", "total"},
                             {"lockScreen", true},      {"accent", qint64(4294929664LL)},
                             {"notifStyle", "classic"}, {"taskbarMeter", true}};
  EXPECT_EQ(s.nativeConfig(), expected);
  // Checked apart from the map, because QVariant compares numbers of different types by value. The
  // colour 4294929664 is above the signed 32-bit limit of 2147483647 and needs the 64-bit type.
  EXPECT_EQ(s.nativeConfig().value("accent").typeId(), QMetaType::LongLong);
}

// A number outside the enum's range, or a value of the wrong type, gives the default and not the
// nearest valid value. Durations work the same way: 6 and 15 are accepted, but 7 and 15.5 give 10.
// A seed is cut to its low 32 bits instead, so 0x1FFFF6D00 becomes 0xFFFF6D00 and -1 becomes
// 0xFFFFFFFF. Flags must be real booleans: 1 does not switch meterBits on, and the text "false"
// leaves warnOnMobile at its default of true.
TEST_F(SettingsTest, ReadRules) {
  struct Case {
    const char* json;
    std::function<void(const SettingsController&)> check;
  } cases[] = {
      {R"({"themeMode": 3})", [](auto& s) { EXPECT_EQ(s.themeMode(), ThemeMode::System); }},
      {R"({"themeMode": -1})", [](auto& s) { EXPECT_EQ(s.themeMode(), ThemeMode::System); }},
      {R"({"themeMode": 2})", [](auto& s) { EXPECT_EQ(s.themeMode(), ThemeMode::Dark); }},
      {R"({"themeMode": 1})", [](auto& s) { EXPECT_EQ(s.themeMode(), ThemeMode::Light); }},
      {R"({"themeMode": "dark"})", [](auto& s) { EXPECT_EQ(s.themeMode(), ThemeMode::System); }},
      {R"({"iconMode": 3})", [](auto& s) { EXPECT_EQ(s.iconMode(), IconMode::Total); }},
      {R"({"iconMode": 2})", [](auto& s) { EXPECT_EQ(s.iconMode(), IconMode::Upload); }},
      {R"({"notifStyle": 4})", [](auto& s) { EXPECT_EQ(s.notifStyle(), NotifStyle::Classic); }},
      {R"({"notifStyle": 3})", [](auto& s) { EXPECT_EQ(s.notifStyle(), NotifStyle::Minimal); }},
      {R"({"testUnit": 2})", [](auto& s) { EXPECT_EQ(s.testUnit(), TestUnit::Mbps); }},
      {R"({"testUnit": 1})", [](auto& s) { EXPECT_EQ(s.testUnit(), TestUnit::Mbs); }},
      {R"({"testSeconds": 7})", [](auto& s) { EXPECT_EQ(s.testSeconds(), 10); }},
      {R"({"testSeconds": 6})", [](auto& s) { EXPECT_EQ(s.testSeconds(), 6); }},
      {R"({"testSeconds": 15})", [](auto& s) { EXPECT_EQ(s.testSeconds(), 15); }},
      {R"({"testSeconds": 15.5})", [](auto& s) { EXPECT_EQ(s.testSeconds(), 10); }},
      {R"({"seed": 33516800})", [](auto& s) { EXPECT_EQ(s.seedArgb(), 0x01FF6D00u); }},
      {R"({"seed": 8589896960})", [](auto& s) { EXPECT_EQ(s.seedArgb(), 0xFFFF6D00u); }},  // 0x1FFFF6D00
      {R"({"seed": -1})", [](auto& s) { EXPECT_EQ(s.seedArgb(), 0xFFFFFFFFu); }},
      {R"({"seed": "orange"})", [](auto& s) { EXPECT_EQ(s.seedArgb(), 0xFFFF6D00u); }},
      {R"({"meterEnabled": false, "meterBits": true, "lockScreen": false, "taskbarMeter": false, "warnOnMobile": false})",
       [](auto& s) {
         EXPECT_FALSE(s.meterEnabled());
         EXPECT_TRUE(s.meterBits());
         EXPECT_FALSE(s.lockScreen());
         EXPECT_FALSE(s.taskbarMeter());
         EXPECT_FALSE(s.warnOnMobile());
       }},
      {R"({"meterBits": 1, "warnOnMobile": "false"})",
       [](auto& s) {
         EXPECT_FALSE(s.meterBits());
         EXPECT_TRUE(s.warnOnMobile());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto store = storeWith(c.json);
    // Built anew for each case, since the values are taken from the store at construction.
    SettingsController s(*store);
    c.check(s);
  }
}

TEST_F(SettingsTest, OutOfRangeValuesAreNotCorrectedInTheStore) {
  auto store = storeWith(R"({"themeMode": 3, "testSeconds": 7})");
  SettingsController s(*store);
  // The controller uses its defaults for these two, but the raw numbers must stay in the store as
  // they were found.
  EXPECT_EQ(store->getInt("themeMode"), 3);
  EXPECT_EQ(store->getInt("testSeconds"), 7);
}

TEST_F(SettingsTest, RetiredAmoledKeyIsRemovedFromTheFile) {
  auto store = storeWith(R"({"amoled": true, "meterBits": true})");
  // Building the controller is what removes the key. The flush then brings the removal to the
  // file, and the other key must survive it.
  SettingsController s(*store);
  run(store->flush());
  EXPECT_EQ(file(), QJsonObject({{"meterBits", true}}));
}

TEST_F(SettingsTest, SettersWriteNotifyAndSyncTheMeter) {
  auto store = storeWith(nullptr);
  FakeMeter meter;
  SettingsController s(*store);
  s.setMeterLink(meter.link());
  QSignalSpy appearance(&s, &SettingsController::appearanceChanged);
  QSignalSpy meterGroup(&s, &SettingsController::meterChanged);
  QSignalSpy speedTest(&s, &SettingsController::speedTestChanged);

  // The groups notified, as letters: a(ppearance), m(eter), s(peed test).
  struct Case {
    // One row holds the setter call, the JSON value the file must then contain, whether the meter
    // is told, and the groups. The seed is in both "a" and "m" because it colours the app and is
    // also the meter's accent. A QColor without alpha is stored as opaque, 0xFF123456, while the
    // argb setter keeps the alpha it is given, here 0x80.
    const char* name;
    std::function<void()> set;
    const char* key;
    QJsonValue stored;
    bool syncs;
    const char* groups;
  } cases[] = {
      {"themeMode", [&] { s.setThemeMode(ThemeMode::Dark); }, "themeMode", 2, false, "a"},
      {"seed", [&] { s.setSeed(QColor(0x12, 0x34, 0x56)); }, "seed", qint64(0xFF123456LL), true, "am"},
      {"seed argb", [&] { s.setSeedArgb(0x80FF0000u); }, "seed", qint64(0x80FF0000LL), true, "am"},
      {"meterBits", [&] { s.setMeterBits(true); }, "meterBits", true, true, "m"},
      {"iconMode", [&] { s.setIconMode(IconMode::Download); }, "iconMode", 1, true, "m"},
      {"taskbarMeter", [&] { s.setTaskbarMeter(false); }, "taskbarMeter", false, true, "m"},
      {"testSeconds", [&] { s.setTestSeconds(15); }, "testSeconds", 15, false, "s"},
      {"testSeconds unchecked", [&] { s.setTestSeconds(99); }, "testSeconds", 99, false, "s"},
      {"testUnit", [&] { s.setTestUnit(TestUnit::Mbs); }, "testUnit", 1, false, "s"},
      {"warnOnMobile", [&] { s.setWarnOnMobile(false); }, "warnOnMobile", false, false, "s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Twice: the same value again still writes, notifies and syncs.
    for (int round = 0; round < 2; ++round) {
      appearance.clear();
      meterGroup.clear();
      speedTest.clear();
      meter.calls.clear();
      // Takes the key out first, so that the value found in the file later must come from this
      // very call and not from the previous round.
      store->remove(c.key);
      c.set();
      const QString groups = QString::fromLatin1(c.groups);
      // The signals are counted before the event loop turns, so they must be emitted inside the
      // setter itself.
      EXPECT_EQ(appearance.count(), groups.contains('a') ? 1 : 0);
      EXPECT_EQ(meterGroup.count(), groups.contains('m') ? 1 : 0);
      EXPECT_EQ(speedTest.count(), groups.contains('s') ? 1 : 0);
      // Lets a meter call that was put off to the event loop happen. Exactly one configuration is
      // expected for a change that concerns the meter.
      vlm::testing::turnEventLoop();
      EXPECT_EQ(meter.calls, c.syncs ? QStringList{"setConfig"} : QStringList{});
      run(store->flush());
      EXPECT_EQ(file().value(c.key), c.stored);
    }
  }
  // 99 comes back unchanged although a 7 in the file is replaced by 10: the check belongs to
  // reading the store, not to the setter.
  EXPECT_EQ(s.testSeconds(), 99) << "setters do not validate";
  // This configuration was sent for the taskbar change, yet it also carries the colour, icon and
  // unit set before. Each sync sends the whole state, not just the difference.
  const QVariantMap last = meter.configs.last();
  EXPECT_EQ(last.value("accent").toLongLong(), 0x80FF0000LL);
  EXPECT_EQ(last.value("iconMode").toString(), "download");
  EXPECT_EQ(last.value("unitBits").toBool(), true);
  EXPECT_EQ(last.value("taskbarMeter").toBool(), false);
  EXPECT_EQ(last.value("notifStyle").toString(), "classic");
}

TEST_F(SettingsTest, MeterOnSendsConfigurationThenStarts) {
  auto store = storeWith(nullptr);
  FakeMeter meter;
  SettingsController s(*store);
  s.setMeterLink(meter.link());
  QSignalSpy spy(&s, &SettingsController::meterChanged);

  // Switching off only stops the meter; no configuration is sent.
  run(s.setMeterEnabled(false));
  EXPECT_EQ(meter.calls, QStringList{"stopMeter"});
  EXPECT_FALSE(s.meterEnabled());
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" I Status bar meter disabled"));

  meter.calls.clear();
  run(s.setMeterEnabled(true));
  // The configuration must come first, so that the meter starts with the current settings.
  EXPECT_EQ(meter.calls, QStringList({"setConfig", "startMeter"}));
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" I Status bar meter enabled"));
  // One signal for each of the two switches.
  EXPECT_EQ(spy.count(), 2);
  run(store->flush());
  EXPECT_EQ(file().value("meterEnabled"), true);
}

TEST_F(SettingsTest, MeterFailureReachesTheCallerAndTheValueStays) {
  auto store = storeWith(R"({"meterEnabled": false})");
  FakeMeter meter;
  meter.failStart = true;
  SettingsController s(*store);
  s.setMeterLink(meter.link());
  // The exception from the fake's start function passes through the controller's task to the
  // caller. The file said false, so the true read below shows that the new value was stored and
  // not rolled back after the failure.
  EXPECT_THROW(run(s.setMeterEnabled(true)), std::runtime_error);
  EXPECT_TRUE(s.meterEnabled());
  EXPECT_EQ(store->getBool("meterEnabled"), true);
}

TEST_F(SettingsTest, OnboardedIsWrittenWithoutNotifying) {
  auto store = storeWith(nullptr);
  SettingsController s(*store);
  QSignalSpy appearance(&s, &SettingsController::appearanceChanged);
  QSignalSpy meterGroup(&s, &SettingsController::meterChanged);
  QSignalSpy speedTest(&s, &SettingsController::speedTestChanged);
  s.setOnboarded();
  // The sum is zero only if none of the three groups was notified. The flag has to be read from
  // the store.
  EXPECT_EQ(appearance.count() + meterGroup.count() + speedTest.count(), 0);
  EXPECT_EQ(store->getBool("onboarded"), true);
}

TEST_F(SettingsTest, WithoutMeterLinkMeterCallsDoNothing) {
  auto store = storeWith(nullptr);
  SettingsController s(*store);
  // With no link set, a setter that would sync, the switch and a direct sync must all finish
  // without an error, and the value is still changed.
  s.setMeterBits(true);
  run(s.setMeterEnabled(true));
  run(s.syncNative());
  EXPECT_TRUE(s.meterEnabled());
}

TEST_F(SettingsTest, DamagedFileGivesDefaultsEverywhere) {
  // This is valid JSON, but the root is an array and the store needs an object.
  dir.write(PreferencesStore::kFileName, "[\"not\", \"an object\"]");
  PreferencesStore store(dir.dataDir());
  // The fixture's helper is not used here because it calls load(), and this test is about
  // checkAndLoad().
  run(store.checkAndLoad());
  SettingsController s(store);
  EXPECT_EQ(s.themeMode(), ThemeMode::System);
  EXPECT_EQ(s.seedArgb(), 0xFFFF6D00u);
  EXPECT_TRUE(s.meterEnabled());
  EXPECT_EQ(s.testSeconds(), 10);
  EXPECT_EQ(QDir(dir.dataDir()).entryList({"preferences.json.damaged-*"}, QDir::Files).size(), 1);
  EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" W Settings file was damaged: kept aside, settings reset"));
}

TEST_F(SettingsTest, QmlSeesPropertiesAndEnums) {
  auto store = storeWith(R"({"iconMode": 1})");
  SettingsController s(*store);
  EXPECT_EQ(s.property("iconMode").toInt(), 1);
  // setProperty returns true only for a declared property that accepts the value; for an unknown
  // name it would add a dynamic property and return false.
  EXPECT_TRUE(s.setProperty("testUnit", QVariant::fromValue(TestUnit::Mbs)));
  EXPECT_EQ(s.testUnit(), TestUnit::Mbs);
  EXPECT_EQ(s.property("seed").value<QColor>(), QColor(0xFF, 0x6D, 0x00));
}

}  // namespace
