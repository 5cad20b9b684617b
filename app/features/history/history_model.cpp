/*
 * Serves a list of results as flat rows and turns each replacement into at most one removal and
 * one insertion.
 */
#include "features/history/history_model.h"

#include <algorithm>

namespace vlm::app {

int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  return role == ResultRole ? QVariant::fromValue(rows_[index.row()]) : QVariant();
}

QHash<int, QByteArray> HistoryModel::roleNames() const { return {{ResultRole, "result"}}; }

void HistoryModel::replace(const QList<SpeedTestResult>& next) {
  const qsizetype shorter = std::min(rows_.size(), next.size());
  qsizetype head = 0;
  while (head < shorter && rows_[head] == next[head]) ++head;
  // The bound keeps the tail from overlapping the head. From A, B, C to A, C, head and tail are 1
  // each, so only row 1 is removed; from A, A to A, head is 1 and tail 0.
  qsizetype tail = 0;
  while (tail < shorter - head && rows_[rows_.size() - 1 - tail] == next[next.size() - 1 - tail]) ++tail;
  const qsizetype removed = rows_.size() - head - tail;
  const qsizetype inserted = next.size() - head - tail;
  if (removed > 0) {
    beginRemoveRows({}, int(head), int(head + removed - 1));
    rows_.remove(head, removed);
    endRemoveRows();
  }
  if (inserted > 0) {
    beginInsertRows({}, int(head), int(head + inserted - 1));
    // rows_ holds just the head and tail here, so assigning `next` adds exactly the announced
    // rows.
    rows_ = next;
    endInsertRows();
  } else {
    // Equal values kept from before: the list becomes `next` itself, shared rather than held twice.
    rows_ = next;
  }
}

}  // namespace vlm::app
