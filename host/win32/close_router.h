#pragma once
// The main window's close goes to the app first: its exit-request hook saves what it must and
// then answers. Until it answers, further close requests wait for that answer; a "yes" lets the
// next WM_CLOSE through to the host's own rule (hide to the tray, or destroy). Qt-free, so the
// Windows tests drive the same routing that the Qt build uses. UI thread only.
#include <windows.h>

#include <memory>
#include <optional>

#include "view/view_controller.h"

namespace vlm::win32 {

class CloseRouter {
 public:
  CloseRouter() = default;
  ~CloseRouter() { *alive_ = false; }
  CloseRouter(const CloseRouter&) = delete;
  CloseRouter& operator=(const CloseRouter&) = delete;

  // For WM_CLOSE: the result when the close was held for the app, nullopt to let it go on.
  std::optional<LRESULT> OnClose(ViewController& view, HWND window);
  bool Asking() const { return asking_; }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool asking_ = false;
  bool approved_ = false;
};

}  // namespace vlm::win32
