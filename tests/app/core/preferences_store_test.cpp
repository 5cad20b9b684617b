/*
 * Tests the JSON-backed settings store in temporary folders. A load brings the file into memory,
 * setters change memory at once, and a flush, a retry or the destructor carries the changes to
 * disk. Results are therefore checked twice where it matters, through the store's getters and by
 * reading the file apart from the store. Later tests block the folder or damage the file to see
 * what survives.
 */
#include "core/preferences_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "core/app_log.h"
#include "coro_test.h"
#include "qt_printers.h"
#include "temp_data_dir.h"

using namespace vlm::app;
using vlm::testing::run;
using vlm::testing::TempDataDir;

namespace {

// Reads the disk and not the store, so it shows what was really written. A file that does not
// parse to an object gives an empty one.
QJsonObject fileObject(const TempDataDir& dir) {
  return QJsonDocument::fromJson(dir.read(PreferencesStore::kFileName)).object();
}

TEST(PreferencesStore, MissingFileGivesEmptyStore) {
  TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  run(store.load());
  EXPECT_TRUE(store.loaded());
  EXPECT_TRUE(store.keys().isEmpty());
  // The getters return optionals, so this checks that the value is absent, not that it is false.
  EXPECT_FALSE(store.getBool("meterBits"));
  EXPECT_FALSE(QFileInfo::exists(dir.file(PreferencesStore::kFileName))) << "loading writes nothing";
}

TEST(PreferencesStore, TypedReads) {
  TempDataDir dir;
  // "big" is 2^53 + 1, the first whole number a double cannot hold. It must read exactly as an
  // integer, while the double getter gives 9007199254740992.
  dir.write(PreferencesStore::kFileName, R"({"b": true, "i": 42, "neg": -7, "big": 9007199254740993,
      "whole": 3.0, "d": 1.5, "s": "text", "n": null, "arr": [1], "obj": {}, "num": "12"})");
  PreferencesStore store(dir.dataDir());
  run(store.load());

  // An empty optional means that this getter must report the key as absent. Whole numbers read as
  // both integer and double, even when written 3.0, but 1.5 is no integer and the text "12" is not
  // converted.
  struct Case {
    const char* key;
    std::optional<bool> b;
    std::optional<qint64> i;
    std::optional<double> d;
    std::optional<QString> s;
  } cases[] = {
      {"b", true, {}, {}, {}},
      {"i", {}, 42, 42.0, {}},
      {"neg", {}, -7, -7.0, {}},
      {"big", {}, 9007199254740993LL, 9007199254740992.0, {}},
      {"whole", {}, 3, 3.0, {}},
      {"d", {}, {}, 1.5, {}},
      {"s", {}, {}, {}, QString("text")},
      {"num", {}, {}, {}, QString("12")},
      {"n", {}, {}, {}, {}},
      {"arr", {}, {}, {}, {}},
      {"obj", {}, {}, {}, {}},
      {"missing", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.getBool(c.key), c.b) << c.key;
    EXPECT_EQ(store.getInt(c.key), c.i) << c.key;
    EXPECT_EQ(store.getDouble(c.key), c.d) << c.key;
    EXPECT_EQ(store.getString(c.key), c.s) << c.key;
  }
}

TEST(PreferencesStore, ChangesAreSeenAtOnceAndReachTheFile) {
  TempDataDir dir;
  {
    // The inner scope ends this store before the second one opens the file, so the later reads can
    // only come from disk.
    PreferencesStore store(dir.dataDir());
    run(store.load());
    store.setBool("meterBits", true);
    store.setInt("seed", 0xFFFF6D00LL);
    store.setInt("update.lastCheck", 1735689600123LL);
    store.setDouble("ratio", 0.25);
    store.setString("update.skipped", "1.2.3");
    EXPECT_EQ(store.getBool("meterBits"), true) << "memory changes before any write";
    EXPECT_EQ(store.getInt("seed"), 0xFFFF6D00LL);
    run(store.flush());
    // No temporary file may be left behind after a flush.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QString(PreferencesStore::kFileName) + ".tmp")));
  }
  PreferencesStore again(dir.dataDir());
  run(again.load());
  EXPECT_EQ(again.getBool("meterBits"), true);
  // The same number as 0xFFFF6D00, which would not fit a signed 32-bit integer.
  EXPECT_EQ(again.getInt("seed"), 4294929664LL);
  EXPECT_EQ(again.getInt("update.lastCheck"), 1735689600123LL);
  EXPECT_EQ(again.getDouble("ratio"), 0.25);
  EXPECT_EQ(again.getString("update.skipped"), QString("1.2.3"));
}

TEST(PreferencesStore, RemoveAndOverwriteWithAnotherType) {
  TempDataDir dir;
  dir.write(PreferencesStore::kFileName, R"({"amoled": true, "keep": 1})");
  PreferencesStore store(dir.dataDir());
  run(store.load());
  store.remove("amoled");
  // Removing a key that does not exist is allowed and changes nothing in the file.
  store.remove("never-there");
  store.setString("keep", "now text");
  EXPECT_FALSE(store.contains("amoled"));
  // The new text replaces the number completely, so the old type now reads as absent.
  EXPECT_FALSE(store.getInt("keep"));
  run(store.flush());
  EXPECT_EQ(fileObject(dir), QJsonObject({{"keep", "now text"}}));
}

TEST(PreferencesStore, ChangesBeforeLoadWinAndNothingIsWrittenBeforeIt) {
  TempDataDir dir;
  dir.write(PreferencesStore::kFileName, R"({"a": 1, "b": 2, "c": 3})");
  PreferencesStore store(dir.dataDir());
  // Both changes are made while the store does not yet know the file. They must be kept aside and
  // laid over the content when it loads: a becomes 10, b goes away and c is taken from the file.
  store.setInt("a", 10);
  store.remove("b");
  // Gives a write that was queued too early the chance to happen, so that the next check would see
  // it.
  vlm::testing::turnEventLoop();
  EXPECT_EQ(fileObject(dir), QJsonObject({{"a", 1}, {"b", 2}, {"c", 3}})) << "an early write would drop c";
  run(store.load());
  EXPECT_EQ(store.getInt("a"), 10);
  EXPECT_FALSE(store.contains("b"));
  EXPECT_EQ(store.getInt("c"), 3);
  run(store.flush());
  EXPECT_EQ(fileObject(dir), QJsonObject({{"a", 10}, {"c", 3}}));
}

TEST(PreferencesStore, ChangeSignal) {
  TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  run(store.load());
  QStringList keys;
  // Connected after the load, so that only the three calls below are counted. Setting an equal
  // value and removing a missing key both emit the signal.
  QObject::connect(&store, &PreferencesStore::changed, [&](const QString& k) { keys << k; });
  store.setBool("x", true);
  store.setBool("x", true);
  store.remove("y");
  EXPECT_EQ(keys, QStringList({"x", "x", "y"}));
}

TEST(PreferencesStore, PendingChangesAreWrittenWhenTheStoreGoesAway) {
  TempDataDir dir;
  {
    PreferencesStore store(dir.dataDir());
    run(store.load());
    store.setInt("testSeconds", 15);
  }  // no flush, no event loop turn
  // The file is read straight after the scope, so the destructor must have finished its write
  // before it returned.
  EXPECT_EQ(fileObject(dir), QJsonObject({{"testSeconds", 15}}));
}

TEST(PreferencesStore, FailedWriteKeepsMemoryAndIsReported) {
  TempDataDir dir;
  dir.write("blocker", "a file where the folder should be");
  // The store is given a path that is a plain file, so no settings file can be created below it.
  // Loading must still work.
  PreferencesStore store(dir.file("blocker"));
  run(store.load());
  store.setBool("meterEnabled", false);
  run(store.flush());
  EXPECT_EQ(store.getBool("meterEnabled"), false);
  EXPECT_FALSE(store.lastWriteError().isEmpty());
}

// A change made while writes fail (here a file stands where the folder should be; a full disk
// fails the same way) must reach the file once writing works again.
struct FailingFolder {
  TempDataDir dir;
  QString folder() const { return dir.file("blocker"); }
  void block() const { dir.write("blocker", "a file where the folder should be"); }
  // ASSERT_TRUE needs a void function, and on failure it leaves only this helper, not the test
  // that called it.
  void unblock() const { ASSERT_TRUE(QFile::remove(folder())); }
  // Gives an empty object while the file cannot be opened, so it can be polled before the folder
  // exists.
  QJsonObject saved() const {
    QFile f(folder() + "/" + PreferencesStore::kFileName);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
  }
};

TEST(PreferencesStore, AFailedWriteIsRetriedUntilOneWorks) {
  FailingFolder f;
  f.block();
  PreferencesStore store(f.folder());
  // A short interval, so that several retries fall due during the 100 ms sleep below.
  store.setRetryInterval(std::chrono::milliseconds(20));
  run(store.load());
  store.setInt("testSeconds", 15);
  run(store.flush());
  ASSERT_FALSE(store.lastWriteError().isEmpty());
  // Failing retries go on quietly while the blocker stays.
  QThread::msleep(100);
  // The sleep runs no event loop. Timers that came due meanwhile fire here, while the folder is
  // still blocked.
  QCoreApplication::processEvents();
  f.unblock();
  EXPECT_TRUE(vlm::testing::spinUntil(
      [&] {
        return f.saved() == QJsonObject({{"testSeconds", 15}});
      },
      5000))
      << "the change never reached the file";
  // Waited for separately, because the file may be visible before the store has cleared its error.
  EXPECT_TRUE(vlm::testing::spinUntil([&] { return store.lastWriteError().isEmpty(); }, 5000));
}

TEST(PreferencesStore, AtExitTheFileGetsEveryChangeItLacks) {
  {
    // The write failed and no retry came before the exit: the exit writes.
    FailingFolder f;
    f.block();
    {
      // The store lives in a scope inside that of the folder, so the folder still exists when the
      // store's destructor writes.
      PreferencesStore store(f.folder());
      run(store.load());
      store.setBool("meterEnabled", false);
      run(store.flush());
      ASSERT_FALSE(store.lastWriteError().isEmpty());
      // Done last in the scope: the destructor is the first to find the folder usable.
      f.unblock();
    }
    EXPECT_EQ(f.saved(), QJsonObject({{"meterEnabled", false}}));
  }
  {
    // The file already holds everything: the exit writes nothing.
    FailingFolder f;
    {
      PreferencesStore store(f.folder());
      run(store.load());
      store.setBool("meterEnabled", true);
      run(store.flush());
      ASSERT_TRUE(store.lastWriteError().isEmpty());
      // Deletes the file behind the store's back. If the destructor wrote without need, the file
      // would come back and the check below would fail.
      ASSERT_TRUE(QFile::remove(f.folder() + "/" + PreferencesStore::kFileName));
    }
    EXPECT_FALSE(QFile::exists(f.folder() + "/" + PreferencesStore::kFileName));
  }
}

TEST(PreferencesStore, NonFiniteDoubleReadsAsAbsent) {
  TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  run(store.load());
  // JSON has no NaN, so the value must read as absent and the file must still parse as an object
  // afterwards.
  store.setDouble("x", std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(store.getDouble("x"));
  run(store.flush());
  EXPECT_TRUE(QJsonDocument::fromJson(dir.read(PreferencesStore::kFileName)).isObject());
}

TEST(PreferencesStore, DamagedFileIsSetAsideAndLogged) {
  // Three kinds of damage: valid JSON that is not an object, text cut off in the middle, and an
  // empty file. Each gets a new folder, so exactly one kept copy is expected.
  for (const QByteArray& bad : {QByteArray("[1, 2]"), QByteArray("{\"seed\": "), QByteArray()}) {
    TempDataDir dir;
    dir.write(PreferencesStore::kFileName, bad);
    PreferencesStore store(dir.dataDir());
    run(store.checkAndLoad());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_EQ(QDir(dir.dataDir()).entryList({"preferences.json.damaged-*"}, QDir::Files).size(), 1) << bad.constData();
    EXPECT_TRUE(AppLog::instance().lines().last().endsWith(" W Settings file was damaged: kept aside, settings reset"));
  }
}

TEST(PreferencesStore, SoundFileIsNotLoggedAsDamaged) {
  TempDataDir dir;
  dir.write(PreferencesStore::kFileName, R"({"meterBits": true})");
  // The log is shared by the whole process and may hold lines from other tests, so the count is
  // compared with the one before.
  const int before = int(AppLog::instance().lines().size());
  PreferencesStore store(dir.dataDir());
  run(store.checkAndLoad());
  EXPECT_EQ(store.getBool("meterBits"), true);
  EXPECT_EQ(int(AppLog::instance().lines().size()), before);
}

}  // namespace
