// winsock2 must come before windows.h, which iphlpapi pulls in.
#include <winsock2.h>

#include "interface_table.h"

#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "common/desktop_wire.h"
#include "text_convert.h"

namespace vlm::win32 {

using namespace vlm::host;

EncodableValue InterfaceRowMap(const InterfaceRow& row) {
  EncodableMap map;
  map[EncodableValue(kRowLuid)] = EncodableValue(static_cast<int64_t>(row.luid));
  map[EncodableValue(kRowName)] = EncodableValue(Utf8FromWide(row.alias));
  map[EncodableValue(kRowType)] = EncodableValue(static_cast<int32_t>(row.type));
  map[EncodableValue(kRowHardware)] = EncodableValue(row.hardware);
  map[EncodableValue(kRowFilter)] = EncodableValue(row.filter);
  map[EncodableValue(kRowUp)] = EncodableValue(row.up);
  map[EncodableValue(kRowRx)] = EncodableValue(static_cast<int64_t>(row.rx));
  map[EncodableValue(kRowTx)] = EncodableValue(static_cast<int64_t>(row.tx));
  return EncodableValue(std::move(map));
}

EncodableValue BuildInterfaceReply(bool tableRead, const std::vector<InterfaceRow>& rows,
                                   std::optional<uint32_t> bestIndex) {
  EncodableList list;
  EncodableValue best;
  if (tableRead) {
    for (const InterfaceRow& row : rows) list.push_back(InterfaceRowMap(row));
    if (bestIndex) {
      for (const InterfaceRow& row : rows) {
        if (row.index == *bestIndex) {
          best = EncodableValue(static_cast<int64_t>(row.luid));
          break;
        }
      }
    }
  }
  EncodableMap reply;
  reply[EncodableValue(kKeyRows)] = EncodableValue(std::move(list));
  reply[EncodableValue(kKeyBest)] = best;
  return EncodableValue(std::move(reply));
}

EncodableValue ReadInterfaceTable() {
  MIB_IF_TABLE2* table = nullptr;
  const bool read = GetIfTable2(&table) == NO_ERROR && table;
  std::vector<InterfaceRow> rows;
  if (read) {
    rows.reserve(table->NumEntries);
    for (ULONG i = 0; i < table->NumEntries; ++i) {
      const MIB_IF_ROW2& r = table->Table[i];
      InterfaceRow row;
      row.luid = r.InterfaceLuid.Value;
      row.index = r.InterfaceIndex;
      row.alias.assign(r.Alias, wcsnlen(r.Alias, IF_MAX_STRING_SIZE + 1));
      row.type = r.Type;
      row.hardware = r.InterfaceAndOperStatusFlags.HardwareInterface;
      row.filter = r.InterfaceAndOperStatusFlags.FilterInterface;
      row.up = r.OperStatus == IfOperStatusUp;
      row.rx = r.InOctets;
      row.tx = r.OutOctets;
      rows.push_back(std::move(row));
    }
  }
  std::optional<uint32_t> bestIndex;
  DWORD index = 0;
  // The address in network byte order: 1.1.1.1 reads the same either way.
  if (GetBestInterface(htonl(kBestRouteProbeIpv4), &index) == NO_ERROR) bestIndex = index;
  if (table) FreeMibTable(table);
  return BuildInterfaceReply(read, rows, bestIndex);
}

}  // namespace vlm::win32
