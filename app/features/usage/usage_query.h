#pragma once
// The period the usage page looks at, and the arithmetic that turns the meter's day rows into
// that period's buckets. Pure values on the UI thread: nothing here keeps state, touches files
// or runs timers; the clock is read only when a query is made without a current day.
// Days are calendar dates: stepping adds days, months or years to the date, never 24-hour
// spans, so a daylight-saving change never moves a day.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "desktop/meter_channel.h"
#include "features/usage/usage_bucket.h"

namespace vlm::app::usage_period {
Q_NAMESPACE
// In QML: UsagePeriod.Week, ... The chips show them in this order.
QML_NAMED_ELEMENT(UsagePeriod)
enum class UsagePeriod { Week, Month, Year, Custom };
Q_ENUM_NS(UsagePeriod)
}  // namespace vlm::app::usage_period

namespace vlm::app::usage_view {
Q_NAMESPACE
// In QML: UsageView.Chart, UsageView.Table. The switch shows them in this order.
QML_NAMED_ELEMENT(UsageView)
enum class UsageView { Chart, Table };
Q_ENUM_NS(UsageView)
}  // namespace vlm::app::usage_view

namespace vlm::app {

using usage_period::UsagePeriod;
using usage_view::UsageView;

// First and last day, both included.
struct DateRange {
  QDate first;
  QDate last;
  bool operator==(const DateRange&) const = default;
};

// A custom range longer than this many days after its first day shows month buckets; keeps a
// day chart at a readable 63 bars at most.
inline constexpr int kMaxDayBucketSpan = 62;

class UsageQuery {
 public:
  // `today` defaults to the current local date.
  UsageQuery(QDate anchor, UsagePeriod period, std::optional<QDate> today = std::nullopt,
             std::optional<DateRange> custom = std::nullopt);
  // The week ending today.
  static UsageQuery initial();

  UsagePeriod period() const { return period_; }
  QDate anchor() const { return anchor_; }
  QDate today() const { return today_; }
  const std::optional<DateRange>& custom() const { return custom_; }

  DateRange range() const;
  bool groupByMonth() const;
  QString title() const;
  bool canGoNext() const;

  // direction -1 (earlier) or +1 (later); never lands after today.
  UsageQuery step(int direction) const;
  UsageQuery withPeriod(UsagePeriod period) const;
  UsageQuery withCustom(DateRange range) const;
  // Moved to the day of `now`; unchanged (an equal value) when the day is the same. A period
  // anchored on the old today follows the calendar; one the user stepped to stays.
  UsageQuery rolledTo(const QDateTime& now) const;

  bool operator==(const UsageQuery&) const = default;

 private:
  QDate anchor_;
  UsagePeriod period_;
  QDate today_;
  std::optional<DateRange> custom_;
};

// The date of a "yyyy-MM-dd" text, or an invalid date.
QDate parseDayKey(QStringView text);

// The query's buckets, oldest first, with the rows added in; rows outside the range are
// skipped. A row whose day is not a date is skipped too, and its day text is added to
// `notDays` when given: one damaged day must not hide the rest of its period.
UsageBuckets bucketize(const QList<DailyUsage>& rows, const UsageQuery& query, QStringList* notDays = nullptr);

// Mean bytes per bucket for a filter; every bucket counts, empty or partial. 0 for none.
double averagePerBucket(const UsageBuckets& buckets, NetFilter filter);

// Dates in English whatever the system locale: "d MMM", "MMM yyyy" and the like.
QString englishDate(QDate date, const QString& format);

}  // namespace vlm::app
