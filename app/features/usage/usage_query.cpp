/*
 * Turns an anchor day and a period into a date range, a title and a list of day or month buckets.
 * Stepping, switching period or rolling over midnight leaves the query as it is and returns
 * another, with the custom range carried along. bucketize() first lays out a bucket for each day
 * or month of range() and then adds the rows in, so days without rows still show as zero.
 */
#include "features/usage/usage_query.h"

#include <QLocale>

#include "core/format.h"

namespace vlm::app {

namespace {

QDate firstOfMonth(QDate d) { return QDate(d.year(), d.month(), 1); }
QDate lastOfMonth(QDate d) { return QDate(d.year(), d.month(), d.daysInMonth()); }
// Counts months without a break at the year's end: December 2025 is 24311 and January 2026 is
// 24312.
int monthIndex(QDate d) { return d.year() * 12 + d.month() - 1; }

}  // namespace

QString englishDate(QDate date, const QString& format) { return english().toString(date, format); }

UsageQuery::UsageQuery(QDate anchor, UsagePeriod period, std::optional<QDate> today, std::optional<DateRange> custom)
    : anchor_(anchor), period_(period), today_(today ? *today : QDate::currentDate()), custom_(std::move(custom)) {}

UsageQuery UsageQuery::initial() {
  const QDate today = QDate::currentDate();
  return UsageQuery(today, UsagePeriod::Week, today);
}

DateRange UsageQuery::range() const {
  switch (period_) {
    case UsagePeriod::Week:
      // Seven days with the anchor as the last: 10 March gives 4 to 10 March.
      return {anchor_.addDays(-6), anchor_};
    case UsagePeriod::Month:
      // The cap at today_ leaves out days still to come, which would draw as empty bars and lower
      // the average.
      return {firstOfMonth(anchor_), std::min(lastOfMonth(anchor_), today_)};
    case UsagePeriod::Year:
      return {QDate(anchor_.year(), 1, 1), std::min(QDate(anchor_.year(), 12, 31), today_)};
    case UsagePeriod::Custom:
      break;
  }
  if (custom_) return *custom_;
  return {today_.addDays(-6), today_};
}

bool UsageQuery::groupByMonth() const {
  if (period_ == UsagePeriod::Year) return true;
  if (period_ != UsagePeriod::Custom) return false;
  const DateRange r = range();
  // 1 January and 4 March 2026 are 62 days apart and keep 63 day bars; 5 March as the end switches
  // to months.
  return r.first.daysTo(r.last) > kMaxDayBucketSpan;
}

QString UsageQuery::title() const {
  switch (period_) {
    case UsagePeriod::Month:
      return englishDate(anchor_, QStringLiteral("MMMM yyyy"));
    case UsagePeriod::Year:
      return QString::number(anchor_.year());
    case UsagePeriod::Week:
    case UsagePeriod::Custom:
      break;
  }
  const DateRange r = range();
  const QString f = r.first.year() == r.last.year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy");
  return englishDate(r.first, f) + QStringLiteral(" \u2013 ") + englishDate(r.last, f);
}

bool UsageQuery::canGoNext() const {
  switch (period_) {
    case UsagePeriod::Week:
      return anchor_ < today_;
    case UsagePeriod::Month:
      // Compares month starts, since step() anchors on the 1st and a plain date comparison would
      // offer the current month again.
      return firstOfMonth(anchor_) < firstOfMonth(today_);
    case UsagePeriod::Year:
      return anchor_.year() < today_.year();
    case UsagePeriod::Custom:
      break;
  }
  return false;
}

UsageQuery UsageQuery::step(int direction) const {
  QDate candidate = anchor_;
  switch (period_) {
    case UsagePeriod::Week:
      candidate = anchor_.addDays(7 * direction);
      break;
    case UsagePeriod::Month:
      // Steps from the 1st, because addMonths() shortens a 31st to fit a shorter month.
      candidate = firstOfMonth(anchor_).addMonths(direction);
      break;
    case UsagePeriod::Year:
      candidate = QDate(anchor_.year() + direction, 1, 1);
      break;
    case UsagePeriod::Custom:
      break;
  }
  return UsageQuery(candidate > today_ ? today_ : candidate, period_, today_, custom_);
}

UsageQuery UsageQuery::withPeriod(UsagePeriod period) const { return UsageQuery(today_, period, today_, custom_); }

UsageQuery UsageQuery::withCustom(DateRange range) const {
  return UsageQuery(today_, UsagePeriod::Custom, today_, range);
}

UsageQuery UsageQuery::rolledTo(const QDateTime& now) const {
  const QDate day = now.date();
  if (day == today_) return *this;
  // A query stepped back keeps its anchor, but the new day still moves the caps in range() and
  // canGoNext().
  return UsageQuery(anchor_ == today_ ? day : anchor_, period_, day, custom_);
}

QDate parseDayKey(QStringView s) {
  // Hand-parsed: the year view reads every row of a year on each refresh.
  if (s.size() != 10 || s[4] != u'-' || s[7] != u'-') return {};
  // Sets `out` to 0 itself, so y, m and d need no start value; a failed part ends the parse before
  // the QDate is built.
  auto num = [&](int from, int len, int& out) {
    out = 0;
    for (int i = from; i < from + len; ++i) {
      const char16_t c = s[i].unicode();
      if (c < u'0' || c > u'9') return false;
      out = out * 10 + (c - u'0');
    }
    return true;
  };
  int y, m, d;
  if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return {};
  return QDate(y, m, d);  // invalid for 2026-02-30 and the like
}

UsageBuckets bucketize(const QList<DailyUsage>& rows, const UsageQuery& query, QStringList* notDays) {
  const DateRange r = query.range();
  const bool byMonth = query.groupByMonth();
  UsageBuckets buckets;
  if (byMonth) {
    // Month buckets start on the 1st even when a custom range begins mid-month.
    for (QDate m = firstOfMonth(r.first); m <= r.last; m = m.addMonths(1)) buckets.push_back({m, true});
  } else {
    for (QDate d = r.first; d <= r.last; d = d.addDays(1)) buckets.push_back({d, false});
  }
  if (buckets.isEmpty()) return buckets;
  // Buckets are consecutive days or months, so a row's bucket is found by its distance from
  // the first one.
  const qint64 firstDay = r.first.toJulianDay();
  const int firstMonth = monthIndex(buckets.front().start);
  for (const DailyUsage& row : rows) {
    const QDate day = parseDayKey(row.day);
    if (!day.isValid()) {
      if (notDays) notDays->append(row.day);
      continue;
    }
    // With a first day of 4 March, a row for 6 March goes to index 2.
    const qint64 i = byMonth ? qint64(monthIndex(day) - firstMonth) : day.toJulianDay() - firstDay;
    if (i < 0 || i >= buckets.size()) continue;
    UsageBucket& b = buckets[i];
    b.mobileRx = addBytes(b.mobileRx, row.mobileRx);
    b.mobileTx = addBytes(b.mobileTx, row.mobileTx);
    b.wifiRx = addBytes(b.wifiRx, row.wifiRx);
    b.wifiTx = addBytes(b.wifiTx, row.wifiTx);
  }
  return buckets;
}

double averagePerBucket(const UsageBuckets& buckets, NetFilter filter) {
  if (buckets.isEmpty()) return 0;
  // A double, since totals already held at the largest count would overflow if summed as qint64.
  double sum = 0;
  for (const UsageBucket& b : buckets) sum += double(b.total(filter));
  return sum / double(buckets.size());
}

}  // namespace vlm::app
