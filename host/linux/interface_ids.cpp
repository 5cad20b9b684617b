#include "linux/interface_ids.h"

#include <iterator>

namespace vlm::host {
namespace {

// Readings an index may miss before what is known about it is dropped. The app compares a
// reading with the one before it, so a handful would do; more costs only memory.
constexpr unsigned kForgetAfterMissed = 64;

}  // namespace

uint64_t InterfaceLuid(int32_t ianaType, uint32_t index, uint16_t generation) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(ianaType)) << 48) | (static_cast<uint64_t>(generation) << 32) |
         index;
}

bool IsAnotherInterface(const KnownLink* known, const SeenLink& now, bool removed, bool noticesMissed) {
  if (!known || !known->listedLastTime || removed) return true;
  if (!noticesMissed) return false;
  return known->name != now.name || known->address != now.address || now.rx < known->rx || now.tx < known->tx;
}

void InterfaceIds::Removed(uint32_t index) { removed_.insert(index); }

uint16_t InterfaceIds::Generation(const SeenLink& link) {
  const bool removed = removed_.erase(link.index) > 0;
  auto it = known_.find(link.index);
  KnownLink* known = it == known_.end() ? nullptr : &it->second;
  if (IsAnotherInterface(known, link, removed, noticesMissed_)) {
    // One more than the last under this index: equal to it only after 65536 others there.
    const uint16_t generation = known ? static_cast<uint16_t>(known->generation + 1) : next_++;
    if (!known) known = &known_[link.index];
    known->generation = generation;
  }
  known->name.assign(link.name);
  known->address.assign(link.address);
  known->rx = link.rx;
  known->tx = link.tx;
  known->listedNow = true;
  return known->generation;
}

void InterfaceIds::EndReading() {
  for (auto it = known_.begin(); it != known_.end();) {
    KnownLink& k = it->second;
    k.listedLastTime = k.listedNow;
    k.listedNow = false;
    k.missedReadings = k.listedLastTime ? 0 : k.missedReadings + 1;
    if (k.missedReadings > kForgetAfterMissed) {
      it = known_.erase(it);
    } else {
      ++it;
    }
  }
  // A removal matters only for an index listed now: any other is new at its next listing.
  for (auto it = removed_.begin(); it != removed_.end();) {
    auto k = known_.find(*it);
    it = k != known_.end() && k->second.listedLastTime ? std::next(it) : removed_.erase(it);
  }
  noticesMissed_ = false;
}

}  // namespace vlm::host
