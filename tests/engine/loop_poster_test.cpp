// The messengers' poster: tasks run on the loop, never inside post(), in the order posted,
// those posted by a running task after the ones already queued, and posts from other threads
// on the loop's own thread. A chain of tasks (a call, its reply, what the reply starts) ends
// before the loop waits, a task that keeps posting does not hold the loop, and nested loops
// run the queue.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "view/loop_poster.h"

namespace {

bool spinUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TEST(LoopPoster, RunsOnALaterTurnInOrderAndNestedPostsAfterTheQueuedOnes) {
  vlm::LoopPoster poster;
  std::string order;
  poster.post([&] {
    order += 'a';
    poster.post([&] { order += 'd'; });
    EXPECT_EQ(order.find('d'), std::string::npos) << "a task posted by a task ran inside its post";
  });
  poster.post([&] { order += 'b'; });
  poster.post([&] {
    order += 'c';
    poster.post([&] { order += 'e'; });
  });
  EXPECT_EQ(order, "") << "a task ran inside its post";
  ASSERT_TRUE(spinUntil([&] { return order.size() == 5; })) << order;
  EXPECT_EQ(order, "abcde");
  EXPECT_EQ(poster.pending(), 0u);
}

TEST(LoopPoster, PostsFromAnotherThreadRunOnTheLoopThreadInOrder) {
  vlm::LoopPoster poster;
  std::vector<int> seen;
  std::atomic<bool> offThread{false};
  std::thread other([&] {
    for (int i = 0; i < 100; ++i)
      poster.post([&, i] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
        seen.push_back(i);
      });
  });
  other.join();
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 100; })) << seen.size();
  EXPECT_FALSE(offThread.load());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[size_t(i)], i);
}

// Posts a chain: each link posts the next one, as a host call's reply starts the next call.
void postChain(vlm::LoopPoster& poster, int links, int& done) {
  if (links == 0) return;
  poster.post([&poster, links, &done] {
    ++done;
    postChain(poster, links - 1, done);
  });
}

TEST(LoopPoster, AChainOfPostsEndsBeforeTheLoopFirstWaits) {
  vlm::LoopPoster poster;
  int done = 0;
  postChain(poster, 6, done);
  // Connected after the poster's own hook, so it sees the loop as it goes to wait.
  std::vector<int> doneAtWait;
  QEventLoop loop;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
    doneAtWait.push_back(done);
    loop.quit();
  });
  loop.exec();
  ASSERT_FALSE(doneAtWait.empty());
  EXPECT_EQ(doneAtWait.front(), 6) << "the loop went to wait with part of the chain still queued";
  EXPECT_EQ(poster.pending(), 0u);
}

TEST(LoopPoster, ATaskThatKeepsPostingDoesNotHoldTheLoop) {
  vlm::LoopPoster poster;
  // Far more links than one pass runs: the loop's own events must get a turn in between.
  constexpr int kLinks = 100000;
  int done = 0;
  postChain(poster, kLinks, done);
  int doneWhenQueuedCallRan = -1;
  QMetaObject::invokeMethod(
      &poster, [&] { doneWhenQueuedCallRan = done; }, Qt::QueuedConnection);
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done == kLinks && doneWhenQueuedCallRan >= 0) loop.quit();
  });
  check.start(5);
  loop.exec();
  EXPECT_LT(doneWhenQueuedCallRan, kLinks) << "a queued call waited for the whole chain";
  EXPECT_EQ(poster.pending(), 0u);
}

// A task that runs a loop of its own (a modal dialog, a test's wait) until a later task ran.
TEST(LoopPoster, ANestedLoopRunsWhatItsTaskPosted) {
  struct Case {
    const char* name;
    std::function<void(const std::function<bool()>&)> spin;
  };
  const Case cases[] = {
      {"QEventLoop::exec",
       [](const std::function<bool()>& done) {
         QEventLoop nested;
         QTimer check;
         QObject::connect(&check, &QTimer::timeout, &nested, [&] {
           if (done()) nested.quit();
         });
         check.start(1);
         nested.exec();
       }},
      {"processEvents without waiting", [](const std::function<bool()>& done) { spinUntil(done); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlm::LoopPoster poster;
    std::string order;
    bool outerDone = false;
    poster.post([&] {
      order += 'a';
      poster.post([&] { order += 'c'; });
      c.spin([&] { return order.find('c') != std::string::npos; });
      order += 'b';
      outerDone = true;
    });
    poster.post([&] { order += 'q'; });
    ASSERT_TRUE(spinUntil([&] { return outerDone && poster.pending() == 0; })) << order;
    EXPECT_EQ(order, "aqcb") << "the nested loop runs the queue in the order posted";
  }
}

TEST(LoopPoster, APostFromAnotherThreadWakesAWaitingLoop) {
  vlm::LoopPoster poster;
  std::atomic<bool> waiting{false};
  bool ran = false;
  QEventLoop loop;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                   [&] { waiting = true; });
  // Only a failure ends the loop by time: nothing else would wake it.
  QTimer::singleShot(30000, &loop, [&] { loop.quit(); });
  std::thread other([&] {
    while (!waiting) std::this_thread::yield();
    poster.post([&] {
      ran = true;
      loop.quit();
    });
  });
  loop.exec();
  other.join();
  EXPECT_TRUE(ran) << "the loop slept through a post from another thread";
}

}  // namespace
