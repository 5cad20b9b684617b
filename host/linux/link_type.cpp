/*
 * Maps a link's ARPHRD type to an IANA ifType, using the device type and kind only where that
 * leaves doubt; InterfaceReader::read puts the result in the top 16 bits of the interface's id, so
 * changing a mapping changes ids too.
 */
#include "linux/link_type.h"

#include <linux/if_arp.h>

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

}  // namespace

int32_t IanaInterfaceType(const LinkFacts& link) {
  // Either source is enough: the reader looks up devType only for hardware links, so one without a
  // device can match by kind alone.
  const bool wwan = link.devType == "wwan" || link.kind == "wwan";
  switch (link.arphrd) {
    case ARPHRD_LOOPBACK:
      return kIanaLoopback;
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
      // Wi-Fi and mobile links can present Ethernet framing, so both tests must precede the
      // Ethernet fallback.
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
      // A tun link with neither mark gives 53; the same ARPHRD_NONE with kind "wwan" gives 243.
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

}  // namespace vlm::host
