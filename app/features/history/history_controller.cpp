/*
 * Keeps the list of results in memory in step with a store that writes it to disk. List changes go
 * through setItems, which updates the row model and then signals, and writes go through written(),
 * which turns a failure into false and a toast. Adding and restoring wait for the write before
 * they show the result, while removing and clearing show the change first. The controller may be
 * destroyed during a wait, so coroutines copy the store pointer and check a QPointer before
 * touching members afterwards.
 */
#include "features/history/history_controller.h"

#include <QPointer>

#include <algorithm>

#include "core/detached.h"
#include "widgets/toast.h"

namespace vlm::app {

namespace {
const QString kResultNotSaved = QStringLiteral("Couldn\u2019t save the result yet. Velmora will keep trying.");
const QString kHistoryNotSaved = QStringLiteral("Couldn\u2019t save the history yet. Velmora will keep trying.");
}  // namespace

HistoryController::HistoryController(std::shared_ptr<JsonHistoryStore> store, QObject* parent)
    : QObject(parent), store_(std::move(store)), model_(this) {
  runDetached(load());
}

QCoro::Task<void> HistoryController::load() {
  QPointer<HistoryController> self(this);
  auto store = store_;
  QCoro::Task<QList<SpeedTestResult>> reading = store->all();
  QList<SpeedTestResult> all = co_await reading;
  if (!self) co_return;
  // Set before setItems, whose changed() also announces `loaded`.
  loaded_ = true;
  setItems(std::move(all));
}

QCoro::Task<SpeedTestResult> HistoryController::add(SpeedTestResult result) {
  QPointer<HistoryController> self(this);
  auto store = store_;
  const SpeedTestResult stored = store->keep(std::move(result));
  QCoro::Task<bool> writing = written(store, kResultNotSaved);
  co_await writing;
  // items_ is read only after the wait, so changes made during the write are kept.
  if (self) {
    QList<SpeedTestResult> next;
    next.reserve(items_.size() + 1);
    next.append(stored);
    next.append(items_);
    setItems(std::move(next));
  }
  co_return stored;
}

QCoro::Task<void> HistoryController::remove(SpeedTestResult result) {
  // Without an id there is nothing to match in the list or the store, so the call does nothing.
  if (!result.id()) co_return;
  const qint64 id = *result.id();
  QList<SpeedTestResult> next;
  for (const SpeedTestResult& r : items_) {
    if (r.id() != id) next.append(r);
  }
  // The row goes before the write is tried, and a failed write doesn't bring it back.
  setItems(std::move(next));
  auto store = store_;
  QCoro::Task<void> removing = store->remove(id);
  QCoro::Task<bool> writing = written(std::move(removing), store, kHistoryNotSaved);
  co_await writing;
}

QCoro::Task<void> HistoryController::restore(SpeedTestResult result) {
  QPointer<HistoryController> self(this);
  auto store = store_;
  const SpeedTestResult stored = store->keep(std::move(result));
  QCoro::Task<bool> writing = written(store, kHistoryNotSaved);
  co_await writing;
  if (!self) co_return;
  QList<SpeedTestResult> next = items_;
  next.append(stored);
  // Puts the result back at its place by time: 8:00 restored to 9:00 and 7:00 lands between them.
  // With equal times the restored one comes last, as the sort is stable.
  std::stable_sort(next.begin(), next.end(),
                   [](const SpeedTestResult& a, const SpeedTestResult& b) { return a.at() > b.at(); });
  setItems(std::move(next));
}

QCoro::Task<bool> HistoryController::clear() {
  setItems({});
  auto store = store_;
  QCoro::Task<void> clearing = store->clear();
  QCoro::Task<bool> writing = written(std::move(clearing), store, kHistoryNotSaved);
  co_return co_await writing;
}

QCoro::Task<bool> HistoryController::written(std::shared_ptr<JsonHistoryStore> store, QString notSaved) {
  QCoro::Task<void> saving = store->save();
  QCoro::Task<bool> writing = written(std::move(saving), std::move(store), std::move(notSaved));
  co_return co_await writing;
}

QCoro::Task<bool> HistoryController::written(QCoro::Task<void> saving, std::shared_ptr<JsonHistoryStore> store,
                                             QString notSaved) {
  QPointer<HistoryController> self(this);
  bool failed = false;
  try {
    co_await saving;
  } catch (...) {
    // The store has logged it and keeps trying.
    failed = true;
  }
  if (!failed) co_return true;
  // With toldStreak_ at 0, a failure in streak 1 shows the toast and stores 1. Further failures in
  // streak 1 stay quiet, and streak 2 is told again.
  const int streak = store->failureStreaks();
  if (self && streak != toldStreak_) {
    toldStreak_ = streak;
    Toasts::instance().show(notSaved);
  }
  co_return false;
}

// The list and the model are both new before changed() is emitted, so handlers never see them
// disagree.
void HistoryController::setItems(QList<SpeedTestResult> next) {
  items_ = std::move(next);
  model_.replace(items_);
  Q_EMIT changed();
}

SpeedTestResult HistoryController::resultOrNewest(double id) const {
  if (items_.isEmpty()) return {};
  for (const SpeedTestResult& r : items_) {
    if (r.id() && double(*r.id()) == id) return r;
  }
  return items_.first();
}

template <typename F>
double HistoryController::avg(F field) const {
  // An empty history averages to 0 instead of dividing by zero.
  if (items_.isEmpty()) return 0;
  double sum = 0;
  for (const SpeedTestResult& r : items_) sum += field(r);
  return sum / static_cast<double>(items_.size());
}

double HistoryController::avgDownload() const {
  return avg([](const SpeedTestResult& r) { return r.download(); });
}
double HistoryController::avgUpload() const {
  return avg([](const SpeedTestResult& r) { return r.upload(); });
}
double HistoryController::avgPing() const {
  return avg([](const SpeedTestResult& r) { return r.ping(); });
}

QVariantList HistoryController::itemValues() const {
  QVariantList out;
  out.reserve(items_.size());
  for (const SpeedTestResult& r : items_) out.append(QVariant::fromValue(r));
  return out;
}

}  // namespace vlm::app
