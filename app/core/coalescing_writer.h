#pragma once
// CoalescingWriter: writes whole-file contents off the UI thread, one write at a time. While a
// write runs, newer contents replace each other, so a burst of changes costs at most two
// writes and the file always ends up with the last content submitted.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace vlm::app {

class BackgroundCompletion;

class CoalescingWriter : public QObject {
  Q_OBJECT
 public:
  // Runs on a pool thread; throws on failure.
  using WriteFn = std::function<void(const QByteArray&)>;

  explicit CoalescingWriter(WriteFn write, QObject* parent = nullptr);
  // Waits for a running write and performs the queued one before going away, so that a
  // change made just before exit still reaches the disk.
  ~CoalescingWriter() override;

  void submit(QByteArray bytes);
  // Resolves once every content submitted so far has been written (or has failed).
  QCoro::Task<> flush();
  // Writes the newest content on the calling thread, after any running write. For exits
  // that cannot wait for the event loop (fatal errors).
  void flushBlocking();
  // Submits `bytes` and writes them at once on the calling thread, after any running write.
  void writeBlocking(QByteArray bytes);

  bool busy() const { return running_ || pending_.has_value(); }
  // Every content submitted so far has been written, and the last write worked: the file
  // holds the newest content.
  bool upToDate() const { return written_ == submitted_ && !busy(); }
  // The message of the last failed write; empty after a successful one.
  QString lastError() const { return lastError_; }

 Q_SIGNALS:
  void written();

 private:
  QCoro::Task<> drain();
  void wakeFlushWaiters();
  // Kept out of the coroutine body: g++ 12 mishandles lambda temporaries with captures there.
  void startWrite(QByteArray bytes, std::shared_ptr<std::exception_ptr> error,
                  std::shared_ptr<BackgroundCompletion> completion);

  WriteFn write_;
  std::optional<QByteArray> pending_;
  bool running_ = false;
  quint64 submitted_ = 0;
  quint64 done_ = 0;
  quint64 written_ = 0;  // the newest content whose write worked
  std::shared_ptr<BackgroundCompletion> inFlight_;
  std::vector<std::pair<quint64, std::shared_ptr<BackgroundCompletion>>> flushWaiters_;
  QString lastError_;
};

}  // namespace vlm::app
