// An endpoint as the system's socket address, for both platform files of the socket layer.
// It names no system header of its own: each platform file includes it after its socket
// headers, so that nothing outside those two files depends on one system's.
#pragma once

#include <cstring>

#include "features/speedtest/net_socket.h"

namespace vlm::platform {

// Fills `ss` and returns the address's length.
inline int toSocketAddress(const IpEndpoint& to, sockaddr_storage& ss) {
  ss = {};
  if (to.v6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(to.port);
    std::memcpy(&a6->sin6_addr, to.address.data(), 16);
    return sizeof(sockaddr_in6);
  }
  auto* a4 = reinterpret_cast<sockaddr_in*>(&ss);
  a4->sin_family = AF_INET;
  a4->sin_port = htons(to.port);
  std::memcpy(&a4->sin_addr, to.address.data(), 4);
  return sizeof(sockaddr_in);
}

}  // namespace vlm::platform
