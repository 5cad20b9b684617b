// An endpoint as the system's socket address, for both platform files of the socket layer.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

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
