/*
 * Checks the application log: stamped lines held in memory, mirrored to a text file and fed by Qt
 * messages and uncaught errors. AppLogTest gives each test its own log with a frozen clock and a
 * temporary folder; a test that needs the file awaits init first, then logs, then awaits flush
 * before it reads the file back. AppLogHooksTest works on the process-wide instance instead,
 * because message hooks belong to the whole process. The death test ends a child process and reads
 * what it left on disk.
 */
#include "core/app_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QTimer>
#include <QCoroTimer>
#include <thread>
#include <memory>
#include <stdexcept>

#include "core/detached.h"
#include "coro_test.h"
#include "qt_printers.h"
#include "temp_data_dir.h"

namespace vlm::app {
// Builds separate logs beside the process-wide instance and shortens the retry timer, so tests
// neither share lines nor wait for the normal interval.
struct AppLogTestAccess {
  static std::unique_ptr<AppLog> make() { return std::unique_ptr<AppLog>(new AppLog()); }
  static void setRetryInterval(AppLog& log, std::chrono::milliseconds interval) { log.retry_.setInterval(interval); }
};
}  // namespace vlm::app

using namespace vlm::app;
using vlm::testing::run;
using vlm::testing::spinUntil;
using vlm::testing::TempDataDir;

namespace {

Q_LOGGING_CATEGORY(lcTest, "vlm.test")

const QDateTime kNow(QDate(2025, 3, 7), QTime(9, 5, 1, 42));
// This is kNow as the log prints it, 18 characters long. Both must change together, and the length
// test counts on the 18.
const QString kStamp = QStringLiteral("03-07 09:05:01.042");

class AppLogTest : public ::testing::Test {
 protected:
  // With a frozen clock whole lines can be compared, stamp included.
  void SetUp() override {
    log = AppLogTestAccess::make();
    log->setClock([] { return kNow; });
  }
  QString folder() const { return dir.dataDir(); }
  // Each written line must end in a newline. The last one is cut off before splitting, or "a\nb\n"
  // would give a third, empty entry.
  QStringList fileLines() const {
    QString text = QString::fromUtf8(dir.read(AppLog::kFileName));
    EXPECT_TRUE(text.endsWith('\n'));
    text.chop(1);
    return text.split('\n');
  }
  // A count of 0 still creates the file, which is not the same case as having no file at all.
  void writeOldFile(int count, const char* eol = "\n") {
    QByteArray bytes;
    for (int k = 1; k <= count; ++k) bytes += "old line " + QByteArray::number(k) + eol;
    dir.write(AppLog::kFileName, bytes);
  }

  TempDataDir dir;
  std::unique_ptr<AppLog> log;
};

// Of 1000 old lines, 701 to 1000 take indexes 0 to 299 and the marker takes 300. A new line then
// goes to 301 and leaves the marker in place.
TEST_F(AppLogTest, KeepsLast300LinesOfPreviousRunAndAMarker) {
  writeOldFile(1000);
  run(log->init(folder()));
  QStringList lines = log->lines();
  ASSERT_EQ(lines.size(), 301);
  EXPECT_EQ(lines.first(), "old line 701");
  EXPECT_EQ(lines[299], "old line 1000");
  EXPECT_EQ(lines.last(), QString::fromUtf8("─── previous session ends ───"));

  log->i("App start (release)");
  lines = log->lines();
  EXPECT_EQ(lines[300], AppLog::kPreviousSessionMarker);
  EXPECT_EQ(lines[301], kStamp + " I App start (release)");
}

// 300 is the largest count that loses nothing. For 0 the marker stands alone, because an existing
// empty file still counts as a previous run.
TEST_F(AppLogTest, KeepsShortPreviousRunWhole) {
  for (int count : {0, 1, 300}) {
    writeOldFile(count, "\r\n");
    auto fresh = AppLogTestAccess::make();
    run(fresh->init(folder()));
    const QStringList lines = fresh->lines();
    ASSERT_EQ(lines.size(), count + 1) << count;
    if (count) {
      EXPECT_EQ(lines.first(), "old line 1") << "carriage returns belong to the line end";
      EXPECT_EQ(lines[count - 1], "old line " + QString::number(count));
    }
    EXPECT_EQ(lines.last(), AppLog::kPreviousSessionMarker);
  }
}

// Without an old file there is no marker. Reading the log back must not schedule a write either,
// so the file appears only after something is logged.
TEST_F(AppLogTest, NoPreviousFileNoMarkerAndNothingWrittenByInit) {
  run(log->init(folder()));
  EXPECT_TRUE(log->lines().isEmpty());
  EXPECT_TRUE(QFileInfo(folder()).isDir()) << "init creates the data folder";
  EXPECT_FALSE(QFileInfo::exists(dir.file(AppLog::kFileName)));
  EXPECT_FALSE(log->flushScheduled());
  EXPECT_EQ(log->filePath(), dir.file(AppLog::kFileName));
}

// The bytes ff and fe cannot occur in UTF-8, and e2 94 is the start of a three-byte character.
// That makes two damaged lines; the good ones keep their order, and the warning follows the
// marker.
TEST_F(AppLogTest, UndecodableLinesAreSkippedAndTheFileIsStillWritten) {
  // A middle line with a damaged byte, and a rewrite cut off in the middle of a character.
  dir.write(AppLog::kFileName, "fine\n\xff\xfe broken\nalso fine\ncut \xe2\x94");
  run(log->init(folder()));
  ASSERT_EQ(log->filePath(), dir.file(AppLog::kFileName)) << "damage in the old log must not stop logging";
  const QStringList lines = log->lines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.mid(0, 3), QStringList({"fine", "also fine", AppLog::kPreviousSessionMarker}));
  EXPECT_EQ(lines[3], kStamp + " W Log file had 2 damaged line(s): skipped");
  log->e("Something failed", "boom");
  run(log->flush());
  const QByteArray written = dir.read(AppLog::kFileName);
  EXPECT_TRUE(written.startsWith("fine\nalso fine\n")) << written.constData();
  EXPECT_TRUE(written.endsWith(" E Something failed: boom\n")) << written.constData();
}

// The link itself is put aside under a "damaged-" name. Its target keeps its text, and the new log
// is a regular file.
TEST_F(AppLogTest, AnUnusableLogFileIsSetAsideAndANewOneStarted) {
  // A FIFO would block the read for ever; a link would have its target rewritten.
  QDir().mkpath(folder());
  const QString outside = dir.root() + QStringLiteral("/outside.txt");
  QFile o(outside);
  ASSERT_TRUE(o.open(QIODevice::WriteOnly));
  o.write("not the log's\n");
  o.close();
  ASSERT_TRUE(QFile::link(outside, dir.file(AppLog::kFileName)));
  run(log->init(folder()));
  ASSERT_EQ(log->filePath(), dir.file(AppLog::kFileName));
  ASSERT_FALSE(log->lines().isEmpty());
  // The warning is the first line: nothing was read through the link, so neither old lines nor a
  // marker come before it.
  EXPECT_TRUE(log->lines().first().contains("Log file could not be read (a link): kept aside"))
      << log->lines().first().toStdString();
  log->i("next");
  run(log->flush());
  EXPECT_FALSE(QFileInfo(dir.file(AppLog::kFileName)).isSymLink());
  EXPECT_TRUE(dir.read(AppLog::kFileName).endsWith(" I next\n"));
  QFile back(outside);
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_EQ(back.readAll(), QByteArray("not the log's\n")) << "the link's target was written through";
  EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("app_log.txt.damaged-*")}, QDir::System | QDir::Files).size(), 1);
}

TEST_F(AppLogTest, FolderThatCannotBeCreatedLeavesLogInMemory) {
  dir.write("blocker", "a file where the folder should be");
  // A path below a regular file cannot be created as a folder, whatever rights the test runs with.
  const QString badFolder = dir.file("blocker/sub");
  log->i("before init");
  run(log->init(badFolder));
  log->i("after init");
  EXPECT_EQ(log->lines(), QStringList({kStamp + " I before init", kStamp + " I after init"}));
  EXPECT_FALSE(log->flushScheduled());
  // An empty path shows that the log has no file. Lines from before and after init are still kept
  // in memory.
  EXPECT_TRUE(log->filePath().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(badFolder));
}

// Text is split at the newline alone, so a carriage return stays in its line, and each part gets
// its own stamp. Stack lines get four blanks instead of a stamp; blank ones are dropped, and their
// own indent is kept, so two leading blanks become six.
TEST_F(AppLogTest, LineForms) {
  struct Case {
    const char* name;
    std::function<void(AppLog&)> act;
    QStringList expected;
  } cases[] = {
      {"info", [](AppLog& l) { l.i("hello"); }, {kStamp + " I hello"}},
      {"warning", [](AppLog& l) { l.w("careful"); }, {kStamp + " W careful"}},
      {"two lines", [](AppLog& l) { l.i("one\ntwo"); }, {kStamp + " I one", kStamp + " I two"}},
      {"empty", [](AppLog& l) { l.i(""); }, {kStamp + " I "}},
      {"carriage return stays", [](AppLog& l) { l.w("a\r\nb"); }, {kStamp + " W a\r", kStamp + " W b"}},
      {"error", [](AppLog& l) { l.e("Speed test failed", "timeout"); }, {kStamp + " E Speed test failed: timeout"}},
      {"error with stack",
       [](AppLog& l) { l.e("Load failed", "bad", "#0 main\n\n  #1 run  \n"); },
       {kStamp + " E Load failed: bad", "    #0 main", "      #1 run  "}},
  };
  for (const auto& c : cases) {
    // Each case needs an empty log, since the whole list of lines is compared.
    auto fresh = AppLogTestAccess::make();
    fresh->setClock([] { return kNow; });
    c.act(*fresh);
    EXPECT_EQ(fresh->lines(), c.expected) << c.name;
  }
}

TEST_F(AppLogTest, LongLineIsCutAfter500Characters) {
  // The limit covers the stamp and level too: 21 + 700 = 721 characters are cut to 500, so 479 of
  // the x's remain, and the ellipsis makes 501.
  log->i(QString(700, 'x'));
  const QStringList lines = log->lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].size(), 501);
  const QString whole = kStamp + " I " + QString(700, 'x');
  EXPECT_EQ(lines[0], whole.left(500) + QChar(0x2026));

  auto exact = AppLogTestAccess::make();
  exact->setClock([] { return kNow; });
  exact->i(QString(500 - 21, 'y'));  // stamp (18) + two blanks + level = 21
  EXPECT_EQ(exact->lines()[0].size(), 500) << "a line of exactly 500 is kept as it is";
  EXPECT_FALSE(exact->lines()[0].endsWith(QChar(0x2026)));
}

// The limit of twelve is applied before blank pieces are dropped. Pieces 0 to 11 are taken, 3 and
// 8 fall out, and ten remain below the error line, 11 lines in all. Dropping blanks first would
// end at #13 instead.
TEST_F(AppLogTest, StackTraceKeepsFirstTwelvePiecesWithoutBlanks) {
  QStringList stack;
  for (int k = 0; k < 20; ++k) stack << ((k == 3 || k == 8) ? QString("   ") : "#" + QString::number(k) + " frame");
  log->e("Crash", "boom", stack.join('\n'));
  const QStringList lines = log->lines();
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[0], kStamp + " E Crash: boom");
  EXPECT_EQ(lines[1], "    #0 frame");
  EXPECT_EQ(lines[10], "    #11 frame");
}

// One line more than the ring holds pushes out exactly the oldest, "1".
TEST_F(AppLogTest, RingKeepsNewest600) {
  for (int k = 1; k <= 601; ++k) log->i(QString::number(k));
  const QStringList lines = log->lines();
  ASSERT_EQ(lines.size(), 600);
  EXPECT_EQ(lines.first(), kStamp + " I 2");
  EXPECT_EQ(lines.last(), kStamp + " I 601");
}

// The year is left out and each field is padded with zeros: 7 ms prints as 007. Two dates show
// that the month comes before the day.
TEST_F(AppLogTest, StampUsesLocalTimeWithMilliseconds) {
  log->setClock([] { return QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 7)); });
  log->i("x");
  EXPECT_EQ(log->lines()[0], "12-31 23:59:59.007 I x");
  log->setClock([] { return QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0, 0)); });
  log->i("y");
  EXPECT_EQ(log->lines()[1], "01-02 00:00:00.000 I y");
}

// The newest line sets the delay: 2000 ms for an ordinary line, 0 for an error, and 2000 again
// when an ordinary line follows in the same turn.
TEST_F(AppLogTest, FlushTiming) {
  run(log->init(folder()));
  log->i("one");
  EXPECT_TRUE(log->flushScheduled());
  EXPECT_EQ(log->scheduledFlushDelayMs(), 2000);

  log->e("bad", "thing");
  EXPECT_EQ(log->scheduledFlushDelayMs(), 0) << "an error line writes on the next turn";
  log->i("later in the same turn");
  EXPECT_EQ(log->scheduledFlushDelayMs(), 2000) << "a later line of the same turn delays again";

  log->e("worse", "thing");
  ASSERT_TRUE(spinUntil([&] { return !log->flushScheduled(); }));
  // The scheduled flag can clear before the file is complete, so a flush is awaited before
  // reading.
  run(log->flush());
  EXPECT_EQ(fileLines(), log->lines());
}

// One turn of the event loop is far shorter than the 2000 ms delay, so the file must still be
// missing. An explicit flush does not wait for the delay.
TEST_F(AppLogTest, BurstIsWrittenOnceAfterTheDelayNotBefore) {
  run(log->init(folder()));
  log->i("a");
  vlm::testing::turnEventLoop();
  EXPECT_TRUE(log->flushScheduled());
  EXPECT_FALSE(QFileInfo::exists(dir.file(AppLog::kFileName))) << "nothing is written before the delay";
  run(log->flush());
  EXPECT_EQ(fileLines(), log->lines());
}

TEST_F(AppLogTest, FileIsRewrittenWholeAsUtf8) {
  writeOldFile(2);
  run(log->init(folder()));
  log->i(QString::fromUtf8("Zürich – ok"));
  run(log->flush());
  const QStringList expected = {"old line 1", "old line 2", AppLog::kPreviousSessionMarker,
                                kStamp + QString::fromUtf8(" I Zürich – ok")};
  EXPECT_EQ(fileLines(), expected);
  // 4 + 700 lines overflow the ring by 104, so the first four and 0 to 99 drop out. The file must
  // shrink with it, which appending would not do.
  for (int k = 0; k < 700; ++k) log->i(QString::number(k));
  run(log->flush());
  EXPECT_EQ(fileLines().size(), 600);
  EXPECT_EQ(fileLines(), log->lines());
}

// The first line stays in memory after its write fails. The second line's rewrite carries the
// whole log, so both reach the file.
TEST_F(AppLogTest, FailedRewriteIsRetriedByTheNextLine) {
  run(log->init(folder()));
  QDir().mkpath(dir.file(AppLog::kFileName));  // a folder in the file's place: writes fail
  log->e("first", "x");
  ASSERT_TRUE(spinUntil([&] { return !log->flushScheduled(); }));
  run(log->flush());  // does not throw
  QDir().rmdir(dir.file(AppLog::kFileName));
  log->e("second", "y");
  ASSERT_TRUE(spinUntil([&] { return !log->flushScheduled(); }));
  run(log->flush());
  EXPECT_EQ(fileLines(), log->lines());
  EXPECT_EQ(fileLines().size(), 2);
}

// Lines logged while the disk is full reach the file once there is room, without waiting for
// a line that may never come.
TEST_F(AppLogTest, AFailedRewriteIsTriedAgainWithoutANewLine) {
  run(log->init(folder()));
  AppLogTestAccess::setRetryInterval(*log, std::chrono::milliseconds(20));
  QDir().mkpath(dir.file(AppLog::kFileName));  // a folder in the file's place: writes fail
  log->e("Speed test done", "x");
  run(log->flush());
  // 100 ms leaves room for several 20 ms retries while the folder is still in the way, so the
  // retry has to go on after more than one failure.
  vlm::testing::settleFor(100);
  ASSERT_TRUE(QDir().rmdir(dir.file(AppLog::kFileName)));
  ASSERT_TRUE(spinUntil([&] { return QFileInfo(dir.file(AppLog::kFileName)).isFile(); }, 10000))
      << "the lines never reached the file";
  EXPECT_EQ(fileLines(), log->lines());
}

// The end of the event loop writes what the file lacks: the last lines' rewrite still
// waiting for its delay, or one that failed.
TEST_F(AppLogTest, TheAppsQuitWritesTheLinesTheFileLacks) {
  // Raises the signal by hand, so the test process keeps running. The direct connection runs the
  // handlers before the call returns, and the file can be read right after it.
  auto quit = [] {
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  };
  run(log->init(folder()));
  log->i("App start (release)");
  run(log->flush());
  log->i("the last line before the quit");
  ASSERT_TRUE(log->flushScheduled());
  quit();
  EXPECT_EQ(fileLines(), log->lines());

  // In the second half no delayed write is pending from a fresh line: the flush has already failed
  // once, and the quit has to make up for it.
  ASSERT_TRUE(QFile::remove(dir.file(AppLog::kFileName)));
  QDir().mkpath(dir.file(AppLog::kFileName));  // a folder in the file's place: writes fail
  log->e("written only at the quit", "x");
  run(log->flush());
  ASSERT_TRUE(QDir().rmdir(dir.file(AppLog::kFileName)));
  quit();
  EXPECT_EQ(fileLines(), log->lines());
}

// At least one signal for each call is required; whether a call with several lines signals once or
// once for each line is left open.
TEST_F(AppLogTest, LinesChangedIsSignalled) {
  int changes = 0;
  QObject::connect(log.get(), &AppLog::linesChanged, [&] { ++changes; });
  log->i("a\nb");
  log->e("c", "d", "s1\ns2");
  EXPECT_GE(changes, 2);
}

// The hooks act on the process-wide instance.
class AppLogHooksTest : public ::testing::Test {
 protected:
  // The hooks are removed after each test so that messages from other tests do not land here.
  // Lines are not cleared in between, so each test searches for a text of its own.
  void SetUp() override { AppLog::instance().installHooks(); }
  void TearDown() override { AppLog::instance().removeHooks(); }
  // Compares just the end of a line, because this fixture sets no clock and the stamp cannot be
  // foretold.
  static bool has(const QString& tail) {
    for (const QString& l : AppLog::instance().lines())
      if (l.endsWith(tail)) return true;
    return false;
  }
};

// Debug prints become information lines. Qt warnings are logged as errors with their category in
// brackets, which is "default" when the call names none.
TEST_F(AppLogHooksTest, DebugPrintsAndQtWarningsReachTheLog) {
  qDebug("debug print %d", 1);
  EXPECT_TRUE(has(" I debug print 1"));
  qWarning("a warning");
  EXPECT_TRUE(has(" E Qt error (default): a warning"));
  qCWarning(lcTest) << "categorised";
  EXPECT_TRUE(has(" E Qt error (vlm.test): categorised"));
}

TEST_F(AppLogHooksTest, QmlWarningsReachTheLog) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  // The script is valid, so the object is still created. Reading the undeclared name fails when
  // the binding runs, and the engine reports that as a warning.
  component.setData("import QtQml\nQtObject { property int x: missingThing.value }", QUrl("qrc:/Probe.qml"));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_TRUE(object);
  bool found = false;
  for (const QString& l : AppLog::instance().lines())
    found = found || (l.contains(" E Qt error (") && l.contains("missingThing"));
  EXPECT_TRUE(found) << AppLog::instance().lines().join('\n').toStdString();
}

TEST_F(AppLogHooksTest, MessagesFromOtherThreadsArriveOnTheLogThread) {
  std::unique_ptr<QThread> worker(QThread::create([] { qDebug("from a worker"); }));
  worker->start();
  worker->wait();
  // The worker has ended, but its line reaches the log through the log thread's event loop, which
  // has to turn first.
  EXPECT_TRUE(spinUntil([] { return has(" I from a worker"); }));
}

// Throws after a suspension, so the error comes up from the event loop when the caller of
// runDetached has long moved on.
QCoro::Task<> failLater() {
  QTimer timer;
  timer.start(1);
  co_await timer;
  throw std::runtime_error("late failure");
}

QCoro::Task<> failAtOnce() {
  throw std::runtime_error("at once");
  // Not reached, but it makes the function a coroutine. Without it the exception would go straight
  // to the caller instead of into the task.
  co_return;
}

// An int has no what() text, so the log has to fall back to "Unknown error".
QCoro::Task<int> failWithNonException() {
  throw 7;
  co_return 1;
}

// Tasks that throw before suspending have failed by the time runDetached returns, so their lines
// are checked at once; the late one has to be waited for.
TEST_F(AppLogHooksTest, DetachedTaskFailuresAreLogged) {
  runDetached(failAtOnce());
  EXPECT_TRUE(has(" E Uncaught error: at once"));
  runDetached(failLater());
  EXPECT_TRUE(spinUntil([] { return has(" E Uncaught error: late failure"); }));
  runDetached(failWithNonException());
  EXPECT_TRUE(has(" E Uncaught error: Unknown error"));
}

TEST(AppLogDeathTest, TerminateWritesTheErrorBeforeTheProcessEnds) {
  // In this style the child starts the test program anew instead of going on from a fork, which
  // matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process runs this test again, so the folder must not be a random one.
  const QString folder = QDir::tempPath() + "/terminate-log";
  EXPECT_DEATH(
      {
        run(AppLog::instance().init(folder));
        AppLog::instance().installHooks();
        std::thread([] {}).join();
        try {
          throw std::logic_error("kaboom");
        } catch (...) {
          // Called inside the catch block, where the exception is still current and a terminate
          // handler can get at its text.
          std::terminate();
        }
      },
      "");
  // The child's memory is gone, so the file is the only witness. The line must have been written
  // before the process ended, without the usual delay.
  QFile file(folder + "/" + AppLog::kFileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(" E Uncaught error: kaboom")) << text.toStdString();
}

}  // namespace
