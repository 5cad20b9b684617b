#pragma once
// The kernel's network interface table, read through rtnetlink, as "getInterfaces" answers
// it. Qt-free.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/encodable_value.h"

namespace vlm::host {

struct InterfaceRow {
  int ifindex = 0;
  uint64_t luid = 0;
  std::string name;
  int32_t type = 1;  // IANA ifType
  bool hardware = false;
  bool filter = false;
  bool up = false;
  uint64_t rx = 0;
  uint64_t tx = 0;
};

struct InterfaceTable {
  bool read = false;  // the dump completed
  std::vector<InterfaceRow> rows;
  std::optional<uint64_t> best;  // luid of the interface routed toward 1.1.1.1
};

// What the kernel says about a link, as far as its IANA type depends on it.
struct LinkFacts {
  uint16_t arphrd = 0;   // ifinfomsg.ifi_type
  std::string kind;      // IFLA_INFO_KIND ("veth", "wireguard", "wwan", ...), may be empty
  std::string devType;   // DEVTYPE of the backing device ("wlan", "wwan", ...), may be empty
};

// IANA ifType for a Linux link: 6 Ethernet, 71 IEEE 802.11, 24 software loopback, 243 mobile
// broadband, 23 PPP, 131 tunnel, 53 other virtual (tun, WireGuard), 1 anything else.
int32_t IanaInterfaceType(const LinkFacts& link);

// A stable 64-bit id for an interface while it exists: its IANA type in the top 16 bits (as
// the system's own locally unique ids carry it) and its interface index in the low 32.
uint64_t InterfaceLuid(int32_t ianaType, int ifindex);

// One dump of the link table and one route lookup, on a fresh netlink socket in the calling
// thread's network namespace. Keeps nothing between calls.
InterfaceTable ReadInterfaceTable();

// The "getInterfaces" reply: {"rows": [...], "best": luid or null}; an unread table gives
// no rows and a null "best".
EncodableValue InterfaceTableValue(const InterfaceTable& table);

}  // namespace vlm::host
