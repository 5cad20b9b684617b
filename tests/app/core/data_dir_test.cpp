/*
 * Checks where the app's data folder lies and how its files are saved and rescued. Each test works
 * on real files in a TempDataDir, calls one function, then looks at what is left on disk. A
 * damaged file is renamed, not deleted, so the tests look both for the missing original and for
 * the copy beside it. Saving goes through a ".tmp" neighbour that must be gone after a success,
 * and a failed save must throw.
 */
#include "core/data_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "temp_data_dir.h"

using namespace vlm::app;
using vlm::testing::TempDataDir;

namespace {

// Finds copies by pattern because the stamp in the name is not known beforehand. A missing folder
// gives an empty list, and only regular files are counted.
QStringList damagedCopies(const TempDataDir& dir, const QString& name) {
  return QDir(dir.dataDir()).entryList({name + QStringLiteral(".damaged-*")}, QDir::Files);
}

}  // namespace

TEST(DataDir, FollowsXdgDataHome) {
  TempDataDir dir;
  EXPECT_EQ(desktopDataDir(), dir.root() + "/Corvane/Velmora");
  EXPECT_FALSE(QFileInfo::exists(desktopDataDir())) << "asking for the folder must not create it";
}

// The XDG rules ask for an absolute path, so a relative value counts as unset. The variable
// changes inside the loop, so the folder must be worked out on each call and not remembered.
TEST(DataDir, FallsBackToHomeWhenXdgDataHomeIsUnsetOrRelative) {
  TempDataDir dir;
  for (const char* value : {"", "relative/share"}) {
    qputenv("XDG_DATA_HOME", value);
    EXPECT_EQ(desktopDataDir(), QDir::homePath() + "/.local/share/Corvane/Velmora") << value;
  }
}

// The rule works on plain strings, so it is tested here without Windows. The first value wins;
// when it is empty, "AppData\Roaming" is added to the profile, and with both empty the path starts
// at ".". A trailing backslash is not doubled: "D:\Roam\" gives "D:\Roam\Corvane\Velmora".
TEST(DataDir, WindowsRule) {
  struct Case {
    const char* appData;
    const char* profile;
    const char* expected;
  } cases[] = {
      {"C:\\Users\\ann\\AppData\\Roaming", "C:\\Users\\ann", "C:\\Users\\ann\\AppData\\Roaming\\Corvane\\Velmora"},
      {"", "C:\\Users\\bob", "C:\\Users\\bob\\AppData\\Roaming\\Corvane\\Velmora"},
      {"", "", ".\\AppData\\Roaming\\Corvane\\Velmora"},
      {"D:\\Roam\\", "", "D:\\Roam\\Corvane\\Velmora"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windowsDataDir(QString::fromUtf8(c.appData), QString::fromUtf8(c.profile)), QString::fromUtf8(c.expected))
        << c.appData << " | " << c.profile;
}

TEST(DataDir, SetAsideRenamesWithMillisecondStamp) {
  TempDataDir dir;
  dir.write("usage.json", "{broken");
  // Taken on both sides of the call, so the stamp can be checked against a range without a fake
  // clock.
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  setAsideDamaged(dir.file("usage.json"));
  const qint64 after = QDateTime::currentMSecsSinceEpoch();

  EXPECT_FALSE(QFileInfo::exists(dir.file("usage.json")));
  const QStringList copies = damagedCopies(dir, "usage.json");
  ASSERT_EQ(copies.size(), 1);
  // Milliseconds since 1970 have thirteen digits from 2001 until 2286; a stamp in seconds would
  // have ten and fail here.
  const auto m = QRegularExpression("^usage\\.json\\.damaged-(\\d{13})$").match(copies.first());
  ASSERT_TRUE(m.hasMatch()) << copies.first().toStdString();
  const qint64 ms = m.captured(1).toLongLong();
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after);
  EXPECT_EQ(dir.read(copies.first()), QByteArray("{broken"));
}

TEST(DataDir, SetAsideOfMissingFileDoesNothing) {
  TempDataDir dir;
  setAsideDamaged(dir.file("nothing.json"));  // no throw, no folder made
  EXPECT_FALSE(QFileInfo::exists(dir.dataDir()));
}

// Only a JSON object may stay, even an empty one. Valid JSON of another kind, such as 42 or null,
// is set aside just like broken text or an empty file.
TEST(DataDir, PreferencesCheck) {
  struct Case {
    const char* name;
    QByteArray content;
    bool expected;
  } cases[] = {
      {"array", "[]", true},
      {"empty object", "{}", false},
      {"object", R"({"seed": 4294929664, "meterBits": true})", false},
      {"empty file", "", true},
      {"not json", "{\"seed\": ", true},
      {"number", "42", true},
      {"string", "\"text\"", true},
      {"null", "null", true},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so copies from earlier cases do not add to the count.
    TempDataDir dir;
    dir.write(kPreferencesFileName, c.content);
    EXPECT_EQ(setAsideDamagedPreferences(dir.dataDir()), c.expected) << c.name;
    EXPECT_EQ(QFileInfo::exists(dir.file(kPreferencesFileName)), !c.expected) << c.name;
    EXPECT_EQ(damagedCopies(dir, kPreferencesFileName).size(), c.expected ? 1 : 0) << c.name;
  }
}

TEST(DataDir, PreferencesCheckWithoutFile) {
  TempDataDir dir;
  EXPECT_FALSE(setAsideDamagedPreferences(dir.dataDir()));
  QDir().mkpath(dir.dataDir());
  // The folder now exists but the file does not, which is also no damage.
  EXPECT_FALSE(setAsideDamagedPreferences(dir.dataDir()));
}

TEST(DataDir, PreferencesCheckSetsAsideFilesItCannotTakeIn) {
  // Left in place, such a file would be replaced by the first setting written, and every
  // setting it holds would be lost.
  TempDataDir dir;
  // The bytes FF and FE never occur in valid UTF-8, though the text around them is a well-formed
  // object.
  dir.write(kPreferencesFileName, QByteArray("{\"a\": \"\xff\xfe\"}"));
  EXPECT_TRUE(setAsideDamagedPreferences(dir.dataDir())) << "not UTF-8";
  EXPECT_FALSE(QFileInfo::exists(dir.file(kPreferencesFileName)));
  ASSERT_EQ(damagedCopies(dir, kPreferencesFileName).size(), 1);
  // The copy keeps the raw bytes; reading and rewriting them as text would have replaced the bad
  // ones.
  EXPECT_EQ(dir.read(damagedCopies(dir, kPreferencesFileName).first()), QByteArray("{\"a\": \"\xff\xfe\"}"));

  TempDataDir fifo;
  QDir().mkpath(fifo.dataDir());
  // Opening a FIFO for reading normally waits for a writer. None comes here, so a plain open would
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.file(kPreferencesFileName).toLocal8Bit().constData(), 0600), 0);
  EXPECT_TRUE(setAsideDamagedPreferences(fifo.dataDir())) << "a FIFO, and the check must not block on it";
  // Only the old name is checked, since damagedCopies() lists regular files and would not show a
  // renamed FIFO.
  EXPECT_FALSE(QFileInfo::exists(fifo.file(kPreferencesFileName)));
}

TEST(DataDir, SaveCreatesFolderAndReplacesAtomically) {
  TempDataDir dir;
  const QString path = dir.file("nested/speed_tests.json");
  saveFileAtomically(path, "first");
  EXPECT_EQ(dir.read("nested/speed_tests.json"), QByteArray("first"));
  // Longer, then empty: the content must be exactly the new bytes whether the file grows or
  // shrinks.
  saveFileAtomically(path, "second, longer than the first");
  EXPECT_EQ(dir.read("nested/speed_tests.json"), QByteArray("second, longer than the first"));
  saveFileAtomically(path, "");
  EXPECT_EQ(dir.read("nested/speed_tests.json"), QByteArray());
  EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
}

TEST(DataDir, SaveReplacesStaleTemporaryFile) {
  TempDataDir dir;
  // The leftover is longer than "{}", so writing over it without truncating would leave its tail
  // in the saved file.
  dir.write("usage.json.tmp", "left over from a crash, and longer than the new content");
  saveFileAtomically(dir.file("usage.json"), "{}");
  EXPECT_EQ(dir.read("usage.json"), QByteArray("{}"));
  EXPECT_FALSE(QFileInfo::exists(dir.file("usage.json.tmp")));
}

TEST(DataDir, SaveFailureThrowsWithPathAndKeepsOldFile) {
  TempDataDir dir;
  // A folder with content at the file's own name makes the write fail; what it holds stays.
  QDir().mkpath(dir.file("usage.json"));
  // The content matters: a rename could replace an empty folder on some systems, but not one that
  // holds a file.
  dir.write("usage.json/inside", "old");
  try {
    saveFileAtomically(dir.file("usage.json"), "new");
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    // The message must name the file, so that a log line tells which save failed.
    EXPECT_NE(std::string(e.what()).find("usage.json"), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.read("usage.json/inside"), QByteArray("old"));

  // A file where the folder should be.
  dir.write("blocker", "x");
  // "blocker" is a file, so no folder can be made under that name. Unlike removed permissions,
  // this also fails when the tests run as root.
  EXPECT_THROW(saveFileAtomically(dir.file("blocker/usage.json"), "new"), std::runtime_error);
}
