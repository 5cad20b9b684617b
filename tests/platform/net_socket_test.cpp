// The speed test's socket layer on this system: the timed connect's four outcomes and the
// acknowledged-bytes counter, against sockets of the test's own on loopback. The same file
// runs natively and, cross-built, under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using Fd = SOCKET;
static void closeFd(Fd s) { closesocket(s); }
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
using Fd = int;
static void closeFd(Fd s) { ::close(s); }
#endif

#include "features/speedtest/net_socket.h"

using namespace vlm::platform;
using Kind = ConnectOutcome::Kind;

namespace {

// A listening socket on 127.0.0.1 with the given backlog, on a free port.
struct Listener {
  Fd fd;
  std::uint16_t port = 0;
  explicit Listener(int backlog) {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, backlog);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { closeFd(fd); }
  IpEndpoint endpoint() const {
    IpEndpoint e;
    e.address = {127, 0, 0, 1};
    e.port = port;
    return e;
  }
};

}  // namespace

TEST(NetSocket, ConnectToAListenerIsTimed) {
  Listener l(8);
  const ConnectOutcome o = timedConnect(l.endpoint(), std::chrono::milliseconds(2000), nullptr);
  ASSERT_EQ(o.kind, Kind::Connected) << o.error;
  EXPECT_GE(o.micros, 0);
  EXPECT_LT(o.micros, 2'000'000);
}

TEST(NetSocket, ConnectToAClosedPortFailsWithTheSystemsWords) {
  std::uint16_t port;
  {
    Listener l(1);
    port = l.port;
  }  // closed again: nothing listens there now
  IpEndpoint to;
  to.address = {127, 0, 0, 1};
  to.port = port;
  const ConnectOutcome o = timedConnect(to, std::chrono::milliseconds(3000), nullptr);
  EXPECT_EQ(o.kind, Kind::Failed);
  EXPECT_FALSE(o.error.empty());
}

TEST(NetSocket, AConnectThatNeverCompletesEndsAtItsLimitOrOnCancel) {
  // A listener that accepts nothing and whose queue is full drops further handshakes.
  Listener l(0);
  std::vector<Fd> fillers;
  for (int i = 0; i < 8; ++i) {
    Fd f = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(l.port);
#ifdef _WIN32
    u_long nb = 1;
    ioctlsocket(f, FIONBIO, &nb);
#else
    // A send time-out, so that a dropped handshake holds the test only briefly.
    struct timeval tv {
      0, 200000
    };
    setsockopt(f, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
#endif
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  const auto t0 = std::chrono::steady_clock::now();
  const ConnectOutcome timed = timedConnect(l.endpoint(), std::chrono::milliseconds(300), nullptr);
  const auto took = std::chrono::steady_clock::now() - t0;
  if (timed.kind == Kind::Connected) {
    for (Fd f : fillers) closeFd(f);
    GTEST_SKIP() << "this system completes handshakes past a full queue";
  }
  EXPECT_EQ(timed.kind, Kind::TimedOut) << timed.error;
  EXPECT_GE(took, std::chrono::milliseconds(300));

  std::atomic<bool> cancelled{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancelled = true;
  });
  const ConnectOutcome stopped = timedConnect(l.endpoint(), std::chrono::milliseconds(10000), &cancelled);
  canceller.join();
  EXPECT_EQ(stopped.kind, Kind::Cancelled);
  for (Fd f : fillers) closeFd(f);
}

TEST(NetSocket, AcknowledgedBytesFollowWhatThePeerTookOrAreUnknown) {
  Listener l(8);
  const NativeSocket s = openSocket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, kBadSocket);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(l.port);
  ASSERT_EQ(connect(static_cast<Fd>(s), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  Fd peer = accept(l.fd, nullptr, nullptr);
  const std::vector<char> block(64 * 1024, 'x');
  ASSERT_EQ(send(static_cast<Fd>(s), block.data(), static_cast<int>(block.size()), 0), static_cast<int>(block.size()));
  std::vector<char> sink(block.size());
  size_t got = 0;
  while (got < block.size()) {
    const int n = recv(peer, sink.data(), static_cast<int>(sink.size()), 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ASSERT_EQ(got, block.size());
  std::int64_t acked = -1;
  for (int i = 0; i < 100; ++i) {  // the last acknowledgement may still be on its way
    acked = bytesAcknowledged(s);
    if (acked < 0 || acked >= static_cast<std::int64_t>(block.size())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#ifdef __linux__
  ASSERT_GE(acked, 0) << "Linux always reports acknowledged bytes";
#endif
  if (acked >= 0) {
    // Never more than was sent (a handshake byte at most), never less once the peer has it all.
    EXPECT_GE(acked, static_cast<std::int64_t>(block.size()));
    EXPECT_LE(acked, static_cast<std::int64_t>(block.size()) + 1);
  }
  closeFd(peer);
  EXPECT_EQ(closeSocket(s), 0);
}

// A peer that reads nothing: the sender writes until the system takes no more. What it wrote
// less the send buffer's bound is never more than what reached the peer, while what it wrote
// is more (counting written bytes counts the buffer).
TEST(NetSocket, TheSendBufferBoundLeavesOnlyWhatReachedThePeer) {
  Listener l(8);
  const NativeSocket s = openSocket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, kBadSocket);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(l.port);
  ASSERT_EQ(connect(static_cast<Fd>(s), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  Fd peer = accept(l.fd, nullptr, nullptr);
#ifdef _WIN32
  u_long nonBlocking = 1;
  ioctlsocket(static_cast<Fd>(s), FIONBIO, &nonBlocking);
#else
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
#endif
  const std::vector<char> block(16 * 1024, 'x');
  std::int64_t written = 0;
  for (int idle = 0; idle < 5;) {
    const int n = send(static_cast<Fd>(s), block.data(), static_cast<int>(block.size()), 0);
    if (n > 0) {
      written += n;
      idle = 0;
    } else {
      ++idle;  // full: give the system a moment to move data on, then try again
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
#ifdef _WIN32
  u_long queued = 0;
  ASSERT_EQ(ioctlsocket(peer, FIONREAD, &queued), 0);
#else
  int queued = 0;
  ASSERT_EQ(ioctl(peer, FIONREAD, &queued), 0);
#endif
  const std::int64_t limit = sendBufferLimit(s);
  std::printf("written %lld, at the peer %lld, send buffer bound %lld\n", static_cast<long long>(written),
              static_cast<long long>(queued), static_cast<long long>(limit));
  EXPECT_GT(written, static_cast<std::int64_t>(queued));
#ifdef _WIN32
  // Unknown here: the upload then counts only answered requests.
  EXPECT_EQ(limit, -1);
#else
  ASSERT_GE(limit, 0);
  EXPECT_LE(written - limit, static_cast<std::int64_t>(queued));
#endif
  closeFd(peer);
  EXPECT_EQ(closeSocket(s), 0);
}
