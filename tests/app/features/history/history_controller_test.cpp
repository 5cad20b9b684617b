// HistoryController: loading, ordering of added and restored results, removal rules, averages.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "data/json_history_store.h"
#include "features/history/history_controller.h"
#include "speedtest_support.h"

using namespace vlm::app;
using vlm::test::run;
using vlm::test::spinUntil;

namespace {

SpeedTestResult at(qint64 ms, double down = 10, double up = 5, double ping = 20) {
  return SpeedTestResult(QDateTime::fromMSecsSinceEpoch(ms), down, up, ping, 1, QStringLiteral("wifi"), std::nullopt,
                         std::nullopt, 1000);
}

QList<qint64> ids(const HistoryController& c) {
  QList<qint64> out;
  for (const auto& r : c.items()) out.append(r.id().value_or(-1));
  return out;
}

class HistoryControllerTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString file() const { return tmp.path() + QStringLiteral("/speed_tests.json"); }
  std::unique_ptr<HistoryController> open() {
    auto c = std::make_unique<HistoryController>(run(JsonHistoryStore::open(file())));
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
  run(c->restore(top));
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 3, 1}));  // by time, not at the top

  // With an add in between, the restored result gets the next free id.
  const SpeedTestResult again = c->items()[1];
  run(c->remove(again));
  run(c->add(at(500)));
  run(c->restore(again));
  EXPECT_EQ(ids(*c), (QList<qint64>{2, 4, 1, 3}));
}

TEST_F(HistoryControllerTest, RemovingAResultWithoutIdChangesNothing) {
  auto c = open();
  run(c->add(at(1000)));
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
  EXPECT_TRUE(run(run(JsonHistoryStore::open(file()))->all()).isEmpty());
}

TEST_F(HistoryControllerTest, AFailedAddLeavesTheListAsItWas) {
  const QString blocker = tmp.path() + QStringLiteral("/blocked");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  HistoryController c(run(JsonHistoryStore::open(blocker + QStringLiteral("/speed_tests.json"))));
  ASSERT_TRUE(spinUntil([&] { return c.loaded(); }));
  EXPECT_THROW(run(c.add(at(1000))), std::exception);
  EXPECT_TRUE(c.items().isEmpty());
}
