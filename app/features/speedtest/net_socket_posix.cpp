/*
 * Takes a connect through three steps for a caller that keeps the clock and closes the socket:
 * open it non-blocking, start the connect, then poll it slice by slice. A failed step leaves the
 * system's words in error, which is otherwise untouched. The other calls open and close plain
 * sockets and read the kernel's figures on sent data.
 */
#ifndef _WIN32
#include "features/speedtest/net_socket_sys.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/tcp.h>
#endif

#include "features/speedtest/socket_address.h"

namespace vlm::platform {

namespace {

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

namespace sys {

NativeSocket openNonBlocking(const IpEndpoint& to, std::string& error) {
  const int fd = ::socket(to.v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) error = errnoText(errno);
  return fd < 0 ? kBadSocket : fd;
}

Step startConnect(NativeSocket socket, const IpEndpoint& to, std::string& error) {
  sockaddr_storage ss;
  const socklen_t len = toSocketAddress(to, ss);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&ss), len) == 0) return Step::Done;
  if (errno == EINPROGRESS) return Step::Pending;
  error = errnoText(errno);
  return Step::Failed;
}

Step awaitConnect(NativeSocket socket, int sliceMs, std::string& error) {
  pollfd p{socket, POLLOUT, 0};
  const int rc = ::poll(&p, 1, sliceMs);
  if (rc < 0) {
    // A signal cut the wait short, which says nothing about the connect; Pending sends the caller
    // back to its deadline and cancel checks.
    if (errno == EINTR) return Step::Pending;
    error = errnoText(errno);
    return Step::Failed;
  }
  if (rc == 0) return Step::Pending;
  // poll also wakes for a connect that failed, so only SO_ERROR tells the two apart.
  int err = 0;
  socklen_t errLen = sizeof(err);
  ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &err, &errLen);
  if (err == 0) return Step::Done;
  error = errnoText(err);
  return Step::Failed;
}

}  // namespace sys

NativeSocket openSocket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }

int closeSocket(NativeSocket socket) { return ::close(socket); }

std::int64_t bytesAcknowledged(NativeSocket socket) {
#ifdef __linux__
  tcp_info info{};
  socklen_t len = sizeof(info);
  // An older kernel fills in a shorter struct. Without the length check its missing counter would
  // read as 0 bytes instead of unknown.
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
      len >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked)) {
    return static_cast<std::int64_t>(info.tcpi_bytes_acked);
  }
#else
  (void)socket;
#endif
  return -1;
}

std::int64_t sendBufferLimit(NativeSocket socket) {
  int size = 0;
  socklen_t len = sizeof(size);
  if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &len) != 0 || size < 0) return -1;
  return size;
}

}  // namespace vlm::platform
#endif
