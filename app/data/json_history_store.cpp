#include "data/json_history_store.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <QCoreApplication>
#include <QThreadPool>

#include "core/app_log.h"
#include "core/background.h"
#include "core/data_file.h"
#include "core/detached.h"
#include "core/error_text.h"

namespace vlm::app {

struct JsonHistoryStore::InFlight {
  BackgroundCompletion done;
  std::exception_ptr error;
  quint64 carries = 0;
};

JsonHistoryStore::JsonHistoryStore(QString file, std::vector<history::Row> rows)
    : file_(std::move(file)),
      rows_(std::move(rows)),
      retry_(QStringLiteral("history"), [this] { runDetached(retrySave()); }) {
  saving_.resolve(true);
  identifyRows();
  // A result kept while the disk was full gets one more try as the app ends.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, &quitHook_, [this] {
      try {
        saveBlocking();
      } catch (const std::exception& e) {
        AppLog::instance().w(QStringLiteral("Saving history failed at exit: ") + QString::fromUtf8(e.what()));
      }
    });
  }
}

void JsonHistoryStore::identifyRows() {
  // Pages select, delete and restore a result by its id, so a row read without one (missing
  // or null) gets a free id here. Only memory changes: the file keeps its rows until it is
  // written for another reason, and then it holds the ids given here.
  // The largest id is found once and counted on: a search per row would be quadratic.
  qint64 top = 0;
  for (const history::Row& row : rows_) {
    if (const auto id = history::rowId(row)) top = std::max<qint64>(top, *id);
  }
  for (history::Row& row : rows_) {
    const auto id = row.find("id");
    if (id != row.end() && !id->is_null()) continue;
    const qint64 given = top < std::numeric_limits<qint64>::max() ? ++top : nextId();
    row["id"] = given;  // in place when the key is there (null), else at the end
  }
}

namespace {

struct Loaded {
  std::vector<history::Row> rows;
  bool keptUnread = false;
  QString warning;  // for the log, written on the UI thread
};

Loaded load(const QString& file, const StopCheck& stopping) {
  Loaded out;
  // The parser checks the UTF-8 of every text itself.
  DataFileRead read = readDataFile(file, false);
  if (read.state == DataFileRead::State::Missing) return out;
  try {
    if (read.state == DataFileRead::State::Damaged) throw std::runtime_error(read.problem.toStdString());
    const QByteArray bytes = std::exchange(read.bytes, {});
    out.rows = history::parse(std::string_view(bytes.constData(), size_t(bytes.size())), stopping);
  } catch (const history::ParseStopped&) {
    // The app is ending: nothing of the file is kept, and it must not be replaced.
    out.rows.clear();
    out.keptUnread = true;
  } catch (const std::exception& e) {
    out.rows.clear();
    out.keptUnread = !moveAsideDamaged(file);
    const QString why = QString::fromUtf8(e.what());
    out.warning =
        out.keptUnread
            ? QStringLiteral("History file could not be read (%1) nor set aside: results are not saved in this run")
                  .arg(why)
            : QStringLiteral("History file set aside: %1").arg(why);
  }
  return out;
}

// Off the UI thread: a large file must not keep the loop (and a termination signal) waiting.
// Not a coroutine: g++ 12 mishandles lambda temporaries with captures in coroutine bodies.
QCoro::Task<Loaded> loadInBackground(const QString& file, StopCheck stopping) {
  return runInBackground([file, stopping = std::move(stopping)] { return load(file, stopping); });
}

}  // namespace

QCoro::Task<std::shared_ptr<JsonHistoryStore>> JsonHistoryStore::open(QString file, StopCheck stopping) {
  QCoro::Task<Loaded> loading = loadInBackground(file, std::move(stopping));
  Loaded loaded = co_await loading;
  if (!loaded.warning.isEmpty()) AppLog::instance().w(loaded.warning);
  auto store = std::shared_ptr<JsonHistoryStore>(new JsonHistoryStore(std::move(file), std::move(loaded.rows)));
  store->keptUnread_ = loaded.keptUnread;
  co_return store;
}

QCoro::Task<QList<SpeedTestResult>> JsonHistoryStore::all() const {
  QList<SpeedTestResult> out;
  out.reserve(static_cast<qsizetype>(rows_.size()));
  for (const history::Row& row : rows_) out.append(SpeedTestResult::fromRow(row));
  std::stable_sort(out.begin(), out.end(),
                   [](const SpeedTestResult& a, const SpeedTestResult& b) { return a.at() > b.at(); });
  co_return out;
}

QByteArray JsonHistoryStore::encode() const { return QByteArray::fromStdString(history::encode(rows_)); }

qint64 JsonHistoryStore::nextId() const {
  qint64 top = 0;
  std::vector<qint64> used;
  used.reserve(rows_.size());
  for (const history::Row& row : rows_) {
    if (const auto id = history::rowId(row)) {
      top = std::max<qint64>(top, *id);
      used.push_back(*id);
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
  const SpeedTestResult kept = keep(std::move(result));
  QCoro::Task<void> saving = save();
  co_await saving;
  co_return kept;
}

SpeedTestResult JsonHistoryStore::keep(SpeedTestResult result) {
  const qint64 id = nextId();
  history::Row row = result.toRow();
  if (result.id()) {
    // A restored result keeps "id" where it was (first), with the new value.
    history::Row first = history::Row::object();
    first["id"] = id;
    for (auto it = row.begin(); it != row.end(); ++it) {
      if (it.key() != "id") first[it.key()] = std::move(it.value());
    }
    row = std::move(first);
  } else {
    row["id"] = id;
  }
  rows_.push_back(std::move(row));
  ++edits_;
  return result.withId(id);
}

QCoro::Task<void> JsonHistoryStore::remove(qint64 id) {
  // Compared as integers: as doubles, ids above 2^53 that differ would match.
  std::erase_if(rows_, [id](const history::Row& row) { return history::rowId(row) == id; });
  ++edits_;
  QCoro::Task<void> saving = save();
  co_await saving;
}

QCoro::Task<void> JsonHistoryStore::clear() {
  rows_.clear();
  ++edits_;
  QCoro::Task<void> saving = save();
  co_await saving;
}

std::shared_ptr<JsonHistoryStore::InFlight> JsonHistoryStore::startWrite(const QString& path, QByteArray bytes,
                                                                         quint64 carries) {
  auto write = std::make_shared<InFlight>();
  write->carries = carries;
  QThreadPool::globalInstance()->start([write, path, bytes = std::move(bytes)] {
    try {
      writeDataFile(path, bytes);
    } catch (...) {
      write->error = std::current_exception();
    }
    write->done.finish();
  });
  return write;
}

QCoro::Task<void> JsonHistoryStore::save() {
  auto self = shared_from_this();  // the chain outlives whoever dropped the store
  Deferred<bool> before = saving_;
  Deferred<bool> mine;
  saving_ = mine;
  co_await before;  // never fails: each link resolves whether its write worked or not
  try {
    refuseToReplaceUnreadFile(file_, keptUnread_);
  } catch (...) {
    mine.resolve(true);
    throw;
  }
  // The rows as they are when this write runs, so a queued write may carry later changes.
  const std::shared_ptr<InFlight> write = startWrite(file_, encode(), edits_);
  inFlight_ = write;
  co_await write->done;
  if (inFlight_ == write) inFlight_.reset();
  if (!write->error) savedEdits_ = std::max(savedEdits_, write->carries);
  retry_.noteResult(write->error ? errorText(write->error) : QString());
  mine.resolve(true);
  if (write->error) std::rethrow_exception(write->error);
}

QCoro::Task<void> JsonHistoryStore::retrySave() {
  auto self = shared_from_this();
  if (!unsaved()) co_return;
  QCoro::Task<void> saving = save();
  try {
    co_await saving;
  } catch (...) {
    // Already in the log (once per streak), and the next try is on its way.
  }
}

void JsonHistoryStore::saveBlocking() {
  // The write in flight tells its own outcome: its coroutine would take it in only on a later
  // turn of the loop.
  quint64 saved = savedEdits_;
  if (const std::shared_ptr<InFlight> write = inFlight_) {
    write->done.wait();
    if (!write->error) saved = std::max(saved, write->carries);
  }
  if (saved == edits_) return;
  refuseToReplaceUnreadFile(file_, keptUnread_);
  const quint64 carries = edits_;
  writeDataFile(file_, encode());
  savedEdits_ = std::max(savedEdits_, carries);
}

}  // namespace vlm::app
