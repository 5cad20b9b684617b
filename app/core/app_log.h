#pragma once
// AppLog: the app's own log. One instance per process keeps the last 600 lines in memory and
// mirrors them into "app_log.txt" in the data folder: rewritten whole (a temporary file renamed
// over it) 2 s after the last change, or on the next turn of the event loop after an error. The tail of the previous
// run's file is kept, followed by a marker line. installHooks routes Qt's messages, uncaught
// exceptions of detached tasks and std::terminate into the log.
//
// Line forms: "MM-dd HH:mm:ss.zzz L text" (L = I, W or E), "    <stack line>", kept lines of
// the previous run, and the marker. No line is longer than 501 UTF-16 units.
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "core/write_retry.h"

namespace vlm::app {

class CoalescingWriter;

class AppLog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

 public:
  static constexpr int kMaxLines = 600;
  static constexpr int kKeptPreviousLines = 300;
  static constexpr int kMaxLineLength = 500;
  static constexpr int kStackLines = 12;
  static constexpr std::chrono::milliseconds kFlushDelay{2000};
  static constexpr char kFileName[] = "app_log.txt";
  static const QString kPreviousSessionMarker;  // "─── previous session ends ───"
  static constexpr char kToolkitTag[] = "Qt";

  // The app's log. Process-wide because Qt's message handler and the terminate hook are plain
  // functions that must reach it from any thread.
  static AppLog& instance();
  ~AppLog() override;

  // Opens the file in the data folder and takes over the previous run's tail. Never fails:
  // on any problem the log stays in memory only for this run.
  QCoro::Task<> init();
  QCoro::Task<> init(QString folder);

  // Debug prints and Qt warnings (QML ones included) through Qt's message handler, exceptions
  // that escape detached tasks, and std::terminate. Calling it again does nothing.
  void installHooks();
  // Puts back what installHooks replaced.
  void removeHooks();

  Q_INVOKABLE void i(const QString& text);
  Q_INVOKABLE void w(const QString& text);
  // An error line "message: error", then up to 12 non-blank lines of the stack trace.
  Q_INVOKABLE void e(const QString& message, const QString& error = {}, const QString& stack = {});

  QStringList lines() const;
  // The log file, or empty while the log works in memory only.
  QString filePath() const { return filePath_; }

  // Writes any scheduled rewrite now and resolves once the file holds the ring.
  QCoro::Task<> flush();
  // The same without the event loop, for a process that is about to end (fatal errors).
  void flushBlocking();

  // For tests: the clock that stamps lines, and the pending rewrite.
  void setClock(std::function<QDateTime()> now);
  bool flushScheduled() const { return flushTimer_.isActive(); }
  int scheduledFlushDelayMs() const { return flushTimer_.interval(); }

 Q_SIGNALS:
  void linesChanged();

 private:
  friend struct AppLogTestAccess;
  AppLog();

  void add(QChar level, const QString& text);
  void push(QString line);
  void scheduleFlush(bool immediate);
  void writeRingNow();
  void openFile(const QString& path);
  QByteArray ringBytes() const;
  // The file lacks lines that memory holds: a rewrite is scheduled, or the last one failed.
  bool fileBehind() const;
  void writeAtQuit();

  std::deque<QString> ring_;
  QString filePath_;
  QTimer flushTimer_;
  std::unique_ptr<CoalescingWriter> writer_;
  std::function<QDateTime()> now_;
  WriteRetry retry_;
  bool hooksInstalled_ = false;
};

}  // namespace vlm::app
