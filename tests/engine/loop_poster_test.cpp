// The messengers' poster: tasks run on a later turn of the loop, in the order posted, those
// posted by a running task after the ones already queued, and posts from other threads on
// the loop's own thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <string>
#include <thread>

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

}  // namespace
