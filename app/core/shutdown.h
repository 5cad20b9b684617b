#pragma once
#include <QObject>

// Whether the app is ending. Long loads on pool threads (a large usage or history file) read
// it now and then and give up, so that a termination signal during start-up ends the program
// at once instead of after the load. Set from the UI thread; read on any thread.
namespace vlm::app {

bool shutdownRequested();
// Called when the event loop quits (QCoreApplication::aboutToQuit); tests call it directly.
void requestShutdown();
// Tests only: the flag back to its state at start.
void resetShutdownForTests();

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
