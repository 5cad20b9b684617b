#include "desktop/tick_math.h"

#include "core/byte_count.h"

namespace vlm::app {

int64_t counterDelta(int64_t before, int64_t after) {
  if (before < 0 || after < before) return 0;
  return after - before;  // 0 <= before <= after: cannot overflow
}

int64_t TickBytes::rx() const { return addBytes(wifiRx, mobileRx); }
int64_t TickBytes::tx() const { return addBytes(wifiTx, mobileTx); }

TickBytes tickBytes(const QHash<QString, IfCounters>& prev, const std::vector<IfCounters>& now) {
  TickBytes sum;
  for (const IfCounters& c : now) {
    const auto it = prev.constFind(c.luid);
    if (it == prev.cend()) continue;
    const int64_t rx = counterDelta(it->rx, c.rx);
    const int64_t tx = counterDelta(it->tx, c.tx);
    if (c.kind == LinkKind::mobile) {
      sum.mobileRx = addBytes(sum.mobileRx, rx);
      sum.mobileTx = addBytes(sum.mobileTx, tx);
    } else {
      sum.wifiRx = addBytes(sum.wifiRx, rx);
      sum.wifiTx = addBytes(sum.wifiTx, tx);
    }
  }
  return sum;
}

double tickSeconds(int64_t lastMicros, int64_t nowMicros) {
  // In doubles: the difference of two arbitrary readings can overflow 64 bits, and clock
  // readings below 2^53 us (285 years) are exact in a double.
  const double seconds = (double(nowMicros) - double(lastMicros)) / 1'000'000.0;
  return seconds > kShortestTickSeconds ? seconds : kNominalTickSeconds;
}

}  // namespace vlm::app
