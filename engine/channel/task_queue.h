#pragma once
// A plain FIFO of tasks: the event loop for code and tests that run without Qt.
#include <deque>
#include <functional>

#include "channel/binary_messenger.h"

namespace vlm {

class TaskQueue {
 public:
  Poster poster() {
    return [this](std::function<void()> task) { tasks_.push_back(std::move(task)); };
  }
  // Runs one turn: the tasks queued before it started. Returns how many ran.
  size_t runOneTurn() {
    size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
    return n;
  }
  void runUntilIdle() {
    while (runOneTurn() > 0) {
    }
  }
  size_t pending() const { return tasks_.size(); }

 private:
  std::deque<std::function<void()>> tasks_;
};

}  // namespace vlm
