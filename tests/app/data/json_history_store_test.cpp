// The history file: ids, reading rules, the exact bytes written, setting aside a damaged file,
// serial writes, and a writer killed mid-save.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <limits>

#include "core/app_log.h"
#include "core/shutdown.h"
#include "data/json_history_store.h"
#include "data/history_file.h"
#include "speedtest_support.h"

using namespace vlm::app;
using vlm::test::run;

namespace {

// Only the time, download and net vary between tests. No id is passed, so an id seen later is the
// one that insert gave.
SpeedTestResult sample(qint64 ms, double down = 100.5, QString net = QStringLiteral("wifi")) {
  return SpeedTestResult(QDateTime::fromMSecsSinceEpoch(ms), down, 20.25, 12.0, 1.5, std::move(net),
                         QStringLiteral("London"), QStringLiteral("203.0.113.9"), 123456789);
}

// A file that cannot be opened reads as empty, the same as an empty one, so a test that must tell
// them apart also asks QFile::exists.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folder first, so a test may name a path whose folder does not exist yet.
// ASSERT_TRUE needs a void function and returns from this helper alone: the calling test goes on
// after a failure. The file closes on return, so a store opened next reads all the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Gives bare file names, so a caller that reads a copy puts the folder in front. Whatever follows
// "damaged-" is left open.
QStringList damagedCopies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("speed_tests.json.damaged-*")}, QDir::Files);
}

// One valid row without the array brackets. Tests make variants by replacing exact text such as
// "id":1, so a change of spacing or values here would turn those replacements into silent no-ops.
const QByteArray kGoodRow =
    R"({"ts":1700000000000,"download":1,"upload":2.5,"ping":3,"jitter":0.5,"net":"wifi","server":null,"ip":null,"data_used":10,"id":1})";

class HistoryStoreTest : public ::testing::Test {
 protected:
  // Each test gets its own folder. The fixture outlives the test body, so stores local to the body
  // are gone before the folder is deleted.
  QTemporaryDir tmp;
  QString path() const { return tmp.path() + QStringLiteral("/speed_tests.json"); }
};

}  // namespace

TEST_F(HistoryStoreTest, IdsAreOneMoreThanTheLargestAndTheTopIdComesBack) {
  auto store = run(JsonHistoryStore::open(path()));
  EXPECT_EQ(run(store->insert(sample(1000))).id(), 1);
  EXPECT_EQ(run(store->insert(sample(2000))).id(), 2);

  // A file with ids 1, 2 and 5.
  writeFile(path(), "[" + kGoodRow + "," + QByteArray(kGoodRow).replace("\"id\":1", "\"id\":2") + "," +
                        QByteArray(kGoodRow).replace("\"id\":1", "\"id\":5") + "]");
  // The first store still holds its own two rows, so a fresh one has to read the replaced file.
  // Its largest id is 5, which makes the next one 6.
  store = run(JsonHistoryStore::open(path()));
  const SpeedTestResult six = run(store->insert(sample(3000)));
  EXPECT_EQ(six.id(), 6);
  // With 6 gone the largest id left is 5, so 5 + 1 hands out 6 a second time: ids are unique among
  // present rows, not over time.
  run(store->remove(6));
  EXPECT_EQ(run(store->insert(sample(4000))).id(), 6);
}

TEST_F(HistoryStoreTest, NewRowsAreWrittenCompactlyInTheFixedKeyOrder) {
  auto store = run(JsonHistoryStore::open(path()));
  // The values cover the forms that could drift: whole doubles keep their ".0", an absent server
  // is written as null and not left out, ü stays as UTF-8, and the quote and the line break are
  // escaped.
  run(store->insert(SpeedTestResult(QDateTime::fromMSecsSinceEpoch(1700000000123), 0.0, 12.5, 7.0, 0.1,
                                    QStringLiteral("ethernet"), std::nullopt, QStringLiteral("Zürich \"x\"\n"), 42)));
  EXPECT_EQ(readFile(path()),
            QByteArray(R"([{"ts":1700000000123,"download":0.0,"upload":12.5,"ping":7.0,"jitter":0.1,"net":"ethernet",)"
                       R"("server":null,"ip":"Zürich \"x\"\n","data_used":42,"id":1}])"));
  EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));
}

TEST_F(HistoryStoreTest, ARestoredResultKeepsIdFirstWithItsNewValue) {
  auto store = run(JsonHistoryStore::open(path()));
  // The returned result carries id 1, unlike the one passed in, and inserting it again below is
  // what a restore amounts to.
  const SpeedTestResult first = run(store->insert(sample(1000)));
  run(store->remove(*first.id()));
  run(store->insert(sample(500)));  // takes id 1
  // Id 1 belongs to the other row by now, so keeping the old id would give two rows the same one.
  // The largest is 1, hence 2.
  run(store->insert(first));        // restored: gets id 2
  const QByteArray bytes = readFile(path());
  EXPECT_TRUE(bytes.contains(R"({"id":2,"ts":1000,"download":100.5)")) << bytes.constData();
}

TEST_F(HistoryStoreTest, DoublesUseTheShortestFormThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},   {100.0, "100.0"}, {0.1, "0.1"},  {1.0 / 3, "0.3333333333333333"}, {123456.789, "123456.789"},
      {-2.5, "-2.5"}, {1e21, "1e+21"},  {1e-7, "1e-7"}};
  for (const Case& c : cases) {
    EXPECT_EQ(history::writeDouble(c.value), c.text);
    // The comparison is exact on purpose: a third needs all sixteen digits shown above, and
    // dropping one would read back as a different double.
    EXPECT_EQ(nlohmann::json::parse(history::writeDouble(c.value)).get<double>(), c.value) << c.text;
  }
}

TEST_F(HistoryStoreTest, ReadingRulesAcceptOptionalFieldsAndKeepUnknownKeys) {
  writeFile(
      path(),
      R"([{"ts":1000,"download":5,"upload":6,"ping":7,"jitter":8,"net":"mobile","data_used":9,"extra":{"a":[1,2.0]}},)"
      R"({"id":null,"ts":2000,"download":1.5,"upload":1,"ping":1,"jitter":1,"net":"wifi","server":"LHR","ip":null,"data_used":1}])");
  // Between them the two rows cover both ways to lack a value: the first leaves out id, server and
  // ip, the second has id and ip as null. Neither makes the file damaged.
  auto store = run(JsonHistoryStore::open(path()));
  const QList<SpeedTestResult> all = run(store->all());
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].at().toMSecsSinceEpoch(), 2000);  // newest first
  EXPECT_EQ(all[0].server(), QStringLiteral("LHR"));
  EXPECT_FALSE(all[1].server().has_value());
  EXPECT_FALSE(all[1].ip().has_value());
  // The file has the whole number 5 here, which is accepted for a double field.
  EXPECT_EQ(all[1].download(), 5.0);

  // Reading does not write, so an insert is needed to make the store rewrite the older rows.
  run(store->insert(sample(3000)));
  EXPECT_EQ(run(store->all()).size(), 3);
  // The unknown key survives the rewrite, exactly as it was.
  EXPECT_TRUE(readFile(path()).contains(R"("extra":{"a":[1,2.0]})")) << readFile(path()).constData();
  EXPECT_TRUE(damagedCopies(tmp.path()).isEmpty());
}

TEST_F(HistoryStoreTest, RowsReadWithoutAnIdGetFreeIdsThatTheFileKeepsOnlyOnceWritten) {
  // Missing, null, and a row with an id between them: ids go on from the largest, in file order.
  const QByteArray file =
      R"([{"ts":1000,"download":1,"upload":1,"ping":1,"jitter":1,"net":"wifi","data_used":1},)"
      R"({"id":4,"ts":2000,"download":2,"upload":1,"ping":1,"jitter":1,"net":"wifi","data_used":1},)"
      R"({"id":null,"ts":3000,"download":3,"upload":1,"ping":1,"jitter":1,"net":"wifi","data_used":1}])";
  writeFile(path(), file);
  auto store = run(JsonHistoryStore::open(path()));
  QList<qint64> ids;
  // An unset id would show up as -1 in the list instead of throwing.
  for (const SpeedTestResult& r : run(store->all())) ids << r.id().value_or(-1);
  EXPECT_EQ(ids, (QList<qint64>{6, 4, 5})) << "newest first: null got 6, missing got 5";
  EXPECT_EQ(readFile(path()), file) << "reading alone leaves the file as it was";

  // Each is now one row to remove, and the next id is above them all.
  run(store->remove(5));
  EXPECT_EQ(store->rowCount(), 2);
  EXPECT_EQ(run(store->insert(sample(4000))).id(), 7);
  const QByteArray written = readFile(path());
  // The row without an id stood first and is gone, so the file now opens with the row that had id
  // 4 from the start.
  EXPECT_TRUE(written.startsWith(R"([{"id":4,)")) << written.constData();
  EXPECT_TRUE(written.contains(R"({"id":6,"ts":3000,)")) << "a null id is replaced where it stands";
  // Three rows are left, 4, 6 and 7, with one id key each: filling in the null did not add a
  // second key.
  EXPECT_EQ(written.count("\"id\""), 3);
}

TEST_F(HistoryStoreTest, ADamagedFileIsSetAsideAndTheHistoryStartsEmpty) {
  const QByteArray row = kGoodRow;
  struct Case {
    const char* name;
    QByteArray content;
  };
  const Case cases[] = {
      {"object instead of array", "{}"},
      {"array holding a number", "[1]"},
      {"id with a fraction", QByteArray(row).replace("\"id\":1", "\"id\":3.0")},
      {"missing ts", QByteArray(row).replace("\"ts\":1700000000000,", "")},
      {"missing net", QByteArray(row).replace("\"net\":\"wifi\",", "")},
      {"data_used with a fraction", QByteArray(row).replace("\"data_used\":10", "\"data_used\":1.5")},
      {"net of the wrong type", QByteArray(row).replace("\"net\":\"wifi\"", "\"net\":4")},
      {"download as text", QByteArray(row).replace("\"download\":1", "\"download\":\"1\"")},
      {"server of the wrong type", QByteArray(row).replace("\"server\":null", "\"server\":1")},
      {"not JSON", "[{"},
      {"trailing garbage", "[]x"},
      {"not UTF-8",
       "[{\"ts\":1,\"download\":1,\"upload\":1,\"ping\":1,\"jitter\":1,\"net\":\"\xff\",\"data_used\":1}]"},
      {"empty file", ""},
      {"ts beyond 64 bits", QByteArray(row).replace("\"ts\":1700000000000", "\"ts\":18446744073709551615")},
      {"id beyond 64 bits", QByteArray(row).replace("\"id\":1", "\"id\":9223372036854775808")},
      {"a row that is an array", "[" + row + ",[]]"},
      {"a text at the top", "\"[]\""},
      {"nesting far too deep",
       QByteArray(row).replace("\"net\"", "\"x\":" + QByteArray(300, '[') + QByteArray(300, ']') + ",\"net\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the count of set-aside copies at exactly one.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/speed_tests.json");
    writeFile(file, "[" + row + "]");
    ASSERT_EQ(run(run(JsonHistoryStore::open(file))->all()).size(), 1);  // the good form reads

    writeFile(file, c.content);
    // Opening must not throw on such content: the user gets an empty history, and the old bytes
    // remain in the copy checked below.
    auto store = run(JsonHistoryStore::open(file));
    EXPECT_TRUE(run(store->all()).isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    const QStringList aside = damagedCopies(dir.path());
    ASSERT_EQ(aside.size(), 1);
    // The copy has to match byte for byte, so that nothing is lost by setting it aside.
    EXPECT_EQ(readFile(dir.path() + QLatin1Char('/') + aside[0]), c.content);
    // The next write starts a new file.
    run(store->insert(sample(1)));
    EXPECT_EQ(run(run(JsonHistoryStore::open(file))->all()).size(), 1);
  }
}

// Builds an array whose ids run from 1 to count and whose times rise by 1 ms per row. For count 2
// that is id 1 at 1700000000000 and id 2 at 1700000000001; for 0 it is "[]". The row with the
// highest id is therefore also the newest.
QByteArray manyRows(int count) {
  QByteArray text = "[";
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += QByteArray(kGoodRow)
                .replace("\"id\":1", "\"id\":" + QByteArray::number(i + 1))
                .replace("\"ts\":1700000000000", "\"ts\":" + QByteArray::number(1700000000000 + i));
  }
  return text + ']';
}

TEST_F(HistoryStoreTest, AManyRowFileLoadsEveryRowAndWritesItBackUnchanged) {
  const QByteArray text = manyRows(20000);
  writeFile(path(), text);
  auto store = run(JsonHistoryStore::open(path()));
  EXPECT_EQ(store->rowCount(), 20000);
  // The rows spell download as 1, where a newly inserted result would get 1.0. Equal bytes show
  // that loaded rows keep their own number form.
  EXPECT_EQ(store->encode(), text);
  // Newest first puts the last row of the file in front, and its id equals the row count.
  EXPECT_EQ(run(store->all()).front().id(), 20000);
}

TEST_F(HistoryStoreTest, ALoadCutShortByTheAppEndingKeepsNothingAndNeverReplacesTheFile) {
  const QByteArray text = manyRows(20000);
  writeFile(path(), text);
  ShutdownFlag ending;
  // Raised before the open, so the load is cut short on every run and not by luck of timing.
  ending.raise();
  auto store = run(JsonHistoryStore::open(path(), ending.check()));
  EXPECT_EQ(store->rowCount(), 0) << "the load went on, or kept part of the file";
  EXPECT_TRUE(damagedCopies(tmp.path()).isEmpty()) << "a sound file is not set aside";
  // After a cut load the store is empty while the file holds 20000 rows. Accepting the insert
  // would replace them all with one, so it has to fail.
  EXPECT_THROW(run(store->insert(sample(1))), std::runtime_error);
  EXPECT_EQ(readFile(path()), text);
}

TEST_F(HistoryStoreTest, ResultsWithTheSameTimeBothAppear) {
  auto store = run(JsonHistoryStore::open(path()));
  run(store->insert(sample(5000, 1)));
  // Same millisecond, different download: the time orders the rows but does not identify them.
  run(store->insert(sample(5000, 2)));
  EXPECT_EQ(run(store->all()).size(), 2);
}

TEST_F(HistoryStoreTest, ClearOnAStoreWithoutAFileWritesAnEmptyArray) {
  auto store = run(JsonHistoryStore::open(path()));
  // Opening alone creates nothing, and a missing file counts as an empty history, unlike an
  // existing file of zero bytes, which is set aside.
  EXPECT_FALSE(QFile::exists(path()));
  run(store->clear());
  EXPECT_EQ(readFile(path()), QByteArray("[]"));
}

TEST_F(HistoryStoreTest, WritesQueuedTogetherRunOneAfterAnotherAndTheLastHoldsEverything) {
  auto store = run(JsonHistoryStore::open(path()));
  // Twenty inserts started at once, none awaited before the next begins.
  std::vector<QCoro::Task<SpeedTestResult>> pending;
  for (int i = 0; i < 20; ++i) pending.push_back(store->insert(sample(1000 + i)));
  QList<qint64> ids;
  // Awaited in the order they were started, so the check below also proves that ids follow the
  // start order: insert i gets i + 1.
  for (auto& t : pending) ids.append(*run(std::move(t)).id());
  EXPECT_EQ(ids.size(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ids[i], i + 1);
  auto reread = run(JsonHistoryStore::open(path()));
  EXPECT_EQ(run(reread->all()).size(), 20);
  // If an earlier write finished last, the file would lack rows that memory has.
  EXPECT_EQ(readFile(path()), store->encode());
}

TEST_F(HistoryStoreTest, AFailedWriteFailsItsOperationAndTheNextWriteCarriesTheChange) {
  // A plain file where the folder should be: the folder cannot be made.
  const QString blocker = tmp.path() + QStringLiteral("/blocked");
  writeFile(blocker, "x");
  const QString file = blocker + QStringLiteral("/speed_tests.json");
  auto store = run(JsonHistoryStore::open(file));
  // The caller learns of the failed save through the exception, yet the result stays in the store,
  // as the next check shows.
  EXPECT_THROW(run(store->insert(sample(1000))), std::exception);
  EXPECT_EQ(run(store->all()).size(), 1);  // kept in memory

  QFile::remove(blocker);
  // The whole history is written each time, so this save brings along the result whose own write
  // failed: 1 + 1 = 2 rows. The store also makes the folder, which still does not exist here.
  run(store->insert(sample(2000)));
  auto reread = run(JsonHistoryStore::open(file));
  EXPECT_EQ(run(reread->all()).size(), 2);
}

namespace {

// A file where the data folder should be fails every write the way a full disk does, and is
// taken away as space would be freed.
struct BlockedFolder {
  explicit BlockedFolder(const QString& parent) : blocker(parent + QStringLiteral("/blocked")) { block(); }
  // Clears a real folder together with any history saved in it, then puts the plain file in its
  // place. After this a row can come back only from the store's memory.
  void block() const {
    QDir(blocker).removeRecursively();
    writeFile(blocker, "a file where the folder should be");
  }
  // Removes the blocking file but makes no folder; that is left to the store's next write.
  void unblock() const { ASSERT_TRUE(QFile::remove(blocker)); }
  QString file() const { return blocker + QStringLiteral("/speed_tests.json"); }
  // Gives -1 for a file that is missing, empty or still blocked, which keeps "nothing saved" apart
  // from the 0 of a written "[]". Parsing throws on a damaged file.
  int savedRows() const {
    const QByteArray bytes = readFile(file());
    if (bytes.isEmpty()) return -1;
    return int(history::parse(std::string_view(bytes.constData(), size_t(bytes.size()))).size());
  }
  QString blocker;
};

// The log is shared by the whole process and may hold lines from earlier tests, so callers take a
// count first and compare against it.
int logLinesWith(const QString& fragment) {
  int n = 0;
  for (const QString& line : AppLog::instance().lines()) n += line.contains(fragment) ? 1 : 0;
  return n;
}

TEST_F(HistoryStoreTest, AFailedWriteIsTriedAgainUntilOneWorksAndLoggedOncePerStreak) {
  BlockedFolder folder(tmp.path());
  auto store = run(JsonHistoryStore::open(folder.file()));
  // Short enough for several retries to fall into the 150 ms wait below.
  store->setRetryInterval(std::chrono::milliseconds(20));
  const int logged = logLinesWith(QStringLiteral("Saving history failed"));
  EXPECT_THROW(run(store->insert(sample(1000))), std::exception);
  EXPECT_TRUE(store->unsaved());
  EXPECT_TRUE(store->failing());
  // Retries fail quietly while the folder stays blocked.
  vlm::test::spinFor(std::chrono::milliseconds(150));
  EXPECT_EQ(logLinesWith(QStringLiteral("Saving history failed")), logged + 1);
  EXPECT_EQ(folder.savedRows(), -1);

  folder.unblock();
  // No further insert is made, so only the store's own retry can bring the row into the file.
  EXPECT_TRUE(vlm::test::spinUntil([&] { return folder.savedRows() == 1; }, std::chrono::seconds(10)))
      << "the kept result never reached the file";
  // Waited for separately, because the file can be complete a moment before the store has noted
  // the success.
  EXPECT_TRUE(vlm::test::spinUntil([&] { return !store->unsaved() && !store->failing(); }));

  // A new streak is logged again, and its retry carries every change made meanwhile.
  folder.block();
  EXPECT_THROW(run(store->insert(sample(2000))), std::exception);
  EXPECT_THROW(run(store->insert(sample(3000))), std::exception);
  // Both inserts failed without a success between them, so they are one streak and add one line:
  // logged + 2 in total.
  EXPECT_EQ(logLinesWith(QStringLiteral("Saving history failed")), logged + 2);
  EXPECT_EQ(store->failureStreaks(), 2);
  folder.unblock();
  // Blocking the folder deleted the saved row as well, so 3 means the retry wrote the full history
  // and not just the two new results.
  EXPECT_TRUE(vlm::test::spinUntil([&] { return folder.savedRows() == 3; }, std::chrono::seconds(10)));
}

// What QCoreApplication::exec does on its way out.
void quitTheApp() {
  // The signal is raised by name without ending the event loop. With a direct connection its
  // directly connected handlers have finished when this returns, so the tests can look at the file
  // at once. Every store still alive reacts, which is why each case below has its own scope.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
}

}  // namespace

TEST_F(HistoryStoreTest, TheAppsQuitWritesWhatTheFileLacksAndNothingElse) {
  {
    // The write failed and no retry came before the quit: the quit writes.
    BlockedFolder folder(tmp.path() + QStringLiteral("/lacking"));
    auto store = run(JsonHistoryStore::open(folder.file()));
    EXPECT_THROW(run(store->insert(sample(1000))), std::exception);
    folder.unblock();
    quitTheApp();
    EXPECT_EQ(folder.savedRows(), 1);
    EXPECT_FALSE(store->unsaved());
  }
  {
    // The file holds every change: the quit leaves it alone.
    const QString file = tmp.path() + QStringLiteral("/whole/speed_tests.json");
    auto store = run(JsonHistoryStore::open(file));
    run(store->insert(sample(1000)));
    // Swaps the file behind the store's back as a marker: had the quit written, the inserted row
    // would be back in it.
    writeFile(file, "[]");
    quitTheApp();
    EXPECT_EQ(readFile(file), QByteArray("[]"));
  }
  {
    // Still no room at the quit: the failure goes to the log, not out of the quit.
    BlockedFolder folder(tmp.path() + QStringLiteral("/full"));
    auto store = run(JsonHistoryStore::open(folder.file()));
    EXPECT_THROW(run(store->insert(sample(1000))), std::exception);
    const int logged = logLinesWith(QStringLiteral("Saving history failed at exit"));
    quitTheApp();
    EXPECT_EQ(logLinesWith(QStringLiteral("Saving history failed at exit")), logged + 1);
    // The change is still marked as unsaved, so a failed last write is not mistaken for a done
    // one.
    EXPECT_TRUE(store->unsaved());
  }
}

TEST_F(HistoryStoreTest, IdsNeverWrapAtTheLargestIdAndDeleteOnlyTheirOwnRow) {
  // One more than the largest 64-bit id would wrap negative and be shared by every later
  // result, so that deleting one deleted them all.
  const qint64 top = std::numeric_limits<qint64>::max();
  QByteArray row = kGoodRow;
  row.replace("\"id\":1", "\"id\":" + QByteArray::number(top));
  writeFile(path(), "[" + row + "]");
  auto store = run(JsonHistoryStore::open(path()));
  // Adding one to 9223372036854775807 is not possible, so the test fixes no exact id. It asks only
  // that each is positive, unused and different from the other.
  const qint64 a = run(store->insert(sample(1000))).id().value();
  const qint64 b = run(store->insert(sample(2000))).id().value();
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a, top);
  run(store->remove(a));
  // The loaded row's time, 1700000000000, is far later than 2000, so it comes first.
  const QList<SpeedTestResult> left = run(store->all());  // newest first
  ASSERT_EQ(left.size(), 2);
  EXPECT_EQ(left[0].id(), top);
  EXPECT_EQ(left[1].id(), b);
}

TEST_F(HistoryStoreTest, DeleteComparesIdsExactlyAboveTheDoublePrecision) {
  // 2^53 and 2^53 + 1 are the same double.
  const qint64 big = qint64(1) << 53;
  QByteArray first = kGoodRow, second = kGoodRow;
  first.replace("\"id\":1", "\"id\":" + QByteArray::number(big));
  second.replace("\"id\":1", "\"id\":" + QByteArray::number(big + 1));
  writeFile(path(), "[" + first + "," + second + "]");
  auto store = run(JsonHistoryStore::open(path()));
  // These are 9007199254740993 and, for the row that must stay, 9007199254740992. Compared as
  // doubles they would be equal and both rows would go.
  run(store->remove(big + 1));
  const QList<SpeedTestResult> left = run(store->all());
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].id(), big);
}

// Started as a child process by the test below: inserts results until it is killed, saying
// on its output when each one is saved.
TEST(HistoryStoreWriter, WritesUntilKilled) {
  const QString file = qEnvironmentVariable("VLM_HISTORY_WRITER_FILE");
  // The loop below has no end, so an ordinary run of the whole suite must skip this test.
  if (file.isEmpty()) GTEST_SKIP() << "only runs as the child of KilledWritersNeverLeaveADamagedFile";
  auto store = run(JsonHistoryStore::open(file));
  for (qint64 i = 0;; ++i) {
    // Thirds give most rows long decimal fractions, and every save rewrites a history that keeps
    // growing.
    run(store->insert(sample(i, static_cast<double>(i) / 3)));
    std::printf("saved %lld\n", static_cast<long long>(i));
    // Output to a pipe is held back in a buffer by default. Without the flush the parent would
    // wait long after the first save.
    std::fflush(stdout);
  }
}

TEST_F(HistoryStoreTest, KilledWritersNeverLeaveADamagedFile) {
  int sawRows = 0;
  // All rounds share one path, so each child has to open what the one killed before it left
  // behind.
  for (int round = 0; round < 12; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VLM_HISTORY_WRITER_FILE"), path());
    child.setProcessEnvironment(env);
    // Starts this same test program again, limited to the writer. The variable is set for the
    // child alone, so the parent's own run still skips that test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HistoryStoreWriter.WritesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());
    // The kill lands at a random moment after the first save, however slowly the child
    // starts (a loaded machine, a sanitizer build).
    QByteArray out;
    // Output is collected because one read may bring just part of the word.
    while (!out.contains("saved ")) {
      ASSERT_TRUE(child.waitForReadyRead(30000)) << "the writer never saved";
      out += child.readAllStandardOutput();
    }
    // Waits 0 to 249 ms, so that over the rounds the kill hits different points of a save. SIGKILL
    // cannot be caught, so the child gets no chance to tidy up.
    QThread::msleep(QRandomGenerator::global()->bounded(250));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // The child must be gone before the file is read, or it could still be changing it.
    child.waitForFinished();

    if (!QFile::exists(path())) continue;
    const QByteArray bytes = readFile(path());
    // Throws on a torn file or a row that breaks a reading rule.
    history::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    // The parse above proves the file is whole; opening it proves that the store agrees and does
    // not set it aside.
    auto store = run(JsonHistoryStore::open(path()));
    sawRows = std::max(sawRows, store->rowCount());
    ASSERT_TRUE(damagedCopies(tmp.path()).isEmpty()) << "round " << round;
  }
  // Guards against a test that passes because no round ever had a row to check.
  EXPECT_GT(sawRows, 0) << "the writer never got a row saved";
}
