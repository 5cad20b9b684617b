#pragma once
// The kernel's network interface table, read through rtnetlink, as "getInterfaces" answers
// it. Qt-free.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  uint16_t arphrd = 0;  // ifinfomsg.ifi_type
  std::string kind;     // IFLA_INFO_KIND ("veth", "wireguard", "wwan", ...), may be empty
  std::string devType;  // DEVTYPE of the backing device ("wlan", "wwan", ...), may be empty
};

// IANA ifType for a Linux link: 6 Ethernet, 71 IEEE 802.11, 24 software loopback, 243 mobile
// broadband, 23 PPP, 131 tunnel, 53 other virtual (tun, WireGuard), 1 anything else.
int32_t IanaInterfaceType(const LinkFacts& link);

// A stable 64-bit id for an interface while it exists: its IANA type in the top 16 bits (as
// the system's own locally unique ids carry it), its interface index in the low 32, and in
// between 16 bits drawn from its name and hardware address. An interface that takes over a
// freed index (moved in from another namespace, re-created) thus gets a new id, and the
// meter primes its counters instead of booking them as traffic.
uint64_t InterfaceLuid(int32_t ianaType, int ifindex, std::string_view name = {},
                       std::string_view hardwareAddress = {});

// Reads the table once a second for as long as the program runs: one netlink socket, opened
// on the first read in the reading thread's network namespace and kept, and what sysfs says
// about each interface's device, read once while that interface exists. The route toward the
// probe address is looked up again only after the kernel told of a change of routes, addresses
// or links on that socket (or when it cannot tell). A failed read closes the socket; the next
// opens a new one.
class InterfaceReader {
 public:
  InterfaceReader() = default;
  ~InterfaceReader();
  InterfaceReader(const InterfaceReader&) = delete;
  InterfaceReader& operator=(const InterfaceReader&) = delete;

  // One dump of the link table, and a route lookup when the route may have moved.
  InterfaceTable read();

 private:
  struct Device {
    bool hardware = false;
    std::string devType;
  };
  void closeSocket();

  std::mutex mutex_;
  int socket_ = -1;
  uint32_t sequence_ = 0;
  bool notices_ = false;     // the socket hears of changes
  bool routeKnown_ = false;  // routeIndex_ holds since the last notice
  int routeIndex_ = 0;       // the route's output interface, 0 for none
  std::vector<char> buffer_;
  std::map<std::pair<int, std::string>, Device> devices_;  // by ifindex and name
};

// One read on a reader of its own: a fresh socket in the calling thread's network namespace.
InterfaceTable ReadInterfaceTable();

// The "getInterfaces" reply: {"rows": [...], "best": luid or null}; an unread table gives
// no rows and a null "best".
EncodableValue InterfaceTableValue(const InterfaceTable& table);
// The same reply as a success envelope, byte for byte what answering with InterfaceTableValue
// sends, written straight from the table: the meter asks for it every second, and the value
// would be built only to be encoded and dropped.
ByteList InterfaceTableReply(const InterfaceTable& table);

}  // namespace vlm::host
