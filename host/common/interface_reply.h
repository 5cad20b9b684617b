#pragma once
// The "getInterfaces" reply both hosts send: the system's interface table, one row per
// interface, and the interface that the route toward the probe address leaves by. Qt-free.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/encodable_value.h"

namespace vlm::host {

struct InterfaceRow {
  uint32_t index = 0;  // the system's interface index, as route lookups name it
  uint64_t luid = 0;   // the id the app keeps the interface's counters under
  std::string name;    // UTF-8
  int32_t type = 1;    // IANA ifType
  bool hardware = false;
  bool filter = false;
  bool up = false;
  uint64_t rx = 0;
  uint64_t tx = 0;
};

struct InterfaceTable {
  bool read = false;  // the table could be read
  std::vector<InterfaceRow> rows;
  std::optional<uint64_t> best;  // luid of the interface routed toward the probe address
};

// The luid of the first row with this interface index; nullopt when no row has it.
std::optional<uint64_t> LuidOfIndex(const std::vector<InterfaceRow>& rows, uint32_t index);

// {"rows": [...], "best": luid or null}; an unread table gives no rows and a null "best".
EncodableValue InterfaceTableValue(const InterfaceTable& table);
// The same reply as a success envelope, byte for byte what answering with
// InterfaceTableValue sends, written straight from the table: the meter asks for it every
// second, and the value would be built only to be encoded and dropped.
ByteList InterfaceTableReply(const InterfaceTable& table);

}  // namespace vlm::host
