#include "data/json_history_store.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/app_log.h"
#include "core/background.h"
#include "core/data_file.h"

namespace vlm::app {

JsonHistoryStore::JsonHistoryStore(QString file, std::vector<json::Object> rows)
    : file_(std::move(file)), rows_(std::move(rows)) {
  saving_.resolve(true);
  identifyRows();
}

void JsonHistoryStore::identifyRows() {
  // Pages select, delete and restore a result by its id, so a row read without one (missing
  // or null) gets a free id here. Only memory changes: the file keeps its rows until it is
  // written for another reason, and then it holds the ids given here.
  // The largest id is found once and counted on: a search per row would be quadratic.
  qint64 top = 0;
  for (const json::Object& row : rows_) {
    const json::Value* id = json::find(row, QStringLiteral("id"));
    if (id && id->isInteger()) top = std::max(top, id->integer());
  }
  for (json::Object& row : rows_) {
    const json::Value* id = json::find(row, QStringLiteral("id"));
    if (id && !id->isNull()) continue;
    const json::Value given = json::Value::integer(top < std::numeric_limits<qint64>::max() ? ++top : nextId());
    if (id) {
      for (auto& kv : row) {
        if (kv.first == QLatin1String("id")) kv.second = given;
      }
    } else {
      row.emplace_back(QStringLiteral("id"), given);
    }
  }
}

QCoro::Task<std::shared_ptr<JsonHistoryStore>> JsonHistoryStore::open(QString file) {
  std::vector<json::Object> rows;
  bool keptUnread = false;
  const DataFileRead read = readDataFile(file);
  if (read.state != DataFileRead::State::Missing) {
    try {
      if (read.state == DataFileRead::State::Damaged) throw std::runtime_error(read.problem.toStdString());
      const json::Value doc = json::parse(read.bytes);
      if (!doc.isArray()) throw std::runtime_error("not a JSON array");
      for (const json::Value& v : doc.array()) {
        if (!v.isObject()) throw std::runtime_error("a row is not an object");
        SpeedTestResult::fromRow(v.object());
        rows.push_back(v.object());
      }
    } catch (const std::exception& e) {
      rows.clear();
      keptUnread = !moveAsideDamaged(file);
      AppLog::instance().w(keptUnread ? QStringLiteral("History file could not be read (%1) nor set aside: results are "
                                                       "not saved in this run")
                                            .arg(QString::fromUtf8(e.what()))
                                      : QStringLiteral("History file set aside: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  auto store = std::shared_ptr<JsonHistoryStore>(new JsonHistoryStore(std::move(file), std::move(rows)));
  store->keptUnread_ = keptUnread;
  co_return store;
}

QCoro::Task<QList<SpeedTestResult>> JsonHistoryStore::all() const {
  QList<SpeedTestResult> out;
  out.reserve(static_cast<qsizetype>(rows_.size()));
  for (const json::Object& row : rows_) out.append(SpeedTestResult::fromRow(row));
  std::stable_sort(out.begin(), out.end(),
                   [](const SpeedTestResult& a, const SpeedTestResult& b) { return a.at() > b.at(); });
  co_return out;
}

QByteArray JsonHistoryStore::encode() const {
  json::Array array;
  array.reserve(rows_.size());
  for (const json::Object& row : rows_) array.push_back(json::Value::object(row));
  return json::write(json::Value::array(std::move(array)));
}

qint64 JsonHistoryStore::nextId() const {
  qint64 top = 0;
  std::vector<qint64> used;
  used.reserve(rows_.size());
  for (const json::Object& row : rows_) {
    const json::Value* id = json::find(row, QStringLiteral("id"));
    if (id && id->isInteger()) {
      top = std::max(top, id->integer());
      used.push_back(id->integer());
    }
  }
  if (top < std::numeric_limits<qint64>::max()) return top + 1;
  // The largest id is taken: one more would wrap to a negative id shared by every later
  // result. The smallest free positive id keeps each id unique; there always is one, since
  // the rows are far fewer than the ids.
  std::sort(used.begin(), used.end());
  qint64 candidate = 1;
  for (const qint64 id : used) {
    if (id < candidate) continue;
    if (id > candidate) break;
    ++candidate;
  }
  return candidate;
}

QCoro::Task<SpeedTestResult> JsonHistoryStore::insert(SpeedTestResult result) {
  const qint64 id = nextId();
  json::Object row;
  if (result.id()) {
    // A restored result keeps "id" where it was (first), with the new value.
    row.emplace_back(QStringLiteral("id"), json::Value::integer(id));
    for (auto& kv : result.toRow()) {
      if (kv.first != QLatin1String("id")) row.push_back(std::move(kv));
    }
  } else {
    row = result.toRow();
    row.emplace_back(QStringLiteral("id"), json::Value::integer(id));
  }
  rows_.push_back(std::move(row));
  QCoro::Task<void> saving = save();
  co_await saving;
  co_return result.withId(id);
}

QCoro::Task<void> JsonHistoryStore::remove(qint64 id) {
  std::erase_if(rows_, [id](const json::Object& row) {
    const json::Value* v = json::find(row, QStringLiteral("id"));
    // Compared as integers: as doubles, ids above 2^53 that differ would match.
    return v && v->isInteger() && v->integer() == id;
  });
  QCoro::Task<void> saving = save();
  co_await saving;
}

QCoro::Task<void> JsonHistoryStore::clear() {
  rows_.clear();
  QCoro::Task<void> saving = save();
  co_await saving;
}

QCoro::Task<void> JsonHistoryStore::save() {
  auto self = shared_from_this();  // the chain outlives whoever dropped the store
  Deferred<bool> before = saving_;
  Deferred<bool> mine;
  saving_ = mine;
  co_await before;  // never fails: each link resolves whether its write worked or not
  // The rows as they are when this write runs, so a queued write may carry later changes.
  const QByteArray bytes = encode();
  const QString path = file_;
  if (keptUnread_) {
    if (dataFileEntryExists(path)) {
      mine.resolve(true);
      throw std::runtime_error(
          QStringLiteral("Could not save %1: it could not be read nor set aside, so it is not overwritten")
              .arg(path)
              .toStdString());
    }
    keptUnread_ = false;  // gone since: the path is free again
  }
  // The task is made outside the co_await expression: g++ 12 destroys temporaries captured
  // there twice.
  auto write = [path, bytes] { writeDataFile(path, bytes); };
  QCoro::Task<void> writing = runInBackground(std::move(write));
  try {
    co_await writing;
  } catch (...) {
    mine.resolve(true);
    throw;
  }
  mine.resolve(true);
}

}  // namespace vlm::app
