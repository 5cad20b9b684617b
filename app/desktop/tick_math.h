#pragma once
// The arithmetic of one meter tick, apart from any state so that a table can test it: how far
// an interface's cumulative counters moved since its last reading, how a snapshot's moves add
// up per bucket (mobile, and every other link), and how many seconds a tick's bytes are spread
// over. Pure functions; used on the UI thread by DesktopMeter::tick.
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

#include "desktop/net_snapshot.h"

namespace vlm::app {

// Bytes that one cumulative counter moved from `before` to `after`. A counter that went
// backwards counts 0: the interface was reset or reconnected (or a narrow counter wrapped),
// and what it carried in that tick cannot be told apart from a reset, which a wrap guess
// would book as gigabytes that never flowed. A value that is not a byte count (negative)
// counts 0 as well.
int64_t counterDelta(int64_t before, int64_t after);

// The bytes of one tick in the meter's two buckets. "wifi" is every link that is not mobile:
// Wi-Fi, Ethernet, VPN and the others.
struct TickBytes {
  int64_t wifiRx = 0;
  int64_t wifiTx = 0;
  int64_t mobileRx = 0;
  int64_t mobileTx = 0;

  int64_t rx() const;
  int64_t tx() const;
  bool operator==(const TickBytes&) const = default;
};

// What `now` adds over `prev` (the last reading, by interface id). An interface that `prev`
// does not hold counts nothing: it counts from its second reading on. Sums stop at the
// largest count instead of wrapping.
TickBytes tickBytes(const QHash<QString, IfCounters>& prev, const std::vector<IfCounters>& now);

// A step shorter than this is two ticks run back to back (a timer that caught up after a
// stall), not a measured second: dividing a second's bytes by it would show a spike.
inline constexpr double kShortestTickSeconds = 0.05;
// What the rates divide by when the step is not usable: the tick's own period.
inline constexpr double kNominalTickSeconds = 1.0;

// Seconds from the clock reading `lastMicros` to `nowMicros`, as the rates divide by: the
// whole step, however long (after a pause or a failed reading the bytes of the whole gap are
// spread over the whole gap), or kNominalTickSeconds when the step is not longer than
// kShortestTickSeconds (also zero or negative).
double tickSeconds(int64_t lastMicros, int64_t nowMicros);

}  // namespace vlm::app
