#pragma once
// The view controller of the build without Qt for Windows: an empty child window and an
// in-process messenger whose app end tests (or a stand-in app) talk to.
#include <windows.h>

#include <functional>
#include <memory>

#include "channel/binary_messenger.h"
#include "task_poster.h"
#include "view/view_controller.h"

namespace vlm::win32 {

class TestViewController : public ViewController {
 public:
  explicit TestViewController(const ViewOptions& options);
  ~TestViewController() override;

  BinaryMessenger& messenger() override { return pair_->host(); }
  void runAfterFirstFrame(std::function<void()> callback) override;
  void setCloseHandler(std::function<bool()> handler) override { closeHandler_ = std::move(handler); }
  void setClosedHandler(std::function<void()> handler) override { closedHandler_ = std::move(handler); }
  void reloadSystemFonts() override { ++fontReloads_; }
  void updateSystemSettings(const SystemSettings& settings) override {
    systemSettings_ = settings;
    ++settingsUpdates_;
  }
  void forceRedraw() override { ++redraws_; }
  void* nativeWindow() override { return child_; }
  bool requestExit(std::function<void(bool exit)> decide) override;

  // Plays the app's exit-request hook; none by default (the host then decides at once).
  using ExitRequestHandler = std::function<void(std::function<void(bool exit)> decide)>;
  void setExitRequestHandler(ExitRequestHandler handler) { exitHandler_ = std::move(handler); }

  // The app's end of the messenger.
  BinaryMessenger& appMessenger() { return pair_->app(); }
  const ViewOptions& options() const { return options_; }
  int fontReloads() const { return fontReloads_; }
  int redraws() const { return redraws_; }
  const SystemSettings& systemSettings() const { return systemSettings_; }
  int settingsUpdates() const { return settingsUpdates_; }
  bool valid() const { return child_ != nullptr; }

  // The controller made last in this process, or null once it is gone.
  static TestViewController* Current();

 private:
  ViewOptions options_;
  TaskPoster poster_;
  std::unique_ptr<MessengerPair> pair_;
  HWND child_ = nullptr;
  std::function<bool()> closeHandler_;
  std::function<void()> closedHandler_;
  ExitRequestHandler exitHandler_;
  int fontReloads_ = 0;
  int redraws_ = 0;
  SystemSettings systemSettings_;
  int settingsUpdates_ = 0;
};

}  // namespace vlm::win32
