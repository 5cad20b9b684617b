#pragma once
// The saved speed tests in "speed_tests.json": a compact JSON array of row objects in the
// order they were inserted. Rows stay in memory; every change rewrites the whole file, one
// write at a time, each through a ".tmp" file renamed over the target.
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

#include "core/shutdown.h"
#include "core/deferred.h"
#include "core/write_retry.h"
#include "data/history_file.h"
#include "data/speed_test_result.h"

namespace vlm::app {

class JsonHistoryStore : public std::enable_shared_from_this<JsonHistoryStore> {
 public:
  static constexpr char kFileName[] = "speed_tests.json";

  // Reads the file on a pool thread, row by row into the store. A missing file is an empty
  // history; a damaged one (also unreadable, not a regular file, too large, not UTF-8) is set
  // aside and the history starts empty. When it cannot be set aside, or the app ends during
  // the load (`stopping` says yes, ShutdownFlag), writes fail rather than replace it.
  static QCoro::Task<std::shared_ptr<JsonHistoryStore>> open(QString file, StopCheck stopping = {});

  // Every result, newest first.
  QCoro::Task<QList<SpeedTestResult>> all() const;
  // Stores the result under the next free id and yields it with that id.
  QCoro::Task<SpeedTestResult> insert(SpeedTestResult result);
  // insert's first half: the result joins the rows under the next free id, in memory only,
  // and is yielded with that id; the next write (save) carries it to the file.
  SpeedTestResult keep(SpeedTestResult result);
  // Writes the rows as they are when the write runs, after every write queued before it.
  // A failed write is tried again after a pause (and again, until one works).
  QCoro::Task<void> save();
  // Removes the rows with that id.
  QCoro::Task<void> remove(qint64 id);
  QCoro::Task<void> clear();

  QString file() const { return file_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The file's bytes for the rows as they are now.
  QByteArray encode() const;

  // Memory holds a change that the file lacks: its write failed, or has not ended yet.
  bool unsaved() const { return savedEdits_ != edits_; }
  // The last write failed; the store tries again after each pause until one works.
  bool failing() const { return retry_.failing(); }
  // Counts the streaks of failed writes: a caller tells of each streak once.
  int failureStreaks() const { return retry_.streaks(); }
  void setRetryInterval(std::chrono::milliseconds interval) { retry_.setInterval(interval); }
  // For the end of the process, when the event loop no longer runs (the store calls it itself
  // when the loop quits): waits for a write in flight, then writes the rows on the calling
  // thread when the file lacks a change. Throws the file system's error.
  void saveBlocking();

 private:
  struct InFlight;

  JsonHistoryStore(QString file, std::vector<history::Row> rows);
  QCoro::Task<void> retrySave();
  // Starts writing `bytes` on a pool thread; `carries` is the count of edits they hold.
  static std::shared_ptr<InFlight> startWrite(const QString& path, QByteArray bytes, quint64 carries);
  // Gives each row that has no id the next free one, in file order.
  void identifyRows();
  // One more than the largest id; once that is the largest 64-bit value, the smallest free one.
  qint64 nextId() const;

  QString file_;
  std::vector<history::Row> rows_;
  Deferred<bool> saving_;    // the tail of the chain of writes
  bool keptUnread_ = false;  // a damaged or unloaded file is still there: writes must not replace it
  quint64 edits_ = 0;        // changes made to the rows so far
  quint64 savedEdits_ = 0;   // of those, how many the file holds
  std::shared_ptr<InFlight> inFlight_;
  WriteRetry retry_;
  QObject quitHook_;  // ends the connection to the app's quit with the store
};

}  // namespace vlm::app
