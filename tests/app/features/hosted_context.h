#pragma once
// The engine's context for a test that runs the whole app (root, shell and every page) in an
// offscreen window, with a scripted host on the other end of the messenger.
#include <QQuickWindow>

#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "app_runtime.h"
#include "coro_test.h"
#include "fake_host.h"
#include "../core/shell_support.h"

namespace vlm::testing {

class HostedContext : public vlm::AppContext {
 public:
  HostedContext() : pair_(qtPoster()), host(pair_.host()) { quickWindow.resize(1120, 760); }
  BinaryMessenger& messenger() override { return pair_.app(); }
  void* window() override { return &quickWindow; }
  const std::vector<std::string>& arguments() const override { return args_; }
  const std::string& dataDirectory() const override { return dir_; }
  void setRootReady() override {}
  void runAfterFirstFrame(std::function<void()>) override {}
  void setExitRequestHandler(ExitRequestHandler) override {}
  void setFontsChangedHandler(std::function<void()>) override {}
  void setShutdownHandler(std::function<void()>) override {}
  SystemSettings systemSettings() const override { return settings; }

  QQuickWindow quickWindow;
  SystemSettings settings;  // what the host read at start

 private:
  MessengerPair pair_;
  std::vector<std::string> args_;
  std::string dir_;

 public:
  FakeHost host;
};

// The app started in the context as the engine starts it, one step after another; the root
// is not shown yet.
inline std::unique_ptr<vlm::app::AppRuntime> startApp(HostedContext& context) {
  auto runtime = std::make_unique<vlm::app::AppRuntime>(&context);
  vlm::app::StartupSteps steps = runtime->steps();
  steps.initUiBinding();
  run(steps.loadPreferences());
  run(steps.openHistory());
  run(steps.initMeter());
  return runtime;
}

}  // namespace vlm::testing
