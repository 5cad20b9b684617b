#pragma once
// The saved speed test results, newest first, for every page that shows them. The only user
// of the history store. `items` is replaced, never changed in place; `results` holds the same
// list as a model for views, which follows each change row by row.
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>

#include "data/json_history_store.h"
#include "data/speed_test_result.h"
#include "features/history/history_model.h"

namespace vlm::app {

class HistoryController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("HistoryController is created by the app")
  Q_PROPERTY(QVariantList items READ itemValues NOTIFY changed)
  Q_PROPERTY(vlm::app::HistoryModel* results READ results CONSTANT)
  // The number of items, without making the list of values that `items` makes on every read.
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(double avgDownload READ avgDownload NOTIFY changed)
  Q_PROPERTY(double avgUpload READ avgUpload NOTIFY changed)
  Q_PROPERTY(double avgPing READ avgPing NOTIFY changed)

 public:
  // Starts loading at once without waiting for it.
  explicit HistoryController(std::shared_ptr<JsonHistoryStore> store, QObject* parent = nullptr);

  QCoro::Task<void> load();
  // Each change stands once the store has tried to write it: a write that fails (a full disk)
  // keeps the change in the store, which writes it as soon as it can, or at the latest as the
  // app ends. The user is told once per streak of failures.
  QCoro::Task<SpeedTestResult> add(SpeedTestResult result);
  QCoro::Task<void> remove(SpeedTestResult result);
  QCoro::Task<void> restore(SpeedTestResult result);
  // Yields whether the file holds the change.
  QCoro::Task<bool> clear();

  QList<SpeedTestResult> items() const { return items_; }
  HistoryModel* results() { return &model_; }
  // The result whose id is `id`, else the newest (QML asks with -1 when none is chosen); an
  // empty result when there are none. Ids are exact in a QML number up to 2^53.
  Q_INVOKABLE vlm::app::SpeedTestResult resultOrNewest(double id) const;
  int count() const { return int(items_.size()); }
  bool loaded() const { return loaded_; }
  double avgDownload() const;
  double avgUpload() const;
  double avgPing() const;

 Q_SIGNALS:
  void changed();

 private:
  // Waits for the store's write of a change it already holds. A write that fails leaves the
  // change in the store, which tries again until one works, so the change stands; the user
  // reads `notSaved` once per streak of failures.
  // Yields whether the write worked.
  QCoro::Task<bool> written(std::shared_ptr<JsonHistoryStore> store, QString notSaved);
  QCoro::Task<bool> written(QCoro::Task<void> saving, std::shared_ptr<JsonHistoryStore> store, QString notSaved);
  QVariantList itemValues() const;
  template <typename F>
  double avg(F field) const;
  void setItems(QList<SpeedTestResult> next);

  std::shared_ptr<JsonHistoryStore> store_;
  QList<SpeedTestResult> items_;
  HistoryModel model_;
  bool loaded_ = false;
  int toldStreak_ = 0;  // the store's streak of failed writes the user was last told of
};

}  // namespace vlm::app
