#include "features/history/history_controller.h"

#include <QPointer>

#include <algorithm>

#include "core/detached.h"

namespace vlm::app {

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
  loaded_ = true;
  setItems(std::move(all));
}

QCoro::Task<SpeedTestResult> HistoryController::add(SpeedTestResult result) {
  QPointer<HistoryController> self(this);
  auto store = store_;
  QCoro::Task<SpeedTestResult> inserting = store->insert(std::move(result));
  SpeedTestResult stored = co_await inserting;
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
  if (!result.id()) co_return;
  const qint64 id = *result.id();
  QList<SpeedTestResult> next;
  for (const SpeedTestResult& r : items_) {
    if (r.id() != id) next.append(r);
  }
  setItems(std::move(next));
  auto store = store_;
  QCoro::Task<void> removing = store->remove(id);
  co_await removing;
}

QCoro::Task<void> HistoryController::restore(SpeedTestResult result) {
  QPointer<HistoryController> self(this);
  auto store = store_;
  QCoro::Task<SpeedTestResult> inserting = store->insert(std::move(result));
  SpeedTestResult stored = co_await inserting;
  if (!self) co_return;
  QList<SpeedTestResult> next = items_;
  next.append(stored);
  std::stable_sort(next.begin(), next.end(),
                   [](const SpeedTestResult& a, const SpeedTestResult& b) { return a.at() > b.at(); });
  setItems(std::move(next));
}

QCoro::Task<void> HistoryController::clear() {
  setItems({});
  auto store = store_;
  QCoro::Task<void> clearing = store->clear();
  co_await clearing;
}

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
