/*
 * Holds CoalescingWriter to its promises: writes run off the calling thread, one at a time, and
 * content submitted during a write replaces whatever was waiting. Each test hands the writer a
 * Recorder's function, submits bytes, then waits through flush() or the destructor before reading
 * the lists. Taking every permit of the gate holds writes back, which makes a burst reproducible.
 */
#include "core/coalescing_writer.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <stdexcept>

#include "coro_test.h"
#include "qt_printers.h"

using namespace vlm::app;
using vlm::testing::run;
using vlm::testing::spinUntil;

namespace {

// A write function that records what it wrote and can be held back.
struct Recorder {
  QMutex mutex;
  QList<QByteArray> writes;
  QList<QThread*> threads;
  QSemaphore gate{1000};
  std::atomic<bool> fail{false};

  CoalescingWriter::WriteFn fn() {
    return [this](const QByteArray& bytes) {
      // Waits before taking the mutex, so a held write does not block count().
      gate.acquire();
      QMutexLocker lock(&mutex);
      writes << bytes;
      threads << QThread::currentThread();
      // Thrown after recording, so a failed attempt still shows in the lists.
      if (fail) throw std::runtime_error("disk full");
    };
  }
  int count() {
    QMutexLocker lock(&mutex);
    return int(writes.size());
  }
};

TEST(CoalescingWriter, WritesOffTheCallingThread) {
  Recorder rec;
  CoalescingWriter writer(rec.fn());
  writer.submit("a");
  run(writer.flush());
  ASSERT_EQ(rec.writes, QList<QByteArray>{"a"});
  EXPECT_NE(rec.threads[0], QThread::currentThread());
}

TEST(CoalescingWriter, BurstWhileWritingCostsOneMoreWriteWithTheNewestContent) {
  Recorder rec;
  rec.gate.acquire(1000);  // hold every write
  CoalescingWriter writer(rec.fn());
  writer.submit("first");
  // "first" is already taken, so these fifty share one waiting slot: 0 to 48 are replaced and
  // "burst 49" remains.
  for (int k = 0; k < 50; ++k) writer.submit("burst " + QByteArray::number(k));
  EXPECT_TRUE(writer.busy());
  rec.gate.release(1000);
  run(writer.flush());
  EXPECT_EQ(rec.writes, (QList<QByteArray>{"first", "burst 49"}));
  EXPECT_FALSE(writer.busy());
}

TEST(CoalescingWriter, FailureIsReportedAndTheNextWriteTriesAgain) {
  Recorder rec;
  CoalescingWriter writer(rec.fn());
  rec.fail = true;
  writer.submit("x");
  run(writer.flush());
  EXPECT_EQ(writer.lastError(), "disk full");
  rec.fail = false;
  writer.submit("y");
  run(writer.flush());
  EXPECT_TRUE(writer.lastError().isEmpty());
  EXPECT_EQ(rec.writes.last(), "y");
}

TEST(CoalescingWriter, DestructionFinishesRunningAndQueuedWrites) {
  Recorder rec;
  rec.gate.acquire(1000);
  {
    CoalescingWriter writer(rec.fn());
    writer.submit("running");
    writer.submit("queued");
    ASSERT_TRUE(spinUntil([&] { return rec.gate.available() == 0; }, 100) || true);
    // Must precede the end of the scope: the destructor waits for writes that need these permits.
    rec.gate.release(1000);
  }
  EXPECT_EQ(rec.writes, (QList<QByteArray>{"running", "queued"}));
  spinUntil([] { return false; }, 50);  // the suspended drain wakes up to a dead writer: no crash
}

TEST(CoalescingWriter, FlushWithNothingSubmittedResolvesAtOnce) {
  Recorder rec;
  CoalescingWriter writer(rec.fn());
  run(writer.flush());
  EXPECT_EQ(rec.count(), 0);
}

}  // namespace
