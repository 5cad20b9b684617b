// The socket work of the speed test that Qt and curl do not offer: a connect timed by the
// monotonic clock (latency), sockets opened for curl without being inherited by child
// processes, and the bytes a connection's peer has acknowledged (upload speed). Qt-free;
// net_socket.cpp holds what both systems share, net_socket_posix.cpp and net_socket_win.cpp
// the two systems' calls. Any thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vlm::platform {

#ifdef _WIN32
using NativeSocket = std::uintptr_t;  // SOCKET
inline constexpr NativeSocket kBadSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket kBadSocket = -1;
#endif

struct IpEndpoint {
  bool v6 = false;
  std::array<std::uint8_t, 16> address{};  // network order; IPv4 in the first 4 bytes
  std::uint16_t port = 0;
};

struct ConnectOutcome {
  enum class Kind { Connected, Failed, TimedOut, Cancelled };
  Kind kind = Kind::Failed;
  std::int64_t micros = 0;  // connect call to the moment the connection stood (Connected)
  std::string error;        // the system's words (Failed)
};

// Connects without blocking and waits in short slices, so that `cancelled` is seen within
// about 50 ms; the socket is closed again at once.
ConnectOutcome timedConnect(const IpEndpoint& to, std::chrono::milliseconds limit, const std::atomic<bool>* cancelled);

// A stream socket for curl's open-socket hook, not inherited by started programs.
NativeSocket openSocket(int family, int type, int protocol);
int closeSocket(NativeSocket socket);

// Bytes of this connection that the peer has acknowledged; -1 where the system cannot say.
std::int64_t bytesAcknowledged(NativeSocket socket);

// For systems that cannot say: at most how many of the bytes written to this connection the
// system may still hold unacknowledged (its send buffer as sized now). -1 when unknown
// (Windows, which buffers beyond what it reports).
std::int64_t sendBufferLimit(NativeSocket socket);

}  // namespace vlm::platform
