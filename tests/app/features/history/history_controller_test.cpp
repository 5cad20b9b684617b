// HistoryController: loading, ordering of added and restored results, removal rules, averages,
// and the results model views read.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "data/json_history_store.h"
#include "features/history/history_controller.h"
#include "widgets/toast.h"
#include "speedtest_support.h"

using namespace vlm::app;
using vlm::test::run;
using vlm::test::spinUntil;

namespace {

// Runs the history controller on a real JSON file in a temporary folder and follows its list
// through adding, removing, restoring and clearing. Results are made with a chosen time, while the
// id comes from storing them, so a list of ids is enough to check order. Two orders are in play: a
// fresh load and a restore sort by time, newest first, but a new result goes to the top whatever
// its time. Later tests block the file to see that changes still stand, and watch the model's row
// signals.
SpeedTestResult at(qint64 ms, double down = 10, double up = 5, double ping = 20) {
  return SpeedTestResult(QDateTime::fromMSecsSinceEpoch(ms), down, up, ping, 1, QStringLiteral("wifi"), std::nullopt,
                         std::nullopt, 1000);
}

QList<qint64> ids(const HistoryController& c) {
  QList<qint64> out;
  // A result without an id shows as -1, a value that no stored result in these tests has.
  for (const auto& r : c.items()) out.append(r.id().value_or(-1));
  return out;
}

class HistoryControllerTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString file() const { return tmp.path() + QStringLiteral("/speed_tests.json"); }
  std::unique_ptr<HistoryController> open() {
    auto c = std::make_unique<HistoryController>(run(JsonHistoryStore::open(file())));
    // The controller loads after it is built, so a test that went on at once could see an empty
    // list.
    EXPECT_TRUE(spinUntil([&] { return c->loaded(); }));
    return c;
  }
};

}  // namespace

TEST_F(HistoryControllerTest, LoadsNewestFirstAndAveragesAreZeroWhenEmpty) {
  auto empty = open();
  EXPECT_TRUE(empty->items().isEmpty());
  EXPECT_EQ(empty->avgDownload(), 0);
  EXPECT_EQ(empty->avgUpload(), 0);
  EXPECT_EQ(empty->avgPing(), 0);

  run(empty->add(at(1000, 10, 2, 30)));
  run(empty->add(at(3000, 20, 4, 10)));
  run(empty->add(at(2000, 30, 6, 20)));
  // Opened again to see the order that loading gives. Ids follow the order of adding, so times
  // 1000, 3000 and 2000 have ids 1, 2 and 3 and read 2, 3, 1 from newest to oldest. The download
  // average is (10 + 20 + 30) / 3 = 20.
  auto c = open();
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 3, 1}));
  EXPECT_DOUBLE_EQ(c->avgDownload(), 20);
  EXPECT_DOUBLE_EQ(c->avgUpload(), 4);
  EXPECT_DOUBLE_EQ(c->avgPing(), 20);
}

TEST_F(HistoryControllerTest, AddPutsTheNewResultFirstEvenWhenItIsOlder) {
  auto c = open();
  QSignalSpy changed(c.get(), &HistoryController::changed);
  const SpeedTestResult a = run(c->add(at(5000)));
  const SpeedTestResult b = run(c->add(at(1000)));
  EXPECT_EQ(a.id(), 1);
  EXPECT_EQ(b.id(), 2);
  // Id 2 has the earlier time and still stands first, because adding does not sort.
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 1}));
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(HistoryControllerTest, RestoreReusesTheFreedTopIdAndTakesItsPlaceByTime) {
  auto c = open();
  run(c->add(at(1000)));
  run(c->add(at(3000)));
  const SpeedTestResult top = run(c->add(at(2000)));
  run(c->remove(top));
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 1}));
  // With id 3 removed the highest one left is 2, so 3 is free again and the result gets its old id
  // back.
  run(c->restore(top));
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 3, 1}));  // by time, not at the top

  // With an add in between, the restored result gets the next free id.
  const SpeedTestResult again = c->items()[1];
  run(c->remove(again));
  run(c->add(at(500)));
  // The result added at 500 has taken id 3, so the restored one becomes 4. Restoring also puts the
  // whole list in order of time: the new result, first until now, drops to the end.
  run(c->restore(again));
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 4, 1, 3}));
}

TEST_F(HistoryControllerTest, RemovingAResultWithoutIdChangesNothing) {
  auto c = open();
  run(c->add(at(1000)));
  // Created after the first add, so it counts only what the removal announces.
  QSignalSpy changed(c.get(), &HistoryController::changed);
  run(c->remove(at(1000)));  // never stored: no id
  EXPECT_EQ(c->items().size(), 1);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(HistoryControllerTest, ClearEmptiesTheListAndTheFile) {
  auto c = open();
  run(c->add(at(1000)));
  run(c->clear());
  EXPECT_TRUE(c->items().isEmpty());
  // Reads through a new store, so the answer comes from the file and not from the controller's
  // list.
  EXPECT_TRUE(run(run(JsonHistoryStore::open(file()))->all()).isEmpty());
}

// A full disk (here a file where the folder should be) must not lose a result: it stays listed
// with its id, the store writes it once there is room, and the user reads one message per
// streak of failed writes, whatever the change.
TEST_F(HistoryControllerTest, ChangesThatCannotBeWrittenYetStandAndTheUserIsToldOncePerStreak) {
  const QString blocker = tmp.path() + QStringLiteral("/blocked");
  auto block = [&] {
    // Also clears away a real folder left by an earlier successful write, because a file cannot be
    // created under a name that a folder still holds.
    QDir(blocker).removeRecursively();
    QFile f(blocker);
    return f.open(QIODevice::WriteOnly);
  };
  ASSERT_TRUE(block());
  const QString file = blocker + QStringLiteral("/speed_tests.json");
  auto store = run(JsonHistoryStore::open(file));
  // Retries come every 20 ms, so the test need not wait long once the path is free.
  store->setRetryInterval(std::chrono::milliseconds(20));
  HistoryController c(store);
  ASSERT_TRUE(spinUntil([&] { return c.loaded(); }));
  Toasts& toasts = Toasts::instance();
  toasts.hide();
  // The toasts are one shared instance, so messages are counted from here and not from zero.
  const int before = toasts.serial();
  const QString notSaved = QStringLiteral("Couldn\u2019t save the result yet. Velmora will keep trying.");

  const SpeedTestResult first = run(c.add(at(1000)));
  EXPECT_EQ(first.id(), 1);
  EXPECT_EQ(ids(c), QList<qint64>{1});
  EXPECT_EQ(toasts.text(), notSaved);
  EXPECT_EQ(toasts.serial(), before + 1);

  // The same streak: listed, not told again, for each kind of change.
  const SpeedTestResult second = run(c.add(at(2000)));
  EXPECT_EQ(ids(c), (QList<qint64>{2, 1}));
  run(c.remove(second));
  EXPECT_EQ(ids(c), QList<qint64>{1});
  run(c.restore(second));
  EXPECT_EQ(ids(c), (QList<qint64>{2, 1}));
  EXPECT_EQ(toasts.serial(), before + 1);

  // With the blocking file gone the folder can be made, and the next retry writes both kept
  // results without any further change.
  QFile::remove(blocker);
  ASSERT_TRUE(spinUntil([&] { return !store->unsaved(); }, std::chrono::seconds(10)))
      << "the store never wrote the kept results";
  EXPECT_EQ(run(run(JsonHistoryStore::open(file))->all()).size(), 2);

  // A new streak is told again.
  ASSERT_TRUE(block());
  // The successful write ended the first streak, so this failure earns a second message, worded
  // for the whole history.
  run(c.clear());
  EXPECT_TRUE(c.items().isEmpty());
  EXPECT_EQ(toasts.serial(), before + 2);
  EXPECT_EQ(toasts.text(), QStringLiteral("Couldn\u2019t save the history yet. Velmora will keep trying."));
}

TEST_F(HistoryControllerTest, TheResultsModelFollowsEachChangeWithOnlyTheRowsThatChanged) {
  {
    // The first controller lives only in this block, so it is gone before the one under test opens
    // the same file.
    auto seed = open();
    for (qint64 ms : {1000, 2000, 3000}) run(seed->add(at(ms)));
  }
  auto c = open();
  HistoryModel* model = c->results();
  // Checks the model's signals and indexes against Qt's rules during each change below and aborts
  // at the first breach.
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  auto rows = [&] {
    QList<qint64> out;
    for (int i = 0; i < model->rowCount(); ++i) {
      out.append(model->data(model->index(i), HistoryModel::ResultRole).value<SpeedTestResult>().id().value_or(-1));
    }
    return out;
  };
  // The rows the last change announced: {first, last} of the insertions, then of the removals.
  auto announced = [&](QSignalSpy& spy) {
    QList<int> out;
    // The row signals carry the parent, the first row and the last row, so arguments 1 and 2 are
    // the range. Clearing the spy afterwards makes each call report only what happened since the
    // one before.
    for (const auto& args : spy) out << args.at(1).toInt() << args.at(2).toInt();
    spy.clear();
    return out;
  };
  EXPECT_EQ(rows(), ids(*c));
  EXPECT_EQ(model->roleNames().value(HistoryModel::ResultRole), "result");

  const SpeedTestResult middle = c->items()[1];
  run(c->remove(middle));
  EXPECT_EQ(rows(), (QList<qint64>{3, 1}));
  EXPECT_EQ(announced(removed), (QList<int>{1, 1}));
  EXPECT_EQ(announced(inserted), QList<int>{});

  run(c->restore(middle));
  EXPECT_EQ(rows(), ids(*c));
  EXPECT_EQ(announced(inserted), (QList<int>{1, 1})) << "back in its place by time";
  EXPECT_EQ(announced(removed), QList<int>{});

  run(c->add(at(500)));
  EXPECT_EQ(rows(), ids(*c));
  // The oldest time of all, yet inserted at row 0, as the controller puts any added result on top.
  EXPECT_EQ(announced(inserted), (QList<int>{0, 0}));

  run(c->clear());
  EXPECT_EQ(model->rowCount(), 0);
  // The four rows go as one range, 0 to 3, in a single signal.
  EXPECT_EQ(announced(removed), (QList<int>{0, 3}));
  // A reset would make views rebuild everything and lose their place, so no change may use one,
  // not even clearing.
  EXPECT_EQ(reset.count(), 0);
}
