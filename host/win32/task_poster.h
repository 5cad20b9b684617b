#pragma once
// Runs tasks on a later turn of the thread's Win32 message loop (the messenger's poster).
// Tasks survive modal loops (menus, dialogs), which keep dispatching window messages.
#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "channel/binary_messenger.h"

namespace vlm::win32 {

class TaskPoster {
 public:
  TaskPoster();
  ~TaskPoster();
  TaskPoster(const TaskPoster&) = delete;
  TaskPoster& operator=(const TaskPoster&) = delete;

  void Post(std::function<void()> task);
  Poster poster() {
    return [this](std::function<void()> task) { Post(std::move(task)); };
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunOne();

  HWND window_ = nullptr;
  std::mutex lock_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace vlm::win32
