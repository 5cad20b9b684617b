#pragma once
// The IANA interface type of a Linux link, as the system's own interface table would give it.
// Qt-free.
#include <cstdint>
#include <string>

namespace vlm::host {

// What the kernel says about a link, as far as its IANA type depends on it.
struct LinkFacts {
  uint16_t arphrd = 0;  // ifinfomsg.ifi_type
  std::string kind;     // IFLA_INFO_KIND ("veth", "wireguard", "wwan", ...), may be empty
  std::string devType;  // DEVTYPE of the backing device ("wlan", "wwan", ...), may be empty
};

// IANA ifType for a Linux link: 6 Ethernet, 71 IEEE 802.11, 24 software loopback, 243 mobile
// broadband, 23 PPP, 131 tunnel, 53 other virtual (tun, WireGuard), 1 anything else.
int32_t IanaInterfaceType(const LinkFacts& link);

}  // namespace vlm::host
