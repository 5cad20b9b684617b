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

InterfaceTable ReadInterfaceTable() {
  MIB_IF_TABLE2* system = nullptr;
  InterfaceTable table;
  // `read` needs both a success code and a table, so the loop below never follows a null pointer.
  table.read = GetIfTable2(&system) == NO_ERROR && system;
  if (table.read) {
    table.rows.reserve(system->NumEntries);
    for (ULONG i = 0; i < system->NumEntries; ++i) {
      const MIB_IF_ROW2& r = system->Table[i];
      InterfaceRow row;
      row.luid = r.InterfaceLuid.Value;
      row.index = r.InterfaceIndex;
      // The length search stops at the array's full size, so an alias without a terminator is not
      // read past its end.
      row.name = Utf8FromWide(std::wstring(r.Alias, wcsnlen(r.Alias, IF_MAX_STRING_SIZE + 1)));
      row.type = static_cast<int32_t>(r.Type);
      row.hardware = r.InterfaceAndOperStatusFlags.HardwareInterface;
      row.filter = r.InterfaceAndOperStatusFlags.FilterInterface;
      row.up = r.OperStatus == IfOperStatusUp;
      row.rx = r.InOctets;
      row.tx = r.OutOctets;
      table.rows.push_back(std::move(row));
    }
  }
  // The route lookup yields an interface index, which is turned into a LUID by searching the rows,
  // so they must be filled first.
  DWORD index = 0;
  // The address in network byte order: 1.1.1.1 reads the same either way.
  if (table.read && GetBestInterface(htonl(kBestRouteProbeIpv4), &index) == NO_ERROR)
    table.best = LuidOfIndex(table.rows, index);
  // Freed only now because `r` refers into this memory; the rows hold their own copies.
  if (system) FreeMibTable(system);
  return table;
}

}  // namespace vlm::win32
