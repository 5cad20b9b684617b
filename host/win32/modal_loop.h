#pragma once
// Menus and dialogs run a message loop of their own, and the window procedure runs inside it.
// A close that arrives there ("quit" from the app, a second copy, the tray) would destroy the
// main window's objects while the code that opened the loop is still on the stack below it, so
// the close waits until the outermost loop has returned. The open loops are asked to end first,
// so the user is not left waiting on a menu or a dialog of a program that is quitting.
// UI thread only.
#include <windows.h>

#include <functional>

namespace vlm::win32 {

class ModalLoop {
 public:
  // `cancel` ends this loop early (EndMenu, IFileDialog::Close); may be empty.
  explicit ModalLoop(std::function<void()> cancel = {});
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // True while any loop is open on this thread.
  static bool Active();
  // Asks every open loop to end and posts WM_CLOSE to `window` once the outermost one returned.
  static void DeferClose(HWND window);
};

}  // namespace vlm::win32
