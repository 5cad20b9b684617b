#pragma once
// "getInterfaces": one snapshot of the system's interface table.
#include "common/interface_reply.h"

namespace vlm::win32 {

// Reads the table (GetIfTable2) and the route toward 1.1.1.1 (GetBestInterface); a table
// that cannot be read gives an unread table, a failed route lookup no "best".
host::InterfaceTable ReadInterfaceTable();

}  // namespace vlm::win32
