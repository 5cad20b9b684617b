#include "features/usage/usage_table_model.h"

#include <algorithm>

#include "core/format.h"
#include "core/notifying_set.h"
#include "features/usage/usage_query.h"

namespace vlm::app {

UsageTableModel::UsageTableModel(QObject* parent) : UsageTableModel(&QDateTime::currentDateTime, parent) {}

UsageTableModel::UsageTableModel(Clock now, QObject* parent) : QObject(parent), now_(std::move(now)) { Q_ASSERT(now_); }

void UsageTableModel::setBuckets(const QVariant& buckets) { setBuckets(buckets.value<UsageBuckets>()); }

void UsageTableModel::setBuckets(const UsageBuckets& buckets) {
  buckets_ = buckets;
  Q_EMIT rowsChanged();
}

void UsageTableModel::setFilter(int filter) {
  filter_ = NetFilter(std::clamp(filter, 0, 2));
  Q_EMIT rowsChanged();
}

void UsageTableModel::setSplit(bool split) {
  split_ = split;
  Q_EMIT rowsChanged();
}

void UsageTableModel::setHideEmpty(bool on) { setNotifying(this, hideEmpty_, on, &UsageTableModel::rowsChanged); }

void UsageTableModel::sort(int column) {
  if (column == sortBy_) {
    descending_ = !descending_;
  } else {
    sortBy_ = column == Total ? Total : Date;
    descending_ = true;
  }
  Q_EMIT rowsChanged();
}

qint64 UsageTableModel::firstOf(const UsageBucket& b) const {
  return splitColumns() ? b.total(NetFilter::mobile) : b.received(filter_);
}

qint64 UsageTableModel::secondOf(const UsageBucket& b) const {
  return splitColumns() ? b.total(NetFilter::wifi) : b.sent(filter_);
}

QList<UsageBucket> UsageTableModel::shown() const {
  QList<UsageBucket> out;
  out.reserve(buckets_.size());
  for (const UsageBucket& b : buckets_)
    if (!hideEmpty_ || b.total(filter_) != 0) out.push_back(b);
  // Stable: equal totals keep date order, oldest first, before any reversal.
  std::stable_sort(out.begin(), out.end(), [this](const UsageBucket& a, const UsageBucket& b) {
    if (sortBy_ == Total) return a.total(filter_) < b.total(filter_);
    return a.start < b.start;
  });
  if (descending_) std::reverse(out.begin(), out.end());
  return out;
}

QString UsageTableModel::dayLabel(QDate day, QDate today) {
  if (day == today) return QStringLiteral("Today");
  if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
  return englishDate(day, QStringLiteral("ddd d MMM"));
}

QString UsageTableModel::labelOf(const UsageBucket& b, QDate today) const {
  return b.monthly ? englishDate(b.start, QStringLiteral("MMM yyyy")) : dayLabel(b.start, today);
}

QVariantList UsageTableModel::rows() const {
  const QDate today = now_().date();
  QVariantList out;
  for (const UsageBucket& b : shown()) {
    const qint64 f = firstOf(b), s = secondOf(b), t = b.total(filter_);
    out.push_back(QVariantMap{{QStringLiteral("label"), labelOf(b, today)},
                              {QStringLiteral("first"), formatBytes(double(f))},
                              {QStringLiteral("second"), formatBytes(double(s))},
                              {QStringLiteral("total"), formatBytes(double(t))},
                              {QStringLiteral("day"), b.start},
                              {QStringLiteral("totalBytes"), double(t)}});
  }
  return out;
}

QStringList UsageTableModel::valueTexts() const {
  QStringList out;
  for (const UsageBucket& b : shown()) {
    out << formatBytes(double(firstOf(b))) << formatBytes(double(secondOf(b))) << formatBytes(double(b.total(filter_)));
  }
  out << firstSum() << secondSum() << totalSum();
  return out;
}

QStringList UsageTableModel::labelTexts() const {
  const QDate today = now_().date();
  QStringList out;
  for (const UsageBucket& b : shown()) out << labelOf(b, today);
  out << QStringLiteral("Total");
  return out;
}

QString UsageTableModel::count(int n, const QString& unit) {
  return QString::number(n) + QLatin1Char(' ') + unit + (n == 1 ? QString() : QStringLiteral("s"));
}

QString UsageTableModel::countText() const {
  return count(int(shown().size()), monthly() ? QStringLiteral("month") : QStringLiteral("day"));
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
