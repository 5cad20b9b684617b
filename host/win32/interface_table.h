#pragma once
// "getInterfaces": one snapshot of the system's interface table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/encodable_value.h"

namespace vlm::win32 {

// What the reply is built from; separate from the system calls so the row rules are tested
// with rows of our choosing.
struct InterfaceRow {
  uint64_t luid = 0;
  uint32_t index = 0;
  std::wstring alias;
  uint32_t type = 0;
  bool hardware = false;
  bool filter = false;
  bool up = false;
  uint64_t rx = 0;
  uint64_t tx = 0;
};

EncodableValue InterfaceRowMap(const InterfaceRow& row);
// {"rows": [...], "best": luid of the first row with bestIndex, or null}. bestIndex is
// nullopt when the route lookup failed; tableRead false gives no rows and a null "best".
EncodableValue BuildInterfaceReply(bool tableRead, const std::vector<InterfaceRow>& rows,
                                   std::optional<uint32_t> bestIndex);

// Reads the table (GetIfTable2) and the route toward 1.1.1.1 (GetBestInterface).
EncodableValue ReadInterfaceTable();

}  // namespace vlm::win32
