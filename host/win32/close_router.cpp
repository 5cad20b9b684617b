#include "close_router.h"

namespace vlm::win32 {

std::optional<LRESULT> CloseRouter::OnClose(ViewController& view, HWND window) {
  if (approved_) {
    approved_ = false;  // once: a window hidden to the tray asks again next time
    return std::nullopt;
  }
  if (asking_) return 0;
  asking_ = true;
  std::weak_ptr<bool> alive = alive_;
  const bool asked = view.requestExit([this, alive, window](bool exit) {
    const auto still = alive.lock();
    if (!still || !*still) return;
    asking_ = false;
    if (!exit) return;
    approved_ = true;
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  if (!asked) {
    asking_ = false;
    return std::nullopt;
  }
  return 0;
}

}  // namespace vlm::win32
