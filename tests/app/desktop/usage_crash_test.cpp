// A process that saves usage in a loop is killed with SIGKILL at random moments: the file
// always parses and never goes back by more than the one save in flight.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <random>

namespace {

long long lastNumber(const QByteArray& out) {
  long long last = -1;
  for (const QByteArray& line : out.split('\n')) {
    bool ok = false;
    const long long v = line.trimmed().toLongLong(&ok);
    if (ok) last = v;
  }
  return last;
}

TEST(UsageCrash, KilledMidSaveTwoHundredTimes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("usage.json");
  std::mt19937 rng(12345);
  long long fileValue = 0;
  int killedWhileSaving = 0;
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    QProcess child;
    child.start(QStringLiteral(USAGE_CRASH_CHILD), {path});
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray out;
    while (!out.contains('\n')) {
      ASSERT_TRUE(child.waitForReadyRead(5000)) << "the child did not start saving";
      out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.startsWith("start " + QByteArray::number(fileValue))) << out.constData();
    // Every other kill comes only after a save has finished, however slow the child (a loaded
    // machine, the sanitizer build): the kills then always meet finished saves to check.
    if (run % 2 == 1) {
      while (out.count('\n') < 2) {
        ASSERT_TRUE(child.waitForReadyRead(30000)) << "the child finished no save";
        out += child.readAllStandardOutput();
      }
    }
    QThread::usleep(std::uniform_int_distribution<int>(0, 12000)(rng));
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(5000));
    out += child.readAllStandardOutput();
    const long long reported = std::max(lastNumber(out.mid(out.indexOf('\n') + 1)), fileValue);

    QFile f(path);
    if (!f.exists()) {
      EXPECT_EQ(reported, 0) << "a save finished but left no file";
      continue;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError) << "usage.json does not parse after a kill";
    const QJsonArray day = doc.object().value("2026-01-01").toArray();
    ASSERT_EQ(day.size(), 4);
    const long long value = day[0].toInteger();
    EXPECT_EQ(day[1].toInteger(), value);
    EXPECT_GE(value, reported) << "a finished save was lost";
    EXPECT_LE(value, reported + 1) << "more than one save was in flight";
    EXPECT_GE(value, fileValue) << "the file went backwards";
    killedWhileSaving += value == reported + 1;
    fileValue = value;
  }
  // At least the one finished save of each waited-for run survived.
  EXPECT_GE(fileValue, 100) << "finished saves were lost";
  std::printf("final count %lld; %d kills landed after a save's rename but before its report\n", fileValue,
              killedWhileSaving);
}

}  // namespace
