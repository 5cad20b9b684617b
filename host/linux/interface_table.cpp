#include "linux/interface_table.h"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <unistd.h>

#include "linux/link_type.h"
#include "linux/netlink_route.h"
#include "linux/sysfs_device.h"

namespace vlm::host {

InterfaceReader::~InterfaceReader() { closeSocket(); }

bool InterfaceReader::openSocket() {
  socket_ = OpenRouteSocket(notices_);
  if (socket_ < 0) return false;
  if (buffer_.size() < 64 * 1024) buffer_.resize(64 * 1024);
  routeKnown_ = false;
  // Whatever went while no socket listened went unheard.
  ids_.NoticesMissed();
  return true;
}

void InterfaceReader::closeSocket() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

InterfaceTable InterfaceReader::read() {
  std::lock_guard lock(mutex_);
  InterfaceTable table;
  // A dump torn by a concurrent change of the table is read again rather than answered
  // half. Every request has its own sequence number, so whatever an earlier one left on the
  // kept socket is skipped.
  std::vector<DumpedLink> links;
  RouteNotices notices;
  bool ok = false;
  for (int attempt = 1; attempt <= 3 && !ok; ++attempt) {
    if (socket_ < 0 && !openSocket()) break;
    links.clear();
    const DumpResult result = DumpLinks(socket_, ++sequence_, buffer_, links, notices);
    ok = result == DumpResult::Done;
    if (ok) break;
    // What went after a discarded listing went before the next one.
    notices.removedBefore.insert(notices.removedBefore.end(), notices.removedAfter.begin(), notices.removedAfter.end());
    notices.removedAfter.clear();
    if (result == DumpResult::Failed) closeSocket();
  }
  for (const uint32_t index : notices.removedBefore) ids_.Removed(index);
  if (!ok) return table;
  table.read = true;
  if (!notices_) ids_.NoticesMissed();

  const bool parentAttribute = KernelReportsParentDevice();
  std::map<std::pair<uint32_t, uint16_t>, Device> present;
  table.rows.reserve(links.size());
  for (auto& link : links) {
    const uint16_t generation = ids_.Generation({link.index, link.name, link.address, link.rx, link.tx});
    // What sysfs says about a device does not change while the interface lives.
    auto key = std::make_pair(link.index, generation);
    auto known = devices_.find(key);
    Device device;
    if (known != devices_.end()) {
      device = known->second;
    } else {
      device.hardware = parentAttribute ? link.hasParent : SysfsHasDevice(link.name);
      // Only a device can make an Ethernet-framed or bare-IP link a Wi-Fi or mobile one.
      if (device.hardware && (link.facts.arphrd == ARPHRD_ETHER || link.facts.arphrd == ARPHRD_NONE))
        device.devType = SysfsDevType(link.name);
    }
    link.facts.devType = device.devType;
    InterfaceRow row;
    row.index = link.index;
    row.name = std::move(link.name);
    row.hardware = device.hardware;
    row.type = IanaInterfaceType(link.facts);
    row.luid = InterfaceLuid(row.type, row.index, generation);
    row.filter = false;
    // Links without carrier reporting (loopback, tun, many virtual ones) say "unknown" while
    // they work; the kernel itself counts that as operational when the link is up.
    const bool adminUp = (link.flags & IFF_UP) != 0;
    row.up = link.operState == IF_OPER_UP ||
             (link.operState == IF_OPER_UNKNOWN && adminUp && (link.flags & IFF_LOWER_UP) != 0);
    row.rx = link.rx;
    row.tx = link.tx;
    present.emplace(key, std::move(device));
    table.rows.push_back(std::move(row));
  }
  devices_ = std::move(present);

  // A notice that came after the answer to the dump waits on the socket for the next reading.
  if (!notices_ || !routeKnown_ || notices.routesMoved) {
    routeIndex_ = RouteInterface(socket_, ++sequence_, buffer_, notices);
    routeKnown_ = routeIndex_ >= 0;
    if (routeIndex_ < 0) closeSocket();
  }
  if (routeIndex_ > 0) table.best = LuidOfIndex(table.rows, static_cast<uint32_t>(routeIndex_));

  ids_.EndReading();
  // What went after its listing matters to the next reading.
  for (const uint32_t index : notices.removedAfter) ids_.Removed(index);
  return table;
}

InterfaceTable ReadInterfaceTable() {
  InterfaceReader reader;
  return reader.read();
}

}  // namespace vlm::host
