#pragma once
// The host's handle on the engine: the window the app draws into, the app library, the
// messenger. Qt-free so that a non-Qt host can include it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/binary_messenger.h"
#include "view/system_settings.h"

namespace vlm {

// The side in pixels of the texture the window packs its small pictures into.
inline constexpr int kTextureAtlasSide = 512;

struct ViewOptions {
  int width = 1120;  // logical pixels
  int height = 760;
  int minWidth = 400;
  int minHeight = 640;
  std::string title = "Velmora";
  std::string dataDirectory;                // holds the app library
  std::vector<std::string> entryArguments;  // passed on to the app
};

class ViewController {
 public:
  // Null when the window or the app library cannot be made; `error` says why.
  static std::unique_ptr<ViewController> create(const ViewOptions& options, std::string* error = nullptr);
  virtual ~ViewController() = default;

  // The host's end of the messenger.
  virtual BinaryMessenger& messenger() = 0;
  // Once, after the first frame with the app's root has been drawn (or, while the window is
  // hidden, once the root is ready).
  virtual void runAfterFirstFrame(std::function<void()> callback) = 0;
  // Called for a close request that the app let through; return true to let the window
  // close, false when the host dealt with it (for example by hiding the window).
  virtual void setCloseHandler(std::function<bool()> handler) = 0;
  // Called once the window has closed for good.
  virtual void setClosedHandler(std::function<void()> handler) = 0;
  virtual void reloadSystemFonts() = 0;
  // The system's brightness, text size and motion setting, at start (before the app shows
  // its root, so that its first frame matches) and on every change.
  virtual void updateSystemSettings(const SystemSettings& settings) = 0;
  virtual void forceRedraw() = 0;
  // The platform window object (QQuickWindow* in the Qt build).
  virtual void* nativeWindow() = 0;
  // For a host whose close request reaches it outside the engine's window (the Windows main
  // window): asks the app's exit-request hook, which answers through `decide` on a later turn.
  // False when the app has no hook; the host then decides at once.
  virtual bool requestExit(std::function<void(bool exit)> decide) {
    (void)decide;
    return false;
  }
};

}  // namespace vlm
