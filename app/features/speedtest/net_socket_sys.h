// The system calls below the timed connect of net_socket.h, one implementation per platform
// (net_socket_posix.cpp, net_socket_win.cpp); the clock, the deadline and the cancel checks
// live once in net_socket.cpp. Any thread.
#pragma once

#include <string>

#include "features/speedtest/net_socket.h"

namespace vlm::platform::sys {

enum class Step { Done, Pending, Failed };

// A non-blocking stream socket of the endpoint's family, not inherited by started programs;
// kBadSocket with the system's words in error.
NativeSocket openNonBlocking(const IpEndpoint& to, std::string& error);
// Starts the connect: Done when it stood at once, Pending while it goes on, Failed with the
// system's words.
Step startConnect(NativeSocket socket, const IpEndpoint& to, std::string& error);
// Waits at most sliceMs for a started connect: Done once it stands, Pending while it goes on
// (an interrupted wait included), Failed with the system's words.
Step awaitConnect(NativeSocket socket, int sliceMs, std::string& error);

}  // namespace vlm::platform::sys
