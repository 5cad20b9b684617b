#pragma once
// WriteRetry: what a store does after a failed write of its file. The change stays in memory,
// the failure goes to the app log once per streak (a full disk fails every try), and the write
// is tried again after a pause, and again, until one works: a disk that was full may have room
// again. UI thread only.
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vlm::app {

class WriteRetry {
 public:
  // Long enough that a disk that stays full costs a log-free try twice a minute, as the usage
  // store's periodic save does; short enough that space freed is used within the minute.
  static constexpr std::chrono::milliseconds kInterval{30000};

  // `what` names the file in the log line ("settings"); `retry` starts the next write.
  WriteRetry(QString what, std::function<void()> retry);
  WriteRetry(const WriteRetry&) = delete;
  WriteRetry& operator=(const WriteRetry&) = delete;

  void setInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
  // The outcome of a write: an empty error for one that worked. A failure logs the first of a
  // streak and starts the pause, unless one is already running.
  void noteResult(const QString& error);
  // The last write failed.
  bool failing() const { return failing_; }
  // How many streaks of failures have begun.
  int streaks() const { return streaks_; }

 private:
  QString what_;
  QTimer timer_;
  bool failing_ = false;
  int streaks_ = 0;
};

}  // namespace vlm::app
