/*
 * Turns tasks into messages to a hidden message-only window, so they run on the thread that
 * created the poster. Post queues the task and posts one kRunTask message; each such message makes
 * RunOne take one task from the front, which keeps their order.
 */
#include "task_poster.h"

namespace vlm::win32 {

namespace {
constexpr const wchar_t* kPosterClass = L"VelmoraTaskPoster";
constexpr UINT kRunTask = WM_APP + 0x40;
}  // namespace

TaskPoster::TaskPoster() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kPosterClass;
  RegisterClassW(&wc);  // a second poster finds the class registered already
  window_ = CreateWindowExW(0, kPosterClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

TaskPoster::~TaskPoster() {
  if (window_) {
    // Cleared first, so messages sent during the destruction no longer find the object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void TaskPoster::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(window_, kRunTask, 0, 0);
}

void TaskPoster::RunOne() {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Runs without the lock, so a task may itself call Post without a deadlock.
  task();
}

LRESULT CALLBACK TaskPoster::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kRunTask) {
    if (auto* self = reinterpret_cast<TaskPoster*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->RunOne();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vlm::win32
