#pragma once
// LoopPoster: runs the messengers' tasks on a later turn of the Qt event loop of the thread
// that made it, in the order they were posted.
//
// Every call between host and app is two such tasks (the message, then its reply), and the
// meter makes a few each second. A posted event wakes the loop through its wake-up file
// descriptor each time (a write, then a read after the poll); a zero-interval timer makes
// the loop's next poll return at once and costs no call of its own. So tasks posted from the
// loop's own thread wait for one such timer, shared by all that are queued; tasks posted from
// another thread still travel as queued calls, which wake the loop as they must.
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>

namespace vlm {

class LoopPoster : public QObject {
 public:
  LoopPoster() {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
  }

  void post(std::function<void()> task) {
    if (QThread::currentThread() != thread()) {
      QMetaObject::invokeMethod(
          this, [this, task = std::move(task)]() mutable { post(std::move(task)); }, Qt::QueuedConnection);
      return;
    }
    tasks_.push_back(std::move(task));
    if (!timer_.isActive()) timer_.start();
  }

  size_t pending() const { return tasks_.size(); }

 private:
  // One turn runs the tasks queued before it began; those they post wait for the next.
  void drain() {
    struct Rearm {
      LoopPoster* self;
      ~Rearm() {
        if (!self->tasks_.empty() && !self->timer_.isActive()) self->timer_.start();
      }
    } rearm{this};
    for (size_t n = tasks_.size(); n > 0 && !tasks_.empty(); --n) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
  }

  QTimer timer_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace vlm
