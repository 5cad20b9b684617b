#pragma once
// The kernel's network interface table, read through rtnetlink, as "getInterfaces" answers
// it. Qt-free.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/interface_reply.h"
#include "linux/interface_ids.h"

namespace vlm::host {

// Reads the table once a second for as long as the program runs: one netlink socket, opened
// on the first read in the reading thread's network namespace and kept, and what sysfs says
// about each interface's device, read once while that interface exists. The route toward the
// probe address is looked up again only after the kernel told of a change of routes, addresses
// or links on that socket (or when it cannot tell). The same socket tells which links went,
// so that an interface taking over a freed index gets an id of its own (InterfaceIds). A
// failed read closes the socket; the next opens a new one.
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
  bool openSocket();
  void closeSocket();

  std::mutex mutex_;
  int socket_ = -1;
  uint32_t sequence_ = 0;
  bool notices_ = false;     // the socket hears of changes
  bool routeKnown_ = false;  // routeIndex_ holds since the last notice
  int routeIndex_ = 0;       // the route's output interface, 0 for none
  std::vector<char> buffer_;
  InterfaceIds ids_;
  std::map<std::pair<uint32_t, uint16_t>, Device> devices_;  // by index and generation
};

// One read on a reader of its own: a fresh socket in the calling thread's network namespace.
InterfaceTable ReadInterfaceTable();

}  // namespace vlm::host
