#ifdef _WIN32
// SIO_TCP_INFO is declared from Windows 10 1703 on; older systems refuse the call at run time
// and the counter reads as unknown.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000003
#endif
#include "features/speedtest/net_socket_sys.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>

#include "features/speedtest/socket_address.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vlm::platform {

namespace {

void startWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);  // kept for the life of the process
  });
}

std::string systemText(int err) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n && text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<size_t>(std::max(size, 0)));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  }
  if (text) LocalFree(text);
  return out.empty() ? "error " + std::to_string(err) : out;
}

}  // namespace

namespace sys {

NativeSocket openNonBlocking(const IpEndpoint& to, std::string& error) {
  startWinsock();
  const SOCKET s =
      WSASocketW(to.v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = systemText(WSAGetLastError());
    return kBadSocket;
  }
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    error = systemText(WSAGetLastError());
    closesocket(s);
    return kBadSocket;
  }
  return static_cast<NativeSocket>(s);
}

Step startConnect(NativeSocket socket, const IpEndpoint& to, std::string& error) {
  sockaddr_storage ss;
  const int len = toSocketAddress(to, ss);
  if (connect(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&ss), len) == 0) return Step::Done;
  const int started = WSAGetLastError();
  if (started == WSAEWOULDBLOCK || started == WSAEINPROGRESS) return Step::Pending;
  error = systemText(started);
  return Step::Failed;
}

Step awaitConnect(NativeSocket socket, int sliceMs, std::string& error) {
  const SOCKET s = static_cast<SOCKET>(socket);
  // A refused connect shows in the except set, not the write set.
  fd_set writable, failedSet;
  FD_ZERO(&writable);
  FD_ZERO(&failedSet);
  FD_SET(s, &writable);
  FD_SET(s, &failedSet);
  timeval wait{0, static_cast<long>(sliceMs) * 1000};
  const int rc = select(0, nullptr, &writable, &failedSet, &wait);
  if (rc == SOCKET_ERROR) {
    error = systemText(WSAGetLastError());
    return Step::Failed;
  }
  if (rc == 0) return Step::Pending;
  int err = 0;
  int errLen = sizeof(err);
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &errLen);
  if (err == 0 && !FD_ISSET(s, &failedSet)) return Step::Done;
  error = systemText(err != 0 ? err : WSAECONNREFUSED);
  return Step::Failed;
}

}  // namespace sys

NativeSocket openSocket(int family, int type, int protocol) {
  startWinsock();
  const SOCKET s = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return s == INVALID_SOCKET ? kBadSocket : static_cast<NativeSocket>(s);
}

int closeSocket(NativeSocket socket) { return closesocket(static_cast<SOCKET>(socket)); }

std::int64_t bytesAcknowledged(NativeSocket socket) {
  // Windows 10 1703 and later: what went out less what is still unacknowledged.
  DWORD version = 0;
  TCP_INFO_v0 info{};
  DWORD returned = 0;
  if (WSAIoctl(static_cast<SOCKET>(socket), SIO_TCP_INFO, &version, sizeof(version), &info, sizeof(info), &returned,
               nullptr, nullptr) != 0 ||
      returned < sizeof(info)) {
    return -1;
  }
  return static_cast<std::int64_t>(info.BytesOut) - static_cast<std::int64_t>(info.BytesInFlight);
}

std::int64_t sendBufferLimit(NativeSocket) {
  // Unknown: with dynamic send buffering the system queues more than SO_SNDBUF says, and its
  // ideal send backlog is no bound either (Wine answers a constant 64 KB over a 4 MB buffer).
  // The upload then counts only requests the server has answered.
  return -1;
}

}  // namespace vlm::platform
#endif
