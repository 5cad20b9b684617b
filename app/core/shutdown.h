#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

// Whether the app is ending. Long loads on pool threads (a large usage or history file) read
// it now and then and give up, so that a termination signal during start-up ends the program
// at once instead of after the load. The runtime owns one, raised when the event loop quits,
// and hands its check to the loads it starts. Raised on the UI thread; read on any thread.
namespace vlm::app {

// The question a long load asks now and then: whether to give up. An empty one never does.
using StopCheck = std::function<bool()>;

class ShutdownFlag {
 public:
  void raise() const { raised_->store(true, std::memory_order_relaxed); }
  // Holds the flag: a load on a pool thread may outlive the flag's owner.
  StopCheck check() const {
    return [raised = raised_] { return raised->load(std::memory_order_relaxed); };
  }

 private:
  std::shared_ptr<std::atomic<bool>> raised_ = std::make_shared<std::atomic<bool>>(false);
};

// The app's last writes (usage, history, the log) listen for QCoreApplication::aboutToQuit,
// which Qt sends when its own event loop ends. A host that runs its own message loop (the
// Windows program) never ends Qt's, so the app's end announces the quit itself: once, and
// only when Qt has not.
class QuitAnnouncer {
 public:
  QuitAnnouncer();
  void announceUnlessHeard();

 private:
  QObject listening_;
  bool heard_ = false;
};

}  // namespace vlm::app
