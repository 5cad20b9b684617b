#ifndef _WIN32
#include "features/speedtest/net_socket.h"
#include "features/speedtest/socket_address.h"

#include <algorithm>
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

namespace vlm::platform {

namespace {

struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

ConnectOutcome failed(int err) { return {ConnectOutcome::Kind::Failed, 0, std::strerror(err)}; }

}  // namespace

ConnectOutcome timedConnect(const IpEndpoint& to, std::chrono::milliseconds limit, const std::atomic<bool>* cancelled) {
  sockaddr_storage ss;
  const socklen_t len = toSocketAddress(to, ss);
  const int fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed(errno);
  const Closer closer{fd};
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const auto deadline = t0 + limit;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
    return {ConnectOutcome::Kind::Connected,
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count(),
            {}};
  }
  if (errno != EINPROGRESS) return failed(errno);
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return {ConnectOutcome::Kind::TimedOut, 0, {}};
    if (cancelled && cancelled->load()) return {ConnectOutcome::Kind::Cancelled, 0, {}};
    // Short slices, so that a cancel is seen soon; the clock is read the moment poll returns.
    const auto slice =
        std::min<long long>(50, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
    pollfd p{fd, POLLOUT, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(slice));
    const auto t1 = Clock::now();
    if (rc < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (rc == 0) continue;
    int err = 0;
    socklen_t errLen = sizeof(err);
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen);
    if (err != 0) return failed(err);
    return {
        ConnectOutcome::Kind::Connected, std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count(), {}};
  }
}

NativeSocket openSocket(int family, int type, int protocol) { return ::socket(family, type | SOCK_CLOEXEC, protocol); }

int closeSocket(NativeSocket socket) { return ::close(socket); }

std::int64_t bytesAcknowledged(NativeSocket socket) {
#ifdef __linux__
  tcp_info info{};
  socklen_t len = sizeof(info);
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
