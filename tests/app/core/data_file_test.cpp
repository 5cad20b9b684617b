// Reading and replacing data files when something hostile sits at their paths: special files,
// links, folders, huge and undecodable files.
#include "core/data_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "core/file_access.h"

using namespace vlm::app;

namespace {

// Every test gets its own temporary directory holding a data folder and, beside it, a file with
// known bytes. That outside file is the tripwire: a read, save or move that follows a link out of
// the data folder would show up as a change in it.
class DataFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString data() const { return tmp.filePath(QStringLiteral("data")); }
  QString outside() const { return tmp.filePath(QStringLiteral("outside.txt")); }
  QString file() const { return data() + QStringLiteral("/usage.json"); }

  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(data()));
    put(outside(), "precious bytes outside the data folder");
  }
  // An ASSERT in here returns from this helper only. The failure is recorded, but the calling test
  // carries on.
  static void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // QFile follows links, so this returns the bytes of a link's target. A file that cannot be
  // opened gives a marker text, so that it never compares equal to an empty file.
  static QByteArray get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  // QDir::System is needed because Qt leaves FIFOs and dangling links out of a listing without it,
  // and a moved entry of that kind would then not be counted.
  QStringList aside() const {
    return QDir(data()).entryList({QStringLiteral("usage.json.damaged-*")}, QDir::AllEntries | QDir::System);
  }
};

}  // namespace

TEST_F(DataFileTest, HostileEntriesAreDamagedAndReadQuicklyWithoutFollowingOrBlocking) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    const char* problem;
  };
  const QString outsideFile = outside();
  const Case cases[] = {
      {"FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(p.toLocal8Bit().constData(), 0600), 0); }, "a FIFO"},
      {"link to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }, "a link"},
      {"link to a file outside", [&](const QString& p) { ASSERT_TRUE(QFile::link(outsideFile, p)); }, "a link"},
      {"dangling link", [](const QString& p) { ASSERT_TRUE(QFile::link("/nonexistent/usage", p)); }, "a link"},
      {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/inner")); }, "a folder"},
      {"huge file",
       [](const QString& p) {
         // Sparse: 200 MB of size without 200 MB on the disk.
         const int fd = ::open(p.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
         ASSERT_GE(fd, 0);
         // 200 << 20 is 209,715,200 bytes, about three times the 64 MB that the expected message
         // names.
         ASSERT_EQ(::ftruncate(fd, 200ll << 20), 0);
         ::close(fd);
       },
       "larger than 64 MB"},
      {"invalid UTF-8", [](const QString& p) { put(p, "{\"2026-01-01\":[1,2,3,4],\"\xff\":[1]}"); }, "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps the count of moved copies below at exactly one. Removal
    // takes a link away without touching its target, so the outside file lasts through all cases.
    QDir(data()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(data()));
    c.make(file());

    QElapsedTimer t;
    t.start();
    const DataFileRead read = readDataFile(file());
    // The bound matters for the entries without an end: a FIFO without a writer blocks a plain
    // open, and /dev/zero can be read for ever.
    EXPECT_LT(t.elapsed(), 2000) << "reading must neither block nor take the whole file in";
    EXPECT_EQ(read.state, DataFileRead::State::Damaged);
    EXPECT_EQ(read.problem, QString::fromLatin1(c.problem));
    EXPECT_TRUE(read.bytes.isEmpty());

    EXPECT_TRUE(moveAsideDamaged(file()));
    EXPECT_FALSE(dataFileEntryExists(file()));
    EXPECT_EQ(aside().size(), 1) << "set aside, not deleted";
    // For the link cases this shows that the link itself was moved and its target was left alone.
    EXPECT_EQ(get(outsideFile), QByteArray("precious bytes outside the data folder"));
  }
}

TEST_F(DataFileTest, RegularFilesUpToTheCapAreRead) {
  // SetUp makes the folder but no usage.json, and an absent file has to be told apart from a
  // damaged one.
  EXPECT_EQ(readDataFile(file()).state, DataFileRead::State::Missing);
  // The bytes c3 a9 are one two-byte UTF-8 character, so the check must accept more than plain
  // ASCII.
  put(file(), "{\"caf\xc3\xa9\":1}");
  const DataFileRead read = readDataFile(file());
  EXPECT_EQ(read.state, DataFileRead::State::Read);
  EXPECT_EQ(read.bytes, QByteArray("{\"caf\xc3\xa9\":1}"));
  // The log takes undecodable bytes in and skips them itself.
  put(file(), "ok\n\xff\n");
  // Passing false turns the UTF-8 check off. With the default argument, a stray ff byte makes the
  // file Damaged, as the invalid UTF-8 case above expects.
  EXPECT_EQ(readDataFile(file(), false).state, DataFileRead::State::Read);

  const std::filesystem::path p = file().toStdString();
  put(file(), QByteArray(1000, 'x'));
  // The cap is inclusive: 1000 bytes pass a cap of 1000 and fail a cap of 999.
  EXPECT_EQ(files::readRegularFile(p, 1000).status, files::ReadStatus::Ok);
  EXPECT_EQ(files::readRegularFile(p, 999).status, files::ReadStatus::TooLarge);
}

TEST_F(DataFileTest, ReplacingNeverWritesThroughALinkAtTheTargetOrTheTemporaryName) {
  struct Case {
    const char* name;
    QString linkAt;
  };
  const Case cases[] = {{"link as the target", file()}, {"link as the temporary file", file() + ".tmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(data()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(data()));
    ASSERT_TRUE(QFile::link(outside(), c.linkAt));
    writeDataFile(file(), "{}");
    EXPECT_EQ(get(outside()), QByteArray("precious bytes outside the data folder"));
    // get() follows links, so matching bytes alone would not prove that a regular file now stands
    // here.
    EXPECT_FALSE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(get(file()), QByteArray("{}"));
    EXPECT_FALSE(QFileInfo::exists(file() + ".tmp"));
    // exists() looks through a link and answers false for a dangling one, so a leftover link has
    // to be asked for separately.
    EXPECT_FALSE(QFileInfo(file() + ".tmp").isSymLink());
  }
}

TEST_F(DataFileTest, WhateverStandsAtTheTemporaryNameGivesWayToTheSave) {
  // Each case leaves something at "<file>.tmp"; every save must still land, and nothing
  // that a folder there held may be lost.
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    bool keptAside;  // a folder with content is moved aside whole, not emptied
  };
  // This folder lies beside the data folder, so clearing the data folder between cases leaves it
  // in place. It shows whether clearing a link at the temporary name reaches into the folder it
  // points to.
  const QString outsideDir = tmp.filePath(QStringLiteral("outside-dir"));
  ASSERT_TRUE(QDir().mkpath(outsideDir + "/inner"));
  put(outsideDir + "/inner/keep.txt", "kept");
  const Case cases[] = {
      {"empty folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, false},
      {"folder holding files",
       [](const QString& p) {
         ASSERT_TRUE(QDir().mkpath(p + "/sub"));
         put(p + "/sub/note.txt", "someone's note");
       },
       true},
      {"link to a folder", [outsideDir](const QString& p) { ASSERT_TRUE(QFile::link(outsideDir, p)); }, false},
      {"dangling link", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/x"), p)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(data()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(data()));
    c.make(file() + ".tmp");
    // Two saves in a row: the first has to clear the obstacle, the second has to find the name
    // free. Exactly one moved folder is expected after both.
    for (const QByteArray& bytes : {QByteArray("{\"a\":1}"), QByteArray("{\"b\":2}")}) {
      EXPECT_NO_THROW(writeDataFile(file(), bytes));
      EXPECT_EQ(get(file()), bytes);
    }
    EXPECT_FALSE(QFileInfo::exists(file() + ".tmp"));
    const QStringList moved =
        QDir(data()).entryList({QStringLiteral("usage.json.tmp.damaged-*")}, QDir::AllEntries | QDir::System);
    if (c.keptAside) {
      ASSERT_EQ(moved.size(), 1);
      EXPECT_EQ(get(data() + "/" + moved[0] + "/sub/note.txt"), QByteArray("someone's note"));
    } else {
      // An empty folder or a link holds nothing of its own to lose, so it goes without leaving a
      // copy.
      EXPECT_TRUE(moved.isEmpty());
    }
    EXPECT_EQ(get(outsideDir + "/inner/keep.txt"), QByteArray("kept"));
  }
}

TEST_F(DataFileTest, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
  // A folder in place of the file: the rename fails and nothing else changes.
  ASSERT_TRUE(QDir().mkpath(file() + "/inner"));
  try {
    writeDataFile(file(), "{}");
    // Reached only if no exception was thrown. An exception of a type other than runtime_error
    // escapes the catch, and GoogleTest reports it as a failure.
    ADD_FAILURE() << "writing over a folder succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Could not save " + file())) << e.what();
  }
  EXPECT_TRUE(QFileInfo(file() + "/inner").isDir());
  EXPECT_FALSE(QFileInfo::exists(file() + ".tmp"));

  // A leftover temporary file of a killed save is replaced, not appended to.
  QDir(file()).removeRecursively();
  // The leftover is longer than the new "{}", so writing over it without truncating would leave a
  // tail behind and fail the comparison.
  put(file() + ".tmp", "a much longer leftover of a save that was killed");
  writeDataFile(file(), "{}");
  EXPECT_EQ(get(file()), QByteArray("{}"));
}

TEST_F(DataFileTest, SettingAsideNeverReplacesAnEarlierCopy) {
  put(file(), "first");
  ASSERT_TRUE(moveAsideDamaged(file()));
  put(file(), "second");
  // The second call follows the first at once and must still find a name of its own, or "first"
  // would be overwritten.
  ASSERT_TRUE(moveAsideDamaged(file()));
  const QStringList copies = aside();
  ASSERT_EQ(copies.size(), 2);
  QStringList contents;
  for (const QString& c : copies) contents << QString::fromLatin1(get(data() + "/" + c));
  // The listing goes by file name, which need not match the order of the calls, so the contents
  // are sorted before comparing.
  contents.sort();
  EXPECT_EQ(contents, QStringList({"first", "second"}));
}
