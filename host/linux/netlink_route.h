#pragma once
// Requests to the kernel's routing socket (rtnetlink): the link dump and the route toward
// the probe address, and what the kernel's notices on that socket said meanwhile. Qt-free.
#include <cstdint>
#include <string>
#include <vector>

#include "linux/link_type.h"

namespace vlm::host {

// One link as the kernel's link dump lists it.
struct DumpedLink {
  uint32_t index = 0;
  std::string name;
  std::string address;  // hardware address bytes, empty when the link has none
  uint64_t rx = 0;
  uint64_t tx = 0;
  LinkFacts facts;
  bool hasParent = false;  // the kernel names a parent device
  uint8_t operState = 0;   // IF_OPER_*
  unsigned flags = 0;      // IFF_*
};

// What the kernel's notices told while requests were answered.
struct RouteNotices {
  bool routesMoved = false;  // a route, an address or a link came, went or changed
  // Links that went: before the dump listed their index, or after it (or during a route
  // lookup), which matters to the next reading.
  std::vector<uint32_t> removedBefore;
  std::vector<uint32_t> removedAfter;
};

// A routing socket with its own buffer; with `notices`, it hears of changes to routes,
// addresses and links. Returns -1 on failure; `notices` tells whether the subscription took.
int OpenRouteSocket(bool& notices);

enum class DumpResult { Done, Torn, Failed };
// Every link of the namespace, in the kernel's order. Torn: the table changed mid-dump and
// the answer was read to its end; the socket can be asked again. Failed: the socket is no use.
DumpResult DumpLinks(int fd, uint32_t seq, std::vector<char>& buffer, std::vector<DumpedLink>& links,
                     RouteNotices& notices);

// The output interface of the route toward the probe address, 0 when there is none, -1 when
// the socket failed.
int RouteInterface(int fd, uint32_t seq, std::vector<char>& buffer, RouteNotices& notices);

}  // namespace vlm::host
