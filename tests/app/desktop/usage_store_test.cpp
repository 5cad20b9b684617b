// "usage.json": loading (and setting aside what cannot be read), adding, ranges, and saves
// that never overlap and always leave the latest data.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/data_dir.h"
#include "core/shutdown.h"
#include "desktop/usage_store.h"
#include "fake_host.h"

using namespace vlm;
using namespace vlm::app;
using vlm::testing::await;
using vlm::testing::runUntil;

namespace {

// Exercises the usage store against real files in a temporary folder, from loading through adding
// to saving. Most tests declare the folder first, then the store, so the store is destroyed before
// its folder disappears. Loading tests put a file in place before the store opens it and compare
// the bytes a later save leaves. Saving tests pass in their own writer, which can fail, stall or
// count, to pin down what happens when additions and saves overlap. Such writers run away from the
// test's thread, so what they share with it is atomic or behind a lock.
struct StoreDir {
  QTemporaryDir dir;
  QString path() const { return dir.filePath("data/usage.json"); }
  void write(const QByteArray& text) const {
    // The temporary folder starts without its "data" subfolder, so it has to be made before the
    // file can be opened. A test that never calls write begins with neither.
    QDir().mkpath(dir.filePath("data"));
    QFile f(path());
    // A fatal assertion returns only from this helper, and the test itself goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray read() const {
    QFile f(path());
    // The marker keeps a file that is not there apart from one that is there but empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList damaged() const { return QDir(dir.filePath("data")).entryList({"usage.json.damaged-*"}, QDir::Files); }
};

struct LoadCase {
  const char* name;
  QByteArray file;
  bool setAside;
  QByteArray savedAfterOneAdd;  // after add("2026-01-09", 1, 0, 0, 0) and a save
};

// The cases separate two outcomes. A day with three numbers costs that day only, while a value of
// the wrong kind or out of range sets the whole file aside, sound days included. 9007199254740993
// is 2^53 + 1, the first whole number a double cannot hold, so it survives only if counts are read
// as integers; 4294967297 is 2^32 + 1 and would not fit in 32 bits.
const std::vector<LoadCase> kLoads = {
    {"three_numbers_skip_that_day", R"({"2026-01-02":[1,2,3],"2026-01-01":[5,6,7,8]})", false,
     R"({"2026-01-01":[5,6,7,8],"2026-01-09":[1,0,0,0]})"},
    {"fractions_are_cut", R"({"2026-01-01":[1.9,2,3,4]})", false, R"({"2026-01-01":[1,2,3,4],"2026-01-09":[1,0,0,0]})"},
    {"big_counts_stay_exact", R"({"2026-01-01":[9007199254740993,0,0,4294967297]})", false,
     R"({"2026-01-01":[9007199254740993,0,0,4294967297],"2026-01-09":[1,0,0,0]})"},
    {"text_in_an_array", R"({"2026-01-01":[1,2,"3",4],"2026-01-02":[1,1,1,1]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"a_value_that_is_not_an_array", R"({"2026-01-01":[1,2,3,4],"2026-01-02":7})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"a_json_array", R"([1,2,3,4])", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"not_json", "{\"2026-01-01\":[1,2,", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"empty_file", "", true, R"({"2026-01-09":[1,0,0,0]})"},
    // A count is a whole number in 0..2^63-1: anything else is as damaged as a text.
    {"largest_count_loads", R"({"2026-01-01":[9223372036854775807,0,0,0]})", false,
     R"({"2026-01-01":[9223372036854775807,0,0,0],"2026-01-09":[1,0,0,0]})"},
    {"huge_number", R"({"2026-01-01":[1e30,0,0,0],"2026-01-02":[1,1,1,1]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"huge_negative", R"({"2026-01-01":[-1e30,0,0,0]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"above_int64", R"({"2026-01-01":[18446744073709551615,0,0,0]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"just_above_int64", R"({"2026-01-01":[9223372036854775808,0,0,0]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"negative_count", R"({"2026-01-01":[5,-1,0,0]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"negative_fraction", R"({"2026-01-01":[5,-0.5,0,0]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"an_array_inside_a_day", R"({"2026-01-01":[[1],2,3,4]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"an_object_inside_a_day", R"({"2026-01-01":[{},2,3,4]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"null_in_a_day", R"({"2026-01-01":[null,2,3,4]})", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"trailing_text", R"({"2026-01-01":[1,2,3,4]}x)", true, R"({"2026-01-09":[1,0,0,0]})"},
    {"not_utf8_name", "{\"2026-01-0\xff\":[1,2,3,4]}", true, R"({"2026-01-09":[1,0,0,0]})"},
    // The last member of a name wins, as in any JSON object, also when it is skipped.
    {"a_repeated_day", R"({"2026-01-01":[1,1,1,1],"2026-01-01":[2,2,2,2]})", false,
     R"({"2026-01-01":[2,2,2,2],"2026-01-09":[1,0,0,0]})"},
    {"a_repeated_day_then_skipped", R"({"2026-01-01":[1,1,1,1],"2026-01-01":[2,2,2]})", false,
     R"({"2026-01-09":[1,0,0,0]})"},
    {"escaped_names", R"({"2026-01-0\u0031":[1,2,3,4]})", false, R"({"2026-01-01":[1,2,3,4],"2026-01-09":[1,0,0,0]})"},
};

class UsageLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(UsageLoad, LoadsOrSetsAside) {
  const LoadCase& c = GetParam();
  StoreDir d;
  d.write(c.file);
  DesktopUsageStore store(d.path());
  EXPECT_FALSE(store.dirty()) << "loading never marks changes";
  EXPECT_EQ(d.damaged().size(), c.setAside ? 1 : 0);
  if (c.setAside) {
    EXPECT_EQ(store.dayCount(), 0u);
    // Setting aside moves the file away instead of copying it, so the original name is free for
    // the next save.
    EXPECT_FALSE(QFile::exists(d.path()));
    EXPECT_TRUE(d.damaged()[0].mid(QString("usage.json.damaged-").size()).contains(QRegularExpression("^\\d{13}$")));
    await(store.save());
    EXPECT_FALSE(QFile::exists(d.path())) << "nothing is written until something is counted";
  }
  // The same addition follows both outcomes: after a sound load it joins the days that were read,
  // after a damaged file it is the only day saved.
  store.add("2026-01-09", 1, 0, 0, 0);
  await(store.save());
  EXPECT_EQ(d.read(), c.savedAfterOneAdd);
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Usage, UsageLoad, ::testing::ValuesIn(kLoads),
                         [](const auto& i) { return std::string(i.param.name); });

// A large file of many days: what loads is every day, exactly.
QByteArray manyDays(int count) {
  QByteArray text = "{";
  const QDate first(1900, 1, 1);
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    // Writes each day in the store's own compact form, so the text can be compared byte for byte
    // with what the store produces. For i = 1 this gives "1900-01-02":[1,1,2,1000003]. The product
    // is taken in 64 bits because the last of 50000 days needs 49999 * 1000003 = 49999149997, too
    // large for an int.
    text += '"' + first.addDays(i).toString(Qt::ISODate).toLatin1() + "\":[" + QByteArray::number(i) + ",1,2," +
            QByteArray::number(qint64(i) * 1000003) + ']';
  }
  return text + '}';
}

TEST(UsageStore, AManyDayFileLoadsEveryDay) {
  StoreDir d;
  const QByteArray text = manyDays(50000);
  d.write(text);
  DesktopUsageStore store(d.path());
  EXPECT_TRUE(store.loadProblem().isEmpty()) << store.loadProblem().toStdString();
  ASSERT_EQ(store.dayCount(), 50000u);
  EXPECT_EQ(store.day("1900-01-01"), (DailyUsage{"1900-01-01", 0, 1, 2, 0}));
  const QString last = QDate(1900, 1, 1).addDays(49999).toString(Qt::ISODate);
  EXPECT_EQ(store.day(last), (DailyUsage{last, 49999, 1, 2, qint64(49999) * 1000003}));
  EXPECT_EQ(store.serialise(), text) << "the days in ascending order, written as they were read";
}

TEST(UsageStore, ALoadCutShortByTheAppEndingKeepsNothingAndNeverReplacesTheFile) {
  StoreDir d;
  const QByteArray text = manyDays(20000);
  d.write(text);
  ShutdownFlag ending;
  // Raised before the load begins, so the check already reports the end of the app when the store
  // first asks.
  ending.raise();
  std::unique_ptr<DesktopUsageStore> store = await(DesktopUsageStore::open(d.path(), {}, ending.check()));
  EXPECT_EQ(store->dayCount(), 0u) << "the load went on, or kept part of the file";
  EXPECT_TRUE(d.damaged().isEmpty()) << "a sound file is not set aside";
  store->add("2026-01-09", 1, 0, 0, 0);
  // In memory there is one day, on disk there are 20000. Writing now would replace them all, so
  // both ways of saving refuse with an exception.
  EXPECT_THROW(await(store->save()), std::runtime_error);
  EXPECT_THROW(store->saveBlocking(), std::runtime_error);
  EXPECT_EQ(d.read(), text);

  // Without the app ending, the same load on the pool takes every day.
  store = await(DesktopUsageStore::open(d.path()));
  EXPECT_EQ(store->dayCount(), 20000u);
}

TEST(UsageStore, MissingFileStartsEmptyAndZerosAddNothing) {
  StoreDir d;
  DesktopUsageStore store(d.path());
  // An addition of four zeros neither creates the day nor marks a change, which is why the save
  // below leaves no file behind.
  store.add("2026-02-01", 0, 0, 0, 0);
  EXPECT_FALSE(store.dirty());
  EXPECT_EQ(store.dayCount(), 0u);
  await(store.save());
  EXPECT_FALSE(QFile::exists(d.path()));
  // Asking for a day that was never counted gives zeros under that date.
  EXPECT_EQ(store.day("2026-02-01"), (DailyUsage{"2026-02-01", 0, 0, 0, 0}));

  store.add("2026-02-01", 1, 2, 3, 4);
  store.add("2026-02-01", 10, 20, 30, 40);
  EXPECT_EQ(store.day("2026-02-01"), (DailyUsage{"2026-02-01", 11, 22, 33, 44}));
  EXPECT_EQ(store.day("2026-02-01").total(), 110);
  store.clear();
  // Clearing counts as a change, so this save writes an empty object, whereas the untouched store
  // above wrote nothing.
  await(store.save());
  EXPECT_EQ(d.read(), "{}");
}

TEST(UsageStore, RangesAreInclusiveAndAscending) {
  StoreDir d;
  DesktopUsageStore store(d.path());
  // Added out of order on purpose, with one day just before March and one just after it, to show
  // both the sorting and the two limits.
  for (const char* day : {"2026-03-01", "2026-02-28", "2026-03-31", "2026-04-01", "2026-03-15"})
    store.add(day, 1, 1, 0, 0);
  auto keys = [&](const QString& from, const QString& to) {
    QStringList out;
    for (const DailyUsage& u : store.range(from, to)) out << u.day;
    return out;
  };
  EXPECT_EQ(keys("2026-03-01", "2026-03-31"), (QStringList{"2026-03-01", "2026-03-15", "2026-03-31"}));
  // A range whose start lies after its end is empty, not swapped round.
  EXPECT_EQ(keys("2026-03-31", "2026-03-01"), QStringList{});
  EXPECT_EQ(keys("", ""), QStringList{});
  EXPECT_EQ(keys("2026-03-15", "2026-03-15"), QStringList{"2026-03-15"});
}

TEST(UsageStore, FailedSaveKeepsChangesForTheNextSave) {
  StoreDir d;
  // Atomic because the writer reads it on another thread while the test changes it here.
  std::atomic<bool> broken{true};
  DesktopUsageStore store(d.path(), [&](const QString& p, const QByteArray& b) {
    if (broken) throw std::runtime_error("disk full");
    saveFileAtomically(p, b);
  });
  store.add("2026-01-01", 5, 0, 0, 0);
  EXPECT_THROW(await(store.save()), std::runtime_error);
  // The days stay marked as unsaved after a failure; otherwise the next save would find nothing to
  // do and the count would be missing from the file.
  EXPECT_TRUE(store.dirty());
  broken = false;
  await(store.save());
  EXPECT_FALSE(store.dirty());
  EXPECT_EQ(d.read(), R"({"2026-01-01":[5,0,0,0]})");
}

TEST(UsageStore, AdditionsStopAtTheLargestCountInsteadOfTurningNegative) {
  StoreDir d;
  d.write(R"({"2026-01-01":[9223372036854775807,9223372036854775806,0,0]})");
  DesktopUsageStore store(d.path());
  // Each field stops at the limit by itself. The first is already there, the second would pass it
  // by four (9223372036854775806 + 5), and the third reaches it exactly here and is pushed past it
  // by the next call. The fourth just becomes 1.
  store.add("2026-01-01", 1, 5, 9223372036854775807, 1);
  store.add("2026-01-01", 0, 0, 9223372036854775807, 0);
  const DailyUsage u = store.day("2026-01-01");
  EXPECT_EQ(u.wifiRx, INT64_MAX);
  EXPECT_EQ(u.wifiTx, INT64_MAX);
  EXPECT_EQ(u.mobileRx, INT64_MAX);
  EXPECT_EQ(u.mobileTx, 1);
  EXPECT_EQ(u.total(), INT64_MAX) << "the day's total saturates too";
  await(store.save());
  EXPECT_EQ(d.read(), R"({"2026-01-01":[9223372036854775807,9223372036854775807,9223372036854775807,1]})");
}

// The end of the process: the loop no longer runs, a save is still writing older data.
TEST(UsageStore, BlockingSaveWaitsForTheWriteInFlightAndLeavesTheLatestData) {
  StoreDir d;
  std::atomic<bool> release{false};
  std::atomic<int> started{0};
  DesktopUsageStore store(d.path(), [&](const QString& p, const QByteArray& b) {
    // Only the first write stalls. The one that saveBlocking makes later gets a higher number and
    // goes straight through.
    if (++started == 1)
      while (!release) QThread::msleep(2);
    saveFileAtomically(p, b);
  });
  store.add("2026-01-01", 1, 0, 0, 0);
  auto periodic = store.save();
  // The first write must already hold its bytes, with a count of 1, before the next addition;
  // otherwise both additions could end up in one write and nothing would be tested.
  ASSERT_TRUE(runUntil([&] { return started == 1; }));
  store.add("2026-01-01", 2, 0, 0, 0);
  // The release has to come from another thread, since this one is about to stop inside
  // saveBlocking.
  std::thread releaser([&] {
    QThread::msleep(200);
    release = true;
  });
  store.saveBlocking();  // no event loop turns from here on
  releaser.join();
  // The stalled write carried 1 and the blocking save then wrote 1 + 2 = 3, so the newer data
  // landed last.
  EXPECT_EQ(d.read(), R"({"2026-01-01":[3,0,0,0]})");
  EXPECT_FALSE(store.dirty());
  // The first save could not resume while no event loop ran. Awaiting it now lets it finish, and
  // the file must not change.
  await(std::move(periodic));
  EXPECT_EQ(d.read(), R"({"2026-01-01":[3,0,0,0]})") << "the late wake-up of the old save writes nothing older";
}

// Saves requested while one is writing wait for it; the writer never runs twice at once and
// the file ends with everything added.
TEST(UsageStore, OverlappingSavesNeverWriteTogetherAndTheLastLeavesTheLatestData) {
  StoreDir d;
  std::atomic<int> inside{0}, most{0}, writes{0};
  DesktopUsageStore store(d.path(), [&](const QString& p, const QByteArray& b) {
    // Counts the writers at work at this moment; the highest value seen must stay at one.
    const int now = ++inside;
    most = std::max(most.load(), now);
    // A write takes much longer than the short spin between requests, so later saves are asked for
    // while an earlier one is still busy.
    QThread::msleep(30);
    saveFileAtomically(p, b);
    ++writes;
    --inside;
  });
  std::vector<QCoro::Task<>> saves;
  for (int i = 1; i <= 5; ++i) {
    store.add("2026-01-01", i, 0, 0, 0);
    saves.push_back(store.save());
    vlm::testing::spin(2);
  }
  // Each task is awaited before the test ends, because the writer refers to the local counters.
  for (auto& s : saves) await(std::move(s));
  EXPECT_EQ(most.load(), 1);
  EXPECT_LE(writes.load(), 5);
  // Waiting saves may share a write, so five requests need no more than five. One write is not
  // enough, because the later additions come after the first save took its days.
  EXPECT_GE(writes.load(), 2);
  EXPECT_FALSE(store.saving());
  // 1 + 2 + 3 + 4 + 5 = 15, so no addition was lost between the saves.
  EXPECT_EQ(d.read(), R"({"2026-01-01":[15,0,0,0]})");
}

}  // namespace

namespace {

// The file's text is made on a pool thread while the UI thread goes on adding: a save writes
// the days as they were when it was asked for, never a mix with later additions, and the
// next save writes those.
TEST(UsageStore, ASaveWritesTheDaysAsTheyWereWhenAskedAndTheNextSaveTheLaterAdditions) {
  StoreDir d;
  QThreadPool* pool = QThreadPool::globalInstance();
  // The global pool is shared by the whole process, so its limit is remembered here and put back
  // at the end.
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  // Hold the pool's only thread, so the save's work waits in the queue behind it.
  std::atomic<bool> release{false}, holding{false};
  pool->start([&] {
    holding = true;
    while (!release) QThread::msleep(2);
  });
  // The pool's thread must be taken before the save is asked for, or the save's work could run at
  // once.
  ASSERT_TRUE(runUntil([&] { return holding.load(); }));

  std::vector<QByteArray> written;
  std::mutex writtenLock;
  DesktopUsageStore store(d.path(), [&](const QString& p, const QByteArray& b) {
    {
      std::lock_guard lock(writtenLock);
      written.push_back(b);
    }
    saveFileAtomically(p, b);
  });
  store.add("2026-01-01", 1, 0, 0, 0);
  store.add("2026-01-03", 0, 7, 0, 0);
  auto first = store.save();
  // Added and removed while the save's work has not run yet.
  store.add("2026-01-01", 2, 0, 0, 0);
  store.add("2026-01-02", 5, 0, 0, 0);
  // Removes the two days the pending save has yet to write. They must still reach the file,
  // because that save works on its own copy.
  store.clear();
  store.add("2026-01-04", 0, 0, 9, 0);
  // Must come before the wait below: the save cannot run until the blocking job gives up the only
  // thread.
  release = true;
  await(std::move(first));
  pool->waitForDone();
  pool->setMaxThreadCount(threads);
  EXPECT_EQ(d.read(), R"({"2026-01-01":[1,0,0,0],"2026-01-03":[0,7,0,0]})");
  EXPECT_TRUE(store.dirty()) << "what came after the copy is still to be saved";

  await(store.save());
  // Days 1, 2 and 3 were cleared before this save was asked for, so the file is replaced with day
  // 4 alone.
  EXPECT_EQ(d.read(), R"({"2026-01-04":[0,0,9,0]})");
  std::lock_guard lock(writtenLock);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], R"({"2026-01-01":[1,0,0,0],"2026-01-03":[0,7,0,0]})");
}

}  // namespace
