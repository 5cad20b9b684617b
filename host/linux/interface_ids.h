#pragma once
// Ids for the interfaces of one network namespace, as one reader sees them reading after
// reading. The app keeps counters by id and books the growth of a known id as traffic, so an
// id must never pass from one interface to another: an interface that takes over a freed
// index (moved in from another namespace, made with an explicit index) may come with the old
// one's name and hardware address and a counter of any size. Qt-free, no system calls.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vlm::host {

// The interface's id on the wire: its IANA type in the top 16 bits (as the system's own
// locally unique ids carry it), a generation in the next 16 and its interface index in the
// low 32.
uint64_t InterfaceLuid(int32_t ianaType, uint32_t index, uint16_t generation);

// A link as one reading lists it.
struct SeenLink {
  uint32_t index = 0;
  std::string_view name;
  std::string_view address;  // hardware address bytes
  uint64_t rx = 0;
  uint64_t tx = 0;
};

// What is known of the interface last listed under an index.
struct KnownLink {
  uint16_t generation = 0;
  std::string name;
  std::string address;
  uint64_t rx = 0;
  uint64_t tx = 0;
  bool listedLastTime = false;  // in the reading before this one
  bool listedNow = false;
  unsigned missedReadings = 0;
};

// Whether the link listed now is another interface than the one known under its index:
// - nothing known under the index, or it was missing from the last reading: new;
// - the kernel told that the known one went (`removed`): new, whatever it looks like;
// - otherwise, when the kernel's notices may have been lost (`noticesMissed`): new when the
//   name or the hardware address differ or a counter went back;
// - otherwise the same interface, renamed or not.
bool IsAnotherInterface(const KnownLink* known, const SeenLink& now, bool removed, bool noticesMissed);

class InterfaceIds {
 public:
  // The kernel told that the interface under this index went (deleted or moved out). Told
  // before the index is listed in a reading, the listed one is new; told after, the next
  // reading's is.
  void Removed(uint32_t index);
  // Notices may have been lost (the socket overran or is new): for the rest of this reading,
  // IsAnotherInterface's weaker tests apply.
  void NoticesMissed() { noticesMissed_ = true; }

  // The generation of a link of this reading: the same as the last reading's while the
  // interface is the same, another when it is another.
  uint16_t Generation(const SeenLink& link);
  // Ends a reading: what was not listed counts one missed reading more, and after many is
  // forgotten.
  void EndReading();

 private:
  std::unordered_map<uint32_t, KnownLink> known_;
  std::set<uint32_t> removed_;
  bool noticesMissed_ = false;
  uint16_t next_ = 0;  // for an index seen for the first time
};

}  // namespace vlm::host
