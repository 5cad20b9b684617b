#include "modal_loop.h"

#include <utility>
#include <vector>

namespace vlm::win32 {

namespace {

struct Loops {
  std::vector<std::function<void()>> cancels;  // innermost last
  HWND closeWhenDone = nullptr;
  HWND closeNow = nullptr;
};

Loops& ThreadLoops() {
  thread_local Loops loops;
  return loops;
}

// A timer fires only once no posted message is waiting, so the answers that the code below the
// loop posts as it returns (a "pickSavePath" reply) reach the app before the window goes.
void CALLBACK CloseAfterPostedWork(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND window = std::exchange(ThreadLoops().closeNow, nullptr);
  if (window && IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace

ModalLoop::ModalLoop(std::function<void()> cancel) { ThreadLoops().cancels.push_back(std::move(cancel)); }

ModalLoop::~ModalLoop() {
  Loops& loops = ThreadLoops();
  loops.cancels.pop_back();
  if (loops.cancels.empty() && loops.closeWhenDone) {
    loops.closeNow = std::exchange(loops.closeWhenDone, nullptr);
    if (!SetTimer(nullptr, 0, 0, CloseAfterPostedWork)) CloseAfterPostedWork(nullptr, 0, 0, 0);
  }
}

bool ModalLoop::Active() { return !ThreadLoops().cancels.empty(); }

void ModalLoop::DeferClose(HWND window) {
  Loops& loops = ThreadLoops();
  if (loops.cancels.empty()) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return;
  }
  loops.closeWhenDone = window;
  // A copy: ending a loop may run code that opens or closes another.
  const std::vector<std::function<void()>> cancels = loops.cancels;
  for (auto it = cancels.rbegin(); it != cancels.rend(); ++it)
    if (*it) (*it)();
}

}  // namespace vlm::win32
