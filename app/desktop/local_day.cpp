#include "desktop/local_day.h"

#include <QDateTime>

#include "core/format.h"

namespace vlm::app {

LocalDay::LocalDay()
    : LocalDay([] { return QDateTime::currentMSecsSinceEpoch(); },
               Zone{[](int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date(); },
                    [](QDate d) { return d.startOfDay(Qt::LocalTime).toMSecsSinceEpoch(); }}) {
  watch_ = zoneWatch([this] { zoneMayHaveChanged(); });
  cache_ = watch_ != nullptr;
}

LocalDay::LocalDay(std::function<int64_t()> utcMs, Zone zone) : utcMs_(std::move(utcMs)), zone_(std::move(zone)) {}

LocalDay::~LocalDay() = default;

QString LocalDay::key() {
  const int64_t now = utcMs_();
  if (cache_ && now >= from_ && now < until_) return key_;
  const QDate date = zone_.dateAt(now);
  key_ = dayKey(date);
  // The span runs from now (a clock set back is worked out again) to the next day's start.
  // A zone that gives no sensible next start keeps nothing.
  from_ = now;
  until_ = zone_.dayStart(date.addDays(1));
  if (until_ <= now) from_ = until_ = 0;
  return key_;
}

}  // namespace vlm::app
