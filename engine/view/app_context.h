#pragma once
// What the engine hands the app library at its entry point. Qt-free.
#include <functional>
#include <string>
#include <vector>

#include "channel/binary_messenger.h"
#include "view/system_settings.h"

namespace vlm {

class AppContext {
 public:
  virtual ~AppContext() = default;

  // The app's end of the messenger; the host listens on the other end.
  virtual BinaryMessenger& messenger() = 0;
  // The QQuickWindow the app draws into (as void* to keep this header Qt-free).
  virtual void* window() = 0;
  // The host's own arguments after the program name, passed on unread.
  virtual const std::vector<std::string>& arguments() const = 0;
  // The folder "data" beside the program.
  virtual const std::string& dataDirectory() const = 0;

  // The app's root is in place: nothing is drawn before this.
  virtual void setRootReady() = 0;
  // Runs once after the first frame has been drawn (or would have been, while hidden).
  virtual void runAfterFirstFrame(std::function<void()> callback) = 0;
  // The page now shown is built and in place (at start and after each navigation): the engine
  // traces the first frame that shows it, and the screenshot hook waits for that frame.
  virtual void setPageReady(const std::string& /*name*/) {}

  // Asked when the window is to close. The app answers through `decide`: true lets it close.
  using ExitRequestHandler = std::function<void(std::function<void(bool exit)> decide)>;
  virtual void setExitRequestHandler(ExitRequestHandler handler) = 0;
  // Runs when the host asks the engine to reload the system fonts.
  virtual void setFontsChangedHandler(std::function<void()> handler) = 0;
  // Runs before the engine stops, while the window still exists.
  virtual void setShutdownHandler(std::function<void()> handler) = 0;

  // The latest system settings the host reported (the defaults until it reports any).
  virtual SystemSettings systemSettings() const { return {}; }
  // Runs on every later change the host reports, on the UI thread.
  virtual void setSystemSettingsHandler(std::function<void(const SystemSettings&)>) {}
};

// The app library exports this entry point (extern "C").
using AppEntryPoint = int (*)(AppContext* context);
inline constexpr const char* kAppEntryPointName = "velmoraAppMain";
inline constexpr const char* kAppLibraryName = "app.so";

}  // namespace vlm
