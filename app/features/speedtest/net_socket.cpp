// The timed connect of net_socket.h over either platform's calls (net_socket_sys.h).
#include "features/speedtest/net_socket.h"

#include <algorithm>

#include "features/speedtest/net_socket_sys.h"

namespace vlm::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Closer {
  NativeSocket socket;
  ~Closer() { closeSocket(socket); }
};

ConnectOutcome failed(std::string error) { return {ConnectOutcome::Kind::Failed, 0, std::move(error)}; }

ConnectOutcome connected(Clock::time_point from, Clock::time_point to) {
  return {
      ConnectOutcome::Kind::Connected, std::chrono::duration_cast<std::chrono::microseconds>(to - from).count(), {}};
}

}  // namespace

ConnectOutcome timedConnect(const IpEndpoint& to, std::chrono::milliseconds limit, const std::atomic<bool>* cancelled) {
  std::string error;
  const NativeSocket socket = sys::openNonBlocking(to, error);
  if (socket == kBadSocket) return failed(std::move(error));
  // Created only after the kBadSocket check, so a socket that failed to open is not closed; from
  // here on every return closes it.
  const Closer closer{socket};
  const auto t0 = Clock::now();
  const auto deadline = t0 + limit;
  switch (sys::startConnect(socket, to, error)) {
    case sys::Step::Done:
      return connected(t0, Clock::now());
    case sys::Step::Failed:
      return failed(std::move(error));
    case sys::Step::Pending:
      break;
  }
  for (;;) {
    const auto now = Clock::now();
    // The deadline is tested before the cancel flag, so a run that meets both reports TimedOut.
    // With a limit of 0, only a connect that finishes or fails at once gives another outcome.
    if (now >= deadline) return {ConnectOutcome::Kind::TimedOut, 0, {}};
    if (cancelled && cancelled->load()) return {ConnectOutcome::Kind::Cancelled, 0, {}};
    // Short slices, so that a cancel is seen soon; the clock is read the moment the wait ends.
    const auto slice =
        std::min<long long>(50, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
    // The 1 added to the slice makes up for the cast rounding down: with 0.4 ms left it waits 1 ms
    // rather than 0, which would spin. The wait may end just past the deadline, and a connect
    // found standing then still counts.
    const sys::Step step = sys::awaitConnect(socket, static_cast<int>(slice), error);
    const auto t1 = Clock::now();
    if (step == sys::Step::Failed) return failed(std::move(error));
    if (step == sys::Step::Done) return connected(t0, t1);
  }
}

}  // namespace vlm::platform
