#pragma once
// The saved results as a list model for views: one row per result, newest first. A view makes
// delegates only for the rows it shows and reads a row's result only then, so a long history
// is never copied whole into QML. Changes arrive as row insertions and removals where they are
// one run of rows (a delete, an undo, a new result), so a view keeps the rows it made.
#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include "data/speed_test_result.h"

namespace vlm::app {

class HistoryModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("HistoryModel belongs to the HistoryController")

 public:
  // The row's result as the "result" role.
  enum Role { ResultRole = Qt::UserRole + 1 };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Makes the rows `next`: the rows both lists start and end with stay; the ones between are
  // removed and inserted.
  void replace(const QList<SpeedTestResult>& next);
  const QList<SpeedTestResult>& rows() const { return rows_; }

 private:
  QList<SpeedTestResult> rows_;
};

}  // namespace vlm::app
