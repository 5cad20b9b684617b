#pragma once
// Whether the app is ending. Long loads on pool threads (a large usage or history file) read
// it now and then and give up, so that a termination signal during start-up ends the program
// at once instead of after the load. Set from the UI thread; read on any thread.
namespace vlm::app {

bool shutdownRequested();
// Called when the event loop quits (QCoreApplication::aboutToQuit); tests call it directly.
void requestShutdown();
// Tests only: the flag back to its state at start.
void resetShutdownForTests();

}  // namespace vlm::app
