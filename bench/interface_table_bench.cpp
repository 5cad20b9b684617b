// One "getInterfaces" reading with 32 interfaces, in microseconds, beside two other ways a
// Linux program reads interface counters: getifaddrs() and parsing /proc/net/dev.
// Needs root: the interfaces live in a network namespace made for the run.
//   cmake --build build --target bench_interface_table && sudo build/bench/bench_interface_table
#include <fcntl.h>
#include <ifaddrs.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "linux/interface_table.h"

namespace {

bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Stats {
  double median, p90, mean;
};

// Times each call on its own and sorts the times, so the percentiles are plain indexes: with 2000
// rounds the median is us[1000] and p90 is us[1800]. The summed row counts use every result and
// reveal a reader that found nothing.
Stats measure(const std::function<size_t()>& read, int rounds) {
  std::vector<double> us;
  us.reserve(rounds);
  size_t sink = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    sink += read();
    const auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  if (sink == 0) std::puts("(nothing read)");
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  return {us[us.size() / 2], us[us.size() * 9 / 10], sum / us.size()};
}

size_t readProcNetDev() {
  const int fd = ::open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::string text;
  char buf[8192];
  // One read may return only part of the table, so it repeats until 0 or an error.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  size_t rows = 0;
  unsigned long long rx = 0, tx = 0, skip = 0;
  char name[64];
  // The inner find ends the first heading line and the outer one the second, so pos + 1 is the
  // start of the first interface. After the last newline sscanf meets an empty string and adds no
  // row.
  for (size_t pos = text.find('\n', text.find('\n') + 1); pos != std::string::npos; pos = text.find('\n', pos + 1)) {
    // Ten conversions are the name and nine numbers: received bytes come first, sent bytes ninth.
    // The width 63 leaves room for the terminator in name[64].
    if (std::sscanf(text.c_str() + pos + 1, " %63[^:]: %llu %llu %llu %llu %llu %llu %llu %llu %llu", name, &rx, &skip,
                    &skip, &skip, &skip, &skip, &skip, &skip, &tx) == 10)
      ++rows;
  }
  return rows;
}

size_t readGetifaddrs() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return 0;
  size_t rows = 0;
  // The list also has entries for IP addresses. Only the AF_PACKET ones carry link counters, so an
  // interface with several addresses still counts once. ifa_addr may be null.
  for (ifaddrs* a = list; a; a = a->ifa_next)
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET && a->ifa_data) ++rows;
  ::freeifaddrs(list);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (::geteuid() != 0) {
    std::fprintf(stderr, "bench_interface_table: needs root (it makes a network namespace)\n");
    return 2;
  }
  // The process id keeps the names of parallel runs apart.
  const std::string ns = "vlmbench" + std::to_string(::getpid());
  if (!sh("ip netns add " + ns)) return 2;
  // lo, 15 veth pairs and one bridge: 32 interfaces.
  bool ok = true;
  for (int i = 0; i < 15 && ok; ++i)
    ok = sh("ip -n " + ns + " link add bva" + std::to_string(i) + " type veth peer name bvb" + std::to_string(i));
  ok = ok && sh("ip -n " + ns + " link add bbr type bridge") && sh("ip -n " + ns + " link set lo up");
  const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  // setns moves the calling thread, here the main one, so all the readers below see the same new
  // interfaces.
  if (!ok || fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
    sh("ip netns del " + ns);
    std::fprintf(stderr, "bench_interface_table: could not set up the namespace\n");
    return 2;
  }
  ::close(fd);

  // An extra reading before the timed ones, to print how many interfaces there really are.
  const auto table = vlm::host::ReadInterfaceTable();
  std::printf("interfaces: %zu, rounds: %d\n", table.rows.size(), rounds);
  const Stats ours = measure([] { return vlm::host::ReadInterfaceTable().rows.size(); }, rounds);
  // Reads the table again as well, so the cost of writing the reply is the difference from the row
  // above.
  const Stats reply =
      measure([] { return vlm::host::InterfaceTableReply(vlm::host::ReadInterfaceTable()).size(); }, rounds);
  const Stats ifaddrs = measure(readGetifaddrs, rounds);
  const Stats proc = measure(readProcNetDev, rounds);
  std::printf("%-44s %10s %10s %10s\n", "reading", "median us", "p90 us", "mean us");
  auto row = [](const char* what, const Stats& s) {
    std::printf("%-44s %10.1f %10.1f %10.1f\n", what, s.median, s.p90, s.mean);
  };
  row("rtnetlink dump + route lookup (ours)", ours);
  row("the same, written as the reply", reply);
  row("getifaddrs() (glibc, links and addresses)", ifaddrs);
  row("/proc/net/dev read and parsed (no types)", proc);
  // This removes the name; the namespace itself lasts until this process, still inside it, exits.
  sh("ip netns del " + ns);
  return 0;
}
