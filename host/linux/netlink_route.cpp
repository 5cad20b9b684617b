#include "linux/netlink_route.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/desktop_wire.h"

namespace vlm::host {
namespace {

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
      // ENOBUFS too: notices, or the answer itself, were dropped; a new socket starts clean.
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

DumpedLink parseLink(const nlmsghdr* h) {
  DumpedLink link;
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
  link.index = static_cast<uint32_t>(info->ifi_index);
  link.operState = IF_OPER_UNKNOWN;
  link.facts.arphrd = info->ifi_type;
  link.flags = info->ifi_flags;
  bool haveStats64 = false;
  const size_t payload = h->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg));
  forEachAttribute(IFLA_RTA(info), payload, [&](const rtattr* rta) {
    switch (rta->rta_type) {
      case IFLA_IFNAME:
        link.name = attributeText(rta);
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
          link.rx = head[2];
          link.tx = head[3];
          haveStats64 = true;
        }
        break;
      case IFLA_STATS:
        if (!haveStats64 && RTA_PAYLOAD(rta) >= 4 * sizeof(uint32_t)) {
          uint32_t head[4];
          std::memcpy(head, RTA_DATA(rta), sizeof head);
          link.rx = head[2];
          link.tx = head[3];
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
// changed state. A late answer to an earlier request of ours counts too: one lookup more. (IPv4
// routes that go with a link going down or an address being removed go without a notice of their own.)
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

// Hears a notice: whether it may move the route, and which link went.
void hear(const nlmsghdr* h, RouteNotices& notices, const std::vector<DumpedLink>* listed) {
  if (movesRoutes(h)) notices.routesMoved = true;
  if (h->nlmsg_type != RTM_DELLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
  const auto index = static_cast<uint32_t>(static_cast<const ifinfomsg*>(NLMSG_DATA(h))->ifi_index);
  const bool wasListed =
      listed && std::any_of(listed->begin(), listed->end(), [index](const DumpedLink& l) { return l.index == index; });
  (listed && !wasListed ? notices.removedBefore : notices.removedAfter).push_back(index);
}

// Reads datagrams until `answer` has had the last message of request `seq`: it gets each of
// them and returns true at the last. Notices in between are heard. False when the socket failed.
template <typename Answer>
bool readAnswer(int fd, uint32_t seq, std::vector<char>& buffer, RouteNotices& notices,
                const std::vector<DumpedLink>* listed, Answer&& answer) {
  for (;;) {
    const ssize_t n = receive(fd, buffer);
    if (n <= 0) return false;
    auto len = static_cast<unsigned>(n);
    for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
      if (h->nlmsg_seq != seq) {
        hear(h, notices, listed);
        continue;
      }
      if (answer(h)) return true;
    }
  }
}

}  // namespace

int OpenRouteSocket(bool& notices) {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  // The kernel's notices of changes to routes, addresses and links: the route is looked up
  // again only when one came, and a link that went is known to be gone.
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV4_IFADDR;
  notices = ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  return fd;
}

DumpResult DumpLinks(int fd, uint32_t seq, std::vector<char>& buffer, std::vector<DumpedLink>& links,
                     RouteNotices& notices) {
  struct {
    nlmsghdr h;
    ifinfomsg i;
  } req{};
  req.h.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  req.h.nlmsg_type = RTM_GETLINK;
  req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  req.h.nlmsg_seq = seq;
  req.i.ifi_family = AF_UNSPEC;
  if (!send(fd, &req, sizeof req)) return DumpResult::Failed;

  bool torn = false, failed = false;
  const bool answered = readAnswer(fd, seq, buffer, notices, &links, [&](const nlmsghdr* h) {
    if (h->nlmsg_type == NLMSG_DONE) return true;
    if (h->nlmsg_type == NLMSG_ERROR) return failed = true;
    // The table changed mid-dump: read on to the end, so the socket can be asked again.
    if (h->nlmsg_flags & NLM_F_DUMP_INTR) torn = true;
    if (!torn && h->nlmsg_type == RTM_NEWLINK && h->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg)))
      links.push_back(parseLink(h));
    return false;
  });
  if (!answered || failed) return DumpResult::Failed;
  return torn ? DumpResult::Torn : DumpResult::Done;
}

int RouteInterface(int fd, uint32_t seq, std::vector<char>& buffer, RouteNotices& notices) {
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

  int oif = 0;
  const bool answered = readAnswer(fd, seq, buffer, notices, nullptr, [&](const nlmsghdr* h) {
    if (h->nlmsg_type == NLMSG_ERROR) return true;  // no route (ENETUNREACH) or refused
    if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return false;
    const auto* r = static_cast<const rtmsg*>(NLMSG_DATA(h));
    // Unreachable, blackhole and prohibit routes carry no usable interface.
    if (r->rtm_type != RTN_UNICAST && r->rtm_type != RTN_LOCAL) return true;
    forEachAttribute(RTM_RTA(r), h->nlmsg_len - NLMSG_LENGTH(sizeof(rtmsg)), [&](const rtattr* rta) {
      if (rta->rta_type == RTA_OIF && RTA_PAYLOAD(rta) >= sizeof(uint32_t)) {
        uint32_t v;
        std::memcpy(&v, RTA_DATA(rta), sizeof v);
        oif = static_cast<int>(v);
      }
    });
    return true;
  });
  return answered ? oif : -1;
}

}  // namespace vlm::host
