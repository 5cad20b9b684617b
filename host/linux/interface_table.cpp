#include "linux/interface_table.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "codec/standard_codec.h"
#include "common/desktop_wire.h"

namespace vlm::host {
namespace {

// IANA ifType values used here.
constexpr int32_t kIanaOther = 1;
constexpr int32_t kIanaEthernet = 6;
constexpr int32_t kIanaPpp = 23;
constexpr int32_t kIanaLoopback = 24;
constexpr int32_t kIanaSlip = 28;
constexpr int32_t kIanaPropVirtual = 53;
constexpr int32_t kIanaIeee80211 = 71;
constexpr int32_t kIanaTunnel = 131;
constexpr int32_t kIanaIeee1394 = 144;
constexpr int32_t kIanaInfiniband = 199;
constexpr int32_t kIanaWwanPp = 243;
constexpr int32_t kIanaIeee802154 = 259;

// Walks the rtattr list of one message part.
template <typename F>
void forEachAttribute(const void* data, size_t length, F&& f) {
  auto* rta = static_cast<const rtattr*>(data);
  auto len = static_cast<int>(length);
  for (; RTA_OK(rta, len); rta = RTA_NEXT(rta, len)) f(rta);
}

std::string attributeText(const rtattr* rta) {
  const auto* p = static_cast<const char*>(RTA_DATA(rta));
  const size_t n = RTA_PAYLOAD(rta);
  return std::string(p, strnlen(p, n));
}

bool send(int fd, const void* message, size_t size) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  for (;;) {
    const ssize_t n = ::sendto(fd, message, size, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    if (n == static_cast<ssize_t>(size)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Receives one datagram of netlink messages into `buffer`. Returns its length, -1 on failure,
// or -2 when it was larger than the buffer: then the buffer has grown and the request must be
// sent again. One call per datagram; a 64 KiB buffer holds what the kernel sends at once.
ssize_t receive(int fd, std::vector<char>& buffer) {
  for (;;) {
    iovec iov{buffer.data(), buffer.size()};
    sockaddr_nl from{};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    const ssize_t n = ::recvmsg(fd, &msg, MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (from.nl_pid != 0) continue;  // only the kernel talks to us
    if (static_cast<size_t>(n) > buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return -2;
    }
    return n;
  }
}

bool kernelReportsParentDevice() {
  // IFLA_PARENT_DEV_NAME arrived in Linux 5.16; before it, the device link in sysfs tells.
  static const bool reports = [] {
    utsname u{};
    int major = 0, minor = 0;
    if (::uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return true;
    return major > 5 || (major == 5 && minor >= 16);
  }();
  return reports;
}

bool sysfsHasDevice(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  struct stat st {};
  return ::stat(("/sys/class/net/" + name + "/device").c_str(), &st) == 0;
}

// DEVTYPE of the interface's device ("wlan", "wwan"), from its uevent file.
std::string sysfsDevType(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  const int fd = ::open(("/sys/class/net/" + name + "/uevent").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return {};
  buf[n] = 0;
  const char* p = buf;
  while (p && *p) {
    if (std::strncmp(p, "DEVTYPE=", 8) == 0) {
      const char* end = std::strchr(p, '\n');
      return std::string(p + 8, end ? static_cast<size_t>(end - p - 8) : std::strlen(p + 8));
    }
    p = std::strchr(p, '\n');
    if (p) ++p;
  }
  return {};
}

struct DumpedLink {
  InterfaceRow row;
  LinkFacts facts;
  std::string address;  // hardware address bytes, empty when the link has none
  bool hasParent = false;
  uint8_t operState = IF_OPER_UNKNOWN;
  unsigned flags = 0;
};

DumpedLink parseLink(const nlmsghdr* h) {
  DumpedLink link;
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
  link.row.ifindex = info->ifi_index;
  link.facts.arphrd = info->ifi_type;
  link.flags = info->ifi_flags;
  bool haveStats64 = false;
  const size_t payload = h->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg));
  forEachAttribute(IFLA_RTA(info), payload, [&](const rtattr* rta) {
    switch (rta->rta_type) {
      case IFLA_IFNAME:
        link.row.name = attributeText(rta);
        break;
      case IFLA_ADDRESS:
        link.address.assign(static_cast<const char*>(RTA_DATA(rta)), RTA_PAYLOAD(rta));
        break;
      case IFLA_OPERSTATE:
        if (RTA_PAYLOAD(rta) >= 1) link.operState = *static_cast<const uint8_t*>(RTA_DATA(rta));
        break;
      case IFLA_STATS64:
        if (RTA_PAYLOAD(rta) >= 4 * sizeof(uint64_t)) {
          // rx_packets, tx_packets, rx_bytes, tx_bytes lead the structure; copy to stay aligned.
          uint64_t head[4];
          std::memcpy(head, RTA_DATA(rta), sizeof head);
          link.row.rx = head[2];
          link.row.tx = head[3];
          haveStats64 = true;
        }
        break;
      case IFLA_STATS:
        if (!haveStats64 && RTA_PAYLOAD(rta) >= 4 * sizeof(uint32_t)) {
          uint32_t head[4];
          std::memcpy(head, RTA_DATA(rta), sizeof head);
          link.row.rx = head[2];
          link.row.tx = head[3];
        }
        break;
      case IFLA_LINKINFO:
        forEachAttribute(RTA_DATA(rta), RTA_PAYLOAD(rta), [&](const rtattr* inner) {
          if (inner->rta_type == IFLA_INFO_KIND) link.facts.kind = attributeText(inner);
        });
        break;
      case IFLA_PARENT_DEV_NAME:
        link.hasParent = true;
        break;
      default:
        break;
    }
  });
  return link;
}

// A notice of the kernel (it carries the sequence number of whoever made the change) that may
// move the route toward the probe address: a route, an address or a link that came, went or
// changed state. A late answer to an earlier request of ours counts too: one lookup more. (IPv4 routes that go with a
// link going down or an address being removed go without a notice of their own.)
bool movesRoutes(const nlmsghdr* h) {
  switch (h->nlmsg_type) {
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
    case RTM_NEWADDR:
    case RTM_DELADDR:
    case RTM_NEWLINK:
    case RTM_DELLINK:
      return true;
    default:
      return false;
  }
}

// The link dump: every RTM_NEWLINK until NLMSG_DONE. False when the dump failed. Notices
// queued on the socket before the answer set `routesMoved`.
bool dumpLinks(int fd, uint32_t seq, std::vector<char>& buffer, std::vector<DumpedLink>& links, bool& routesMoved) {
  struct {
    nlmsghdr h;
    ifinfomsg i;
  } req{};
  req.h.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  req.h.nlmsg_type = RTM_GETLINK;
  req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  req.h.nlmsg_seq = seq;
  req.i.ifi_family = AF_UNSPEC;
  if (!send(fd, &req, sizeof req)) return false;

  for (;;) {
    const ssize_t n = receive(fd, buffer);
    if (n <= 0) return false;
    auto len = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_seq != req.h.nlmsg_seq) {
        if (movesRoutes(h)) routesMoved = true;
        continue;
      }
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;
      if (h->nlmsg_flags & NLM_F_DUMP_INTR) return false;  // the table changed mid-dump
      if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) continue;
      links.push_back(parseLink(h));
    }
  }
}

// The output interface of the route toward 1.1.1.1, 0 when there is none, -1 when the
// socket failed.
int routeInterface(int fd, uint32_t seq, std::vector<char>& buffer, bool& routesMoved) {
  struct {
    nlmsghdr h;
    rtmsg r;
    char attrs[RTA_SPACE(sizeof(uint32_t))];
  } req{};
  req.h.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_SPACE(sizeof(uint32_t));
  req.h.nlmsg_type = RTM_GETROUTE;
  req.h.nlmsg_flags = NLM_F_REQUEST;
  req.h.nlmsg_seq = seq;
  req.r.rtm_family = AF_INET;
  req.r.rtm_dst_len = 32;
  auto* dst = reinterpret_cast<rtattr*>(req.attrs);
  dst->rta_type = RTA_DST;
  dst->rta_len = RTA_LENGTH(sizeof(uint32_t));
  const uint32_t address = htonl(kBestRouteProbeIpv4);
  std::memcpy(RTA_DATA(dst), &address, sizeof address);
  if (!send(fd, &req, req.h.nlmsg_len)) return -1;

  for (;;) {
    const ssize_t n = receive(fd, buffer);
    if (n <= 0) return -1;
    auto len = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_seq != req.h.nlmsg_seq) {
        if (movesRoutes(h)) routesMoved = true;
        continue;
      }
      if (h->nlmsg_type == NLMSG_ERROR) return 0;  // no route (ENETUNREACH) or refused
      if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) continue;
      const auto* r = static_cast<const rtmsg*>(NLMSG_DATA(h));
      // Unreachable, blackhole and prohibit routes carry no usable interface.
      if (r->rtm_type != RTN_UNICAST && r->rtm_type != RTN_LOCAL) return 0;
      int oif = 0;
      forEachAttribute(RTM_RTA(r), h->nlmsg_len - NLMSG_LENGTH(sizeof(rtmsg)), [&](const rtattr* rta) {
        if (rta->rta_type == RTA_OIF && RTA_PAYLOAD(rta) >= sizeof(uint32_t)) {
          uint32_t v;
          std::memcpy(&v, RTA_DATA(rta), sizeof v);
          oif = static_cast<int>(v);
        }
      });
      return oif;
    }
  }
}

}  // namespace

int32_t IanaInterfaceType(const LinkFacts& link) {
  const bool wwan = link.devType == "wwan" || link.kind == "wwan";
  switch (link.arphrd) {
    case ARPHRD_LOOPBACK:
      return kIanaLoopback;
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
      if (link.devType == "wlan") return kIanaIeee80211;
      if (wwan) return kIanaWwanPp;
      return kIanaEthernet;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
      return kIanaIeee80211;
    case ARPHRD_PPP:
      return kIanaPpp;
    case ARPHRD_RAWIP:
      return kIanaWwanPp;
    case ARPHRD_NONE:
    case ARPHRD_VOID:
      return wwan ? kIanaWwanPp : kIanaPropVirtual;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
      return kIanaTunnel;
    case ARPHRD_INFINIBAND:
      return kIanaInfiniband;
    case ARPHRD_IEEE1394:
      return kIanaIeee1394;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
      return kIanaSlip;
    case ARPHRD_IEEE802154:
      return kIanaIeee802154;
    default:
      return kIanaOther;
  }
}

uint64_t InterfaceLuid(int32_t ianaType, int ifindex, std::string_view name, std::string_view hardwareAddress) {
  // FNV-1a over the name and the address, folded to the 16 free bits.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::string_view bytes) {
    for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  };
  mix(name);
  mix(std::string_view("\0", 1));
  mix(hardwareAddress);
  const uint64_t tag = (h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)) & 0xFFFF;
  return (static_cast<uint64_t>(static_cast<uint16_t>(ianaType)) << 48) | (tag << 32) | static_cast<uint32_t>(ifindex);
}

InterfaceReader::~InterfaceReader() { closeSocket(); }

void InterfaceReader::closeSocket() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

InterfaceTable InterfaceReader::read() {
  std::lock_guard lock(mutex_);
  InterfaceTable table;
  // A dump torn by a concurrent change of the table is read again rather than answered
  // half. One cut short may still be running on its socket, and the kernel refuses a second
  // dump there: it is read again on a new socket. Every request has its own sequence number,
  // so whatever an earlier one left on the kept socket is skipped.
  std::vector<DumpedLink> links;
  bool ok = false;
  bool routesMoved = false;
  for (int attempt = 1; attempt <= 3 && !ok; ++attempt) {
    if (socket_ < 0) {
      socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
      if (socket_ < 0) return table;
      if (buffer_.size() < 64 * 1024) buffer_.resize(64 * 1024);
      // The kernel's notices of changes to routes, addresses and links, so the route is
      // looked up again only when one came; without them, at every reading.
      sockaddr_nl local{};
      local.nl_family = AF_NETLINK;
      local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV4_IFADDR;
      notices_ = ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
      routeKnown_ = false;
    }
    links.clear();
    ok = dumpLinks(socket_, ++sequence_, buffer_, links, routesMoved);
    if (!ok) closeSocket();
  }
  if (!ok) return table;
  table.read = true;

  const bool parentAttribute = kernelReportsParentDevice();
  std::map<std::pair<int, std::string>, Device> present;
  table.rows.reserve(links.size());
  for (auto& link : links) {
    InterfaceRow& row = link.row;
    // What sysfs says about a device does not change while the interface lives; an index
    // reused by a new interface comes with a name of its own or after the old one was seen gone.
    auto key = std::make_pair(row.ifindex, row.name);
    auto known = devices_.find(key);
    Device device;
    if (known != devices_.end()) {
      device = known->second;
    } else {
      device.hardware = parentAttribute ? link.hasParent : sysfsHasDevice(row.name);
      // Only a device can make an Ethernet-framed or bare-IP link a Wi-Fi or mobile one.
      if (device.hardware && (link.facts.arphrd == ARPHRD_ETHER || link.facts.arphrd == ARPHRD_NONE))
        device.devType = sysfsDevType(row.name);
    }
    row.hardware = device.hardware;
    link.facts.devType = device.devType;
    present.emplace(std::move(key), std::move(device));
    row.type = IanaInterfaceType(link.facts);
    row.luid = InterfaceLuid(row.type, row.ifindex, row.name, link.address);
    row.filter = false;
    // Links without carrier reporting (loopback, tun, many virtual ones) say "unknown" while
    // they work; the kernel itself counts that as operational when the link is up.
    const bool adminUp = (link.flags & IFF_UP) != 0;
    row.up = link.operState == IF_OPER_UP ||
             (link.operState == IF_OPER_UNKNOWN && adminUp && (link.flags & IFF_LOWER_UP) != 0);
    table.rows.push_back(std::move(row));
  }
  devices_ = std::move(present);

  // A notice that came after the answer to the dump waits on the socket for the next reading.
  if (!notices_ || !routeKnown_ || routesMoved) {
    routeIndex_ = routeInterface(socket_, ++sequence_, buffer_, routesMoved);
    routeKnown_ = routeIndex_ >= 0;
    if (routeIndex_ < 0) closeSocket();
  }
  if (routeIndex_ > 0) {
    for (const auto& row : table.rows) {
      if (row.ifindex == routeIndex_) {
        table.best = row.luid;
        break;
      }
    }
  }
  return table;
}

InterfaceTable ReadInterfaceTable() {
  InterfaceReader reader;
  return reader.read();
}

EncodableValue InterfaceTableValue(const InterfaceTable& table) {
  EncodableList rows;
  if (table.read) {
    rows.reserve(table.rows.size());
    for (const auto& r : table.rows) {
      // Filled key by key: GCC 12 misreads brace-built maps of variants as uninitialised.
      EncodableMap row;
      row.emplace(kRowLuid, static_cast<int64_t>(r.luid));
      row.emplace(kRowName, r.name);
      row.emplace(kRowType, r.type);
      row.emplace(kRowHardware, r.hardware);
      row.emplace(kRowFilter, r.filter);
      row.emplace(kRowUp, r.up);
      row.emplace(kRowRx, static_cast<int64_t>(r.rx));
      row.emplace(kRowTx, static_cast<int64_t>(r.tx));
      rows.emplace_back(std::move(row));
    }
  }
  EncodableValue best;
  if (table.read && table.best) best = EncodableValue(static_cast<int64_t>(*table.best));
  EncodableMap reply;
  reply.emplace(kKeyRows, std::move(rows));
  reply.emplace(kKeyBest, std::move(best));
  return EncodableValue(std::move(reply));
}

ByteList InterfaceTableReply(const InterfaceTable& table) {
  // A map is written in its keys' order, which a map of the row's fields gives for free.
  using Field = EncodableValue (*)(const InterfaceRow&);
  static const std::map<EncodableValue, Field> kRowFields{
      {kRowLuid, [](const InterfaceRow& r) { return EncodableValue(static_cast<int64_t>(r.luid)); }},
      {kRowName, [](const InterfaceRow& r) { return EncodableValue(r.name); }},
      {kRowType, [](const InterfaceRow& r) { return EncodableValue(r.type); }},
      {kRowHardware, [](const InterfaceRow& r) { return EncodableValue(r.hardware); }},
      {kRowFilter, [](const InterfaceRow& r) { return EncodableValue(r.filter); }},
      {kRowUp, [](const InterfaceRow& r) { return EncodableValue(r.up); }},
      {kRowRx, [](const InterfaceRow& r) { return EncodableValue(static_cast<int64_t>(r.rx)); }},
      {kRowTx, [](const InterfaceRow& r) { return EncodableValue(static_cast<int64_t>(r.tx)); }}};
  static const EncodableValue kRows(kKeyRows);
  static const EncodableValue kBest(kKeyBest);

  const size_t rowCount = table.read ? table.rows.size() : 0;
  ByteList out;
  // Tag, eight keys and values: well under 128 bytes a row besides its name.
  out.reserve(32 + rowCount * 128);
  out.push_back(0);  // success
  auto writeRows = [&] {
    StandardMessageCodec::encodeInto(kRows, out);
    StandardMessageCodec::encodeListHeaderInto(rowCount, out);
    for (size_t i = 0; i < rowCount; ++i) {
      StandardMessageCodec::encodeMapHeaderInto(kRowFields.size(), out);
      for (const auto& [key, field] : kRowFields) {
        StandardMessageCodec::encodeInto(key, out);
        StandardMessageCodec::encodeInto(field(table.rows[i]), out);
      }
    }
  };
  auto writeBest = [&] {
    StandardMessageCodec::encodeInto(kBest, out);
    EncodableValue best;
    if (table.read && table.best) best = EncodableValue(static_cast<int64_t>(*table.best));
    StandardMessageCodec::encodeInto(best, out);
  };
  StandardMessageCodec::encodeMapHeaderInto(2, out);
  if (kRows < kBest) {
    writeRows();
    writeBest();
  } else {
    writeBest();
    writeRows();
  }
  return out;
}

}  // namespace vlm::host
