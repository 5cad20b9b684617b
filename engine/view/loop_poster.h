#pragma once
// LoopPoster: runs posted tasks on the Qt event loop of the thread that made it, never
// inside post(), in the order they were posted.
//
// Every call between host and app is two such tasks (the message, then its reply), and the
// reply often starts the next call; the meter makes such a chain once a second. Each pass of
// the loop (prepare, poll, dispatch, timer bookkeeping) costs more than the chain's own work,
// so a chain runs to its end within the pass that began it: the queue is drained when the
// loop is about to wait (the dispatcher's aboutToBlock, emitted before each wait by both the
// glib and the Win32 dispatchers, nested loops included), in rounds, each round running the
// tasks queued before it began, until the queue is empty or a bound is reached.
//
// A zero-interval timer stays armed while tasks are queued, so they also run where the loop
// never waits (processEvents() without WaitForMoreEvents, a loop kept busy) and a queue left
// over at the bound makes the next poll return at once. A drain that empties the queue stops
// it before the poll, which then waits for the next real event. Tasks posted from another
// thread travel as queued calls, which wake the loop as they must.
#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>

namespace vlm {

class LoopPoster : public QObject {
 public:
  // Rounds per drain: a few dozen host calls, each a message and its reply. A task that keeps
  // posting more leaves the rest to the next pass, so input and paint events get their turn.
  static constexpr int kRoundsPerDrain = 64;

  LoopPoster() {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
    watchDispatcher();
  }

  void post(std::function<void()> task) {
    if (QThread::currentThread() != thread()) {
      QMetaObject::invokeMethod(
          this, [this, task = std::move(task)]() mutable { post(std::move(task)); }, Qt::QueuedConnection);
      return;
    }
    tasks_.push_back(std::move(task));
    if (!timer_.isActive()) timer_.start();
    if (!dispatcher_) watchDispatcher();
  }

  size_t pending() const { return tasks_.size(); }

 private:
  void watchDispatcher() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher || dispatcher == dispatcher_) return;
    dispatcher_ = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { drain(); });
  }

  // The timer stays armed while a task runs: a nested loop of any kind keeps running the
  // queue, and so does the loop after an exception escapes a task. (Armed afresh when it has
  // just fired: Qt does not fire a timer again inside its own timeout.)
  void drain() {
    if (tasks_.empty()) return;
    if (!timer_.isActive()) timer_.start();
    for (int round = 0; round < kRoundsPerDrain && !tasks_.empty(); ++round) {
      // A nested drain (a task running a loop of its own) may take some of this round's tasks.
      for (size_t n = tasks_.size(); n > 0 && !tasks_.empty(); --n) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
      }
    }
    if (tasks_.empty()) timer_.stop();
  }

  QTimer timer_;
  QPointer<QAbstractEventDispatcher> dispatcher_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace vlm
