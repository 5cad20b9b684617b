/*
 * Turns a period's buckets into the rows, texts, sums and column widths of the usage table.
 * Buckets, filter, split, hide-empty and sort order are the inputs; changing one of them ends in
 * remake(), which rebuilds the shown rows from the full bucket list within one model reset. Cells,
 * fitting texts and the count then read the shown rows, while the sums read the full list. Column
 * widths stand apart: they follow the card width alone and have their own signal.
 */
#include "features/usage/usage_table_model.h"

#include <algorithm>

#include "core/format.h"
#include "features/usage/usage_query.h"

namespace vlm::app {

// Edges and gaps take 46 off the width first. A card of 456 leaves 410 for 41 parts: date 130,
// each byte column 90, total 100, and sort labels min(130, 100) - 14 = 86. On a card narrower than
// 46 the columns become 0, not negative.
UsageTableColumns UsageTableColumns::across(double cardWidth) {
  const double shared = std::max(0.0, cardWidth - 2 * kEdge - 3 * kGap);
  UsageTableColumns c;
  c.date = kDateParts * shared / kAllParts;
  c.value = kValueParts * shared / kAllParts;
  c.total = kTotalParts * shared / kAllParts;
  c.sortLabel = std::min(c.date, c.total) - kSortArrowRoom;
  return c;
}

bool UsageTableColumns::fitsFourColumns(double tableScale, double platformScale) {
  // Both sides in hundredths: a scale a rounding step under the bound still counts as at it.
  return tableScale * 100 >= kFourColumnMinScale * platformScale * 100;
}

UsageTableModel::UsageTableModel(QObject* parent) : UsageTableModel(&QDateTime::currentDateTime, parent) {}

UsageTableModel::UsageTableModel(Clock now, QObject* parent) : QAbstractListModel(parent), now_(std::move(now)) {
  Q_ASSERT(now_);
}

int UsageTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QHash<int, QByteArray> UsageTableModel::roleNames() const {
  return {{LabelRole, "label"}, {FirstRole, "first"}, {SecondRole, "second"},
          {TotalRole, "total"}, {DayRole, "day"},     {TotalBytesRole, "totalBytes"}};
}

QVariant UsageTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const UsageBucket& b = shown_[index.row()];
  switch (Role(role)) {
    case LabelRole:
      return labelOf(b, now_().date());
    case FirstRole:
      return formatBytes(double(firstOf(b)));
    case SecondRole:
      return formatBytes(double(secondOf(b)));
    case TotalRole:
      return formatBytes(double(b.total(filter_)));
    case DayRole:
      return b.start;
    case TotalBytesRole:
      return double(b.total(filter_));
  }
  return {};
}

// A variant that does not hold buckets yields an empty list, and so an empty table.
void UsageTableModel::setBuckets(const QVariant& buckets) { setBuckets(buckets.value<UsageBuckets>()); }

void UsageTableModel::setBuckets(const UsageBuckets& buckets) {
  buckets_ = buckets;
  remake();
}

void UsageTableModel::setFilter(NetFilter filter) {
  // A number outside the enum's range is pulled to the nearer end.
  filter_ = NetFilter(std::clamp(int(filter), int(NetFilter::All), int(NetFilter::Wifi)));
  remake();
}

void UsageTableModel::setSplit(bool split) {
  split_ = split;
  remake();
}

void UsageTableModel::setHideEmpty(bool on) {
  if (hideEmpty_ == on) return;
  hideEmpty_ = on;
  remake();
}

void UsageTableModel::sort(SortBy column) {
  if (column == sortBy_) {
    descending_ = !descending_;
  } else {
    sortBy_ = column == Total ? Total : Date;
    descending_ = true;
  }
  // Directly connected handlers run here while the rows are still in the old order; contentChanged
  // follows once they are sorted.
  Q_EMIT sortingChanged();
  remake();
}

void UsageTableModel::setCardWidth(double width) {
  if (cardWidth_ == width) return;
  cardWidth_ = width;
  columns_ = UsageTableColumns::across(width);
  Q_EMIT columnsChanged();
}

// Only the All filter with split on compares networks; otherwise the two middle columns are
// received and sent bytes under the filter. Headers, cells and sums share this choice, so they
// must switch together.
qint64 UsageTableModel::firstOf(const UsageBucket& b) const {
  return splitColumns() ? b.total(NetFilter::Mobile) : b.received(filter_);
}

qint64 UsageTableModel::secondOf(const UsageBucket& b) const {
  return splitColumns() ? b.total(NetFilter::Wifi) : b.sent(filter_);
}

void UsageTableModel::remake() {
  beginResetModel();
  shown_.clear();
  shown_.reserve(buckets_.size());
  // Emptiness is judged under the filter: a day with only Wi-Fi traffic disappears when the filter
  // is Mobile.
  for (const UsageBucket& b : buckets_)
    if (!hideEmpty_ || b.total(filter_) != 0) shown_.push_back(b);
  // Stable: equal totals keep date order, oldest first, before any reversal.
  std::stable_sort(shown_.begin(), shown_.end(), [this](const UsageBucket& a, const UsageBucket& b) {
    if (sortBy_ == Total) return a.total(filter_) < b.total(filter_);
    return a.start < b.start;
  });
  // Reversing also flips ties. Totals 5, 9, 5 on 1, 2 and 3 March sort to days 1, 3, 2 and end as
  // 2, 3, 1, so equal totals show the newest first.
  if (descending_) std::reverse(shown_.begin(), shown_.end());
  endResetModel();
  Q_EMIT contentChanged();
}

QString UsageTableModel::dayLabel(QDate day, QDate today) {
  if (day == today) return QStringLiteral("Today");
  if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
  return englishDate(day, QStringLiteral("ddd d MMM"));
}

QString UsageTableModel::labelOf(const UsageBucket& b, QDate today) const {
  return b.monthly ? englishDate(b.start, QStringLiteral("MMM yyyy")) : dayLabel(b.start, today);
}

QStringList UsageTableModel::valueTexts() const {
  QStringList out;
  for (const UsageBucket& b : shown_) {
    out << formatBytes(double(firstOf(b))) << formatBytes(double(secondOf(b))) << formatBytes(double(b.total(filter_)));
  }
  out << firstSum() << secondSum() << totalSum();
  return out;
}

QStringList UsageTableModel::labelTexts() const {
  // Read once, so that all labels of one pass agree on today even across midnight.
  const QDate today = now_().date();
  QStringList out;
  for (const UsageBucket& b : shown_) out << labelOf(b, today);
  out << QStringLiteral("Total");
  return out;
}

QString UsageTableModel::count(int n, const QString& unit) {
  return QString::number(n) + QLatin1Char(' ') + unit + (n == 1 ? QString() : QStringLiteral("s"));
}

// Counts the shown rows but takes the unit from the full list, so a year with every month hidden
// still reads "0 months".
QString UsageTableModel::countText() const {
  return count(int(shown_.size()), monthly() ? QStringLiteral("month") : QStringLiteral("day"));
}

QString UsageTableModel::firstHeader() const {
  return splitColumns() ? QStringLiteral("Mobile") : QStringLiteral("Down");
}

QString UsageTableModel::secondHeader() const {
  return splitColumns() ? QStringLiteral("Wi\u2011Fi & Ethernet") : QStringLiteral("Up");
}

QString UsageTableModel::firstSum() const {
  double s = 0;
  for (const UsageBucket& b : buckets_) s += double(firstOf(b));
  return formatBytes(s);
}

QString UsageTableModel::secondSum() const {
  double s = 0;
  for (const UsageBucket& b : buckets_) s += double(secondOf(b));
  return formatBytes(s);
}

QString UsageTableModel::totalSum() const {
  double s = 0;
  for (const UsageBucket& b : buckets_) s += double(b.total(filter_));
  return formatBytes(s);
}

}  // namespace vlm::app
