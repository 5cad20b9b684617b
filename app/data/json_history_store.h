#pragma once
// The saved speed tests in "speed_tests.json": a compact JSON array of row objects in the
// order they were inserted. Rows stay in memory; every change rewrites the whole file, one
// write at a time, each through a ".tmp" file renamed over the target.
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

#include "core/deferred.h"
#include "data/history_file.h"
#include "data/speed_test_result.h"

namespace vlm::app {

class JsonHistoryStore : public std::enable_shared_from_this<JsonHistoryStore> {
 public:
  static constexpr char kFileName[] = "speed_tests.json";

  // Reads the file on a pool thread, row by row into the store. A missing file is an empty
  // history; a damaged one (also unreadable, not a regular file, too large, not UTF-8) is set
  // aside and the history starts empty. When it cannot be set aside, or the app ends during
  // the load, writes fail rather than replace it.
  static QCoro::Task<std::shared_ptr<JsonHistoryStore>> open(QString file);

  // Every result, newest first.
  QCoro::Task<QList<SpeedTestResult>> all() const;
  // Stores the result under the next free id and yields it with that id.
  QCoro::Task<SpeedTestResult> insert(SpeedTestResult result);
  // Removes the rows with that id.
  QCoro::Task<void> remove(qint64 id);
  QCoro::Task<void> clear();

  QString file() const { return file_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The file's bytes for the rows as they are now.
  QByteArray encode() const;

 private:
  JsonHistoryStore(QString file, std::vector<history::Row> rows);
  QCoro::Task<void> save();
  // Gives each row that has no id the next free one, in file order.
  void identifyRows();
  // One more than the largest id; once that is the largest 64-bit value, the smallest free one.
  qint64 nextId() const;

  QString file_;
  std::vector<history::Row> rows_;
  Deferred<bool> saving_;    // the tail of the chain of writes
  bool keptUnread_ = false;  // a damaged or unloaded file is still there: writes must not replace it
};

}  // namespace vlm::app
