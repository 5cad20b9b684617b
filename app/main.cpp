// The app library's entry point: the engine calls it once, on the UI thread, with the
// context it has prepared (messenger, window, arguments). The host's arguments are not read.
#include <QCoreApplication>

#include "app_runtime.h"
#include "core/shutdown.h"
#include "view/app_context.h"

#if defined(_WIN32)
#define VLM_APP_EXPORT extern "C" __declspec(dllexport)
#else
#define VLM_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
vlm::app::AppRuntime* gRuntime = nullptr;
vlm::app::QuitAnnouncer* gQuit = nullptr;
}  // namespace

VLM_APP_EXPORT int velmoraAppMain(vlm::AppContext* context) {
  if (!context || gRuntime) return 1;
  gRuntime = new vlm::app::AppRuntime(context);
  gQuit = new vlm::app::QuitAnnouncer();
  context->setShutdownHandler([] {
    gQuit->announceUnlessHeard();
    delete gRuntime;
    gRuntime = nullptr;
  });
  // Start-up runs on the event loop, step by step; nothing is drawn before the root is in.
  gRuntime->start();
  return 0;
}
