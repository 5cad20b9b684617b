#pragma once
// LocalDay: today's key ("yyyy-MM-dd", local time) for a tick once a second, without asking
// the system's zone every time. The local-time conversion checks the zone file on every call
// (a file system call each); the day only changes at the next local midnight, or when the
// zone itself changes. So the key is kept with the span of UTC time it holds for and worked
// out again when the clock leaves that span (a new day, a clock set back) or when the zone
// may have changed: the system's notice (zoneWatch below) or a caller's zoneMayHaveChanged().
#include <QDate>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace vlm::app {

class LocalDay {
 public:
  struct Zone {
    // The local date at a UTC instant (milliseconds since the epoch).
    std::function<QDate(int64_t utcMs)> dateAt;
    // The first instant of a local date, UTC milliseconds (midnight, or later when the
    // zone skips it).
    std::function<int64_t(QDate)> dayStart;
  };
  // Default: the system clock and the system's local time, the key dropped on the system's
  // notice of a zone change where the platform gives one, else worked out on every call.
  LocalDay();
  // Tests: their own clock and zone; the key is dropped only by zoneMayHaveChanged().
  LocalDay(std::function<int64_t()> utcMs, Zone zone);
  ~LocalDay();
  LocalDay(const LocalDay&) = delete;
  LocalDay& operator=(const LocalDay&) = delete;

  QString key();
  void zoneMayHaveChanged() { from_ = until_ = 0; }

 private:
  std::function<int64_t()> utcMs_;
  Zone zone_;
  bool cache_ = true;
  QString key_;
  int64_t from_ = 0;  // the span of UTC time that key_ holds for: [from_, until_)
  int64_t until_ = 0;
  std::unique_ptr<QObject> watch_;
};

// The platform's notice of a change of the system's time zone: `changed` runs on the calling
// thread's event loop. Null where the platform file has no notice to offer; then callers must
// not keep anything derived from the zone. One implementation per platform
// (local_day_posix.cpp, local_day_win.cpp).
std::unique_ptr<QObject> zoneWatch(std::function<void()> changed);

}  // namespace vlm::app
