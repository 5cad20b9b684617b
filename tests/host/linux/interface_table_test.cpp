// "getInterfaces" against the kernel's own interface table: real interfaces in network
// namespaces made by the test, traffic over them, and the kernel's counters to compare.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_arp.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "codec/standard_codec.h"
#include "host_fixture.h"
#include "linux/interface_ids.h"
#include "linux/interface_table.h"
#include "linux/link_type.h"

using namespace vlm;
using namespace vlm::host;
using namespace vlm::test;

namespace {

// Runs a command; returns its standard output, or nullopt when it failed.
std::optional<std::string> run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::fprintf(stderr, "command failed: %s %s: %s\n", qPrintable(program), qPrintable(args.join(' ')),
                 p.readAllStandardError().constData());
    return std::nullopt;
  }
  return p.readAllStandardOutput().toStdString();
}

bool ip(const QString& line) { return run("ip", line.split(' ')).has_value(); }

class Netns {
 public:
  explicit Netns(const QString& name) : name_(name) {
    ip("netns del " + name_);  // a leftover of an interrupted run
    ok_ = ip("netns add " + name_);
    // No IPv6: its automatic traffic (router solicitations, MLD) would move the counters.
    if (ok_) ok_ = exec({"sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1", "net.ipv6.conf.default.disable_ipv6=1"});
  }
  ~Netns() {
    if (!name_.isEmpty()) ip("netns del " + name_);
  }
  bool ok() const { return ok_; }
  const QString& name() const { return name_; }
  QString path() const { return "/run/netns/" + name_; }

  bool exec(QStringList args) { return run("ip", QStringList{"netns", "exec", name_} + args).has_value(); }
  // A statistics counter as the kernel reports it inside the namespace.
  uint64_t counter(const QString& dev, const char* which) {
    auto out = run("ip", {"netns", "exec", name_, "cat", "/sys/class/net/" + dev + "/statistics/" + which});
    return out ? std::stoull(*out) : ~0ull;
  }
  int ifindex(const QString& dev) {
    auto out = run("ip", {"netns", "exec", name_, "cat", "/sys/class/net/" + dev + "/ifindex"});
    return out ? std::stoi(*out) : -1;
  }

 private:
  QString name_;
  bool ok_ = false;
};

// Moves the calling thread into a namespace for its lifetime, and back.
class InNetns {
 public:
  explicit InNetns(const QString& path) {
    original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    ok_ = original_ >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) ::close(fd);
  }
  ~InNetns() {
    if (original_ >= 0) {
      ::setns(original_, CLONE_NEWNET);
      ::close(original_);
    }
  }
  bool ok() const { return ok_; }

 private:
  int original_ = -1;
  bool ok_ = false;
};

// Sends `count` UDP datagrams of `size` bytes from inside the namespace.
bool sendUdp(const QString& netnsPath, const char* to, int count, int size) {
  bool ok = false;
  std::thread sender([&] {
    InNetns in(netnsPath);
    if (!in.ok()) return;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(9);
    ::inet_pton(AF_INET, to, &addr.sin_addr);
    std::vector<char> payload(static_cast<size_t>(size), 'v');
    int sent = 0;
    for (int i = 0; i < count; ++i)
      if (::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) > 0) ++sent;
    ::close(fd);
    ok = sent == count;
  });
  sender.join();
  return ok;
}

const EncodableMap* rowNamed(const EncodableValue& reply, const std::string& name) {
  const auto* rows = findKey(reply, "rows")->get<EncodableList>();
  for (const auto& r : *rows)
    if (*findKey(r, "name") == EncodableValue(name)) return r.get<EncodableMap>();
  return nullptr;
}

int64_t integer(const EncodableMap& row, const char* key) {
  return row.at(EncodableValue(key)).asInteger().value_or(-1);
}

bool flag(const EncodableMap& row, const char* key) { return row.at(EncodableValue(key)) == EncodableValue(true); }

// The host's end on a plain messenger, no window: "getInterfaces" needs nothing else.
class InterfaceChannel : public ::testing::Test {
 protected:
  MessengerPair messengers{[](std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  }};
  QTemporaryDir temp;
  std::unique_ptr<DesktopIntegration> desktop;
  std::unique_ptr<MethodChannel> app;

  void SetUp() override {
    DesktopIntegration::Options o;
    o.autostartDir = temp.path().toStdString();
    o.settingsBusAddress = "unix:path=" + temp.path() + "/no-bus";
    desktop = std::make_unique<DesktopIntegration>(messengers.host(), nullptr, o);
    app = std::make_unique<MethodChannel>(messengers.app(), "vlm/desktop");
  }

  EncodableValue getInterfaces() {
    std::optional<MethodResponse> r;
    app->invokeMethod("getInterfaces", {}, [&](MethodResponse x) { r = std::move(x); });
    EXPECT_TRUE(spinUntil([&] { return r.has_value(); }));
    EXPECT_TRUE(r && r->ok());
    return r ? r->result : EncodableValue();
  }

  bool root() const { return ::geteuid() == 0; }
};

}  // namespace

TEST(IanaType, LinuxLinksMapToTheirIanaTypes) {
  struct Case {
    uint16_t arphrd;
    const char* kind;
    const char* devType;
    int32_t iana;
  };
  const Case cases[] = {
      {ARPHRD_LOOPBACK, "", "", 24},
      {ARPHRD_ETHER, "", "", 6},      // a wired card
      {ARPHRD_ETHER, "veth", "", 6},  // virtual Ethernet is still Ethernet
      {ARPHRD_ETHER, "bridge", "", 6},
      {ARPHRD_ETHER, "", "wlan", 71},   // Wi-Fi cards are Ethernet-framed
      {ARPHRD_ETHER, "", "wwan", 243},  // USB modems in Ethernet mode
      {ARPHRD_IEEE80211_RADIOTAP, "", "", 71},
      {ARPHRD_IEEE80211, "", "", 71},
      {ARPHRD_RAWIP, "", "", 243},     // qmi_wwan / MHI modems
      {ARPHRD_NONE, "wwan", "", 243},  // the kernel's WWAN framework
      {ARPHRD_NONE, "", "wwan", 243},
      {ARPHRD_NONE, "tun", "", 53},  // VPN clients
      {ARPHRD_NONE, "wireguard", "", 53},
      {ARPHRD_PPP, "", "", 23},
      {ARPHRD_TUNNEL, "ipip", "", 131},
      {ARPHRD_TUNNEL6, "ip6tnl", "", 131},
      {ARPHRD_SIT, "sit", "", 131},
      {ARPHRD_IPGRE, "gre", "", 131},
      {ARPHRD_IP6GRE, "ip6gre", "", 131},
      {ARPHRD_INFINIBAND, "", "", 199},
      {ARPHRD_CAN, "vcan", "", 1},
      {0x1234, "", "", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IanaInterfaceType({c.arphrd, c.kind, c.devType}), c.iana)
        << c.arphrd << " " << c.kind << " " << c.devType;
}

// The rule that decides whether a link listed under an index is the interface known there.
TEST(InterfaceIdentity, AnotherInterfaceOnlyWhenTheKernelSaysSoOrCannotTell) {
  const std::string mac("\x02\x00\x00\x00\x00\x07", 6);
  KnownLink known;
  known.name = "eth1";
  known.address = mac;
  known.rx = 1000;
  known.tx = 500;
  known.listedLastTime = true;
  KnownLink missing = known;
  missing.listedLastTime = false;
  const SeenLink same{7, "eth1", mac, 1200, 600};
  const SeenLink renamed{7, "lan0", mac, 1200, 600};
  const SeenLink otherMac{7, "eth1", std::string_view("\x02\x00\x00\x00\x00\x08", 6), 1200, 600};
  const SeenLink rxBack{7, "eth1", mac, 999, 600};
  const SeenLink txBack{7, "eth1", mac, 1200, 499};
  const SeenLink bigger{7, "eth1", mac, 495'000'000, 600};  // same looks, a counter of its own
  struct Case {
    const char* what;
    const KnownLink* known;
    const SeenLink& now;
    bool removed;
    bool noticesMissed;
    bool another;
  };
  const Case cases[] = {
      {"nothing known", nullptr, same, false, false, true},
      {"missing from the last reading", &missing, same, false, false, true},
      {"the same, growing", &known, same, false, false, false},
      {"renamed", &known, renamed, false, false, false},
      {"new hardware address", &known, otherMac, false, false, false},
      {"removed, then one alike in its place", &known, same, true, false, true},
      {"removed, then one alike with a larger counter", &known, bigger, true, false, true},
      {"notices lost, the same", &known, same, false, true, false},
      {"notices lost, renamed", &known, renamed, false, true, true},
      {"notices lost, other hardware address", &known, otherMac, false, true, true},
      {"notices lost, received counter back", &known, rxBack, false, true, true},
      {"notices lost, sent counter back", &known, txBack, false, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsAnotherInterface(c.known, c.now, c.removed, c.noticesMissed), c.another) << c.what;
}

// Readings in a row: an id stays while the interface stays and never passes to a newcomer,
// however alike, so the meter books nothing of the newcomer's counter.
TEST(InterfaceIdentity, ANewcomerUnderAFreedIndexNeverGetsTheIdItsPredecessorHad) {
  InterfaceIds ids;
  const std::string mac("\x02\x00\x00\x00\x00\x07", 6);
  auto reading = [&ids](std::vector<SeenLink> links) {
    std::vector<uint16_t> generations;
    for (const SeenLink& l : links) generations.push_back(ids.Generation(l));
    ids.EndReading();
    return generations;
  };
  const SeenLink lo{1, "lo", {}, 10, 10};
  const uint16_t first = reading({lo, {7, "eth1", mac, 100, 100}})[1];
  EXPECT_EQ(reading({lo, {7, "eth1", mac, 200, 200}})[1], first) << "the same interface";
  EXPECT_EQ(reading({lo, {7, "lan0", mac, 300, 300}})[1], first) << "renamed, it is the same";

  // Gone and replaced between two readings by one with the same name and address.
  ids.Removed(7);
  const uint16_t second = reading({lo, {7, "lan0", mac, 495'000'000, 300}})[1];
  EXPECT_NE(second, first);
  EXPECT_EQ(reading({lo, {7, "lan0", mac, 495'000'100, 300}})[1], second) << "and keeps its new id";

  // Told after the reading listed it: the old one was listed, the next reading's is new.
  ids.Generation(lo);
  EXPECT_EQ(ids.Generation({7, "lan0", mac, 495'000'200, 300}), second) << "listed before the notice";
  ids.Removed(7);
  ids.EndReading();
  const uint16_t third = reading({lo, {7, "lan0", mac, 10, 10}})[1];
  EXPECT_NE(third, second);

  // Missing from a reading: whatever comes back under the index is new.
  reading({lo});
  const uint16_t fourth = reading({lo, {7, "lan0", mac, 10, 10}})[1];
  EXPECT_NE(fourth, third);

  // Notices lost: a counter that went back tells a newcomer; one that grew cannot be told.
  ids.NoticesMissed();
  const uint16_t fifth = reading({lo, {7, "lan0", mac, 5, 5}})[1];
  EXPECT_NE(fifth, fourth);
}

TEST_F(InterfaceChannel, RowsOfThisMachineMatchTheKernelsOwnView) {
  const EncodableValue reply = getInterfaces();
  const auto* rows = findKey(reply, "rows")->get<EncodableList>();
  ASSERT_NE(rows, nullptr);
  const QStringList sysfs = QDir("/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  ASSERT_EQ(rows->size(), static_cast<size_t>(sysfs.size()));
  std::set<int64_t> luids;
  for (const auto& r : *rows) {
    const auto& row = *r.get<EncodableMap>();
    ASSERT_EQ(row.size(), 8u);
    for (const char* key : {"luid", "name", "type", "hardware", "filter", "up", "rx", "tx"})
      EXPECT_TRUE(row.count(EncodableValue(key))) << key;
    const QString name = QString::fromStdString(*row.at(EncodableValue("name")).get<std::string>());
    EXPECT_TRUE(sysfs.contains(name)) << name.toStdString();
    EXPECT_TRUE(row.at(EncodableValue("luid")).is<int64_t>());
    EXPECT_TRUE(row.at(EncodableValue("type")).is<int32_t>());
    EXPECT_FALSE(flag(row, "filter"));
    // A device-backed interface is exactly one with a device link in sysfs.
    EXPECT_EQ(flag(row, "hardware"), QFile::exists("/sys/class/net/" + name + "/device")) << name.toStdString();
    if (name == "lo") {
      EXPECT_EQ(integer(row, "type"), 24);
      EXPECT_TRUE(flag(row, "up"));
    }
    luids.insert(integer(row, "luid"));
  }
  EXPECT_EQ(luids.size(), rows->size()) << "ids are unique";
  // Ids are stable between readings.
  const EncodableValue again = getInterfaces();
  for (const auto& r : *rows) {
    const std::string name = *findKey(r, "name")->get<std::string>();
    const auto* later = rowNamed(again, name);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(integer(*later, "luid"), *findKey(r, "luid")->asInteger());
  }
}

TEST_F(InterfaceChannel, VethCountersTypesAndFlagsMatchTheKernelInANamespace) {
  if (!root()) GTEST_SKIP() << "making network namespaces and veth pairs needs root";
  const QString tag = QString::number(::getpid());
  Netns a("vlmA" + tag), b("vlmB" + tag);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE(ip("-n " + a.name() + " link add va type veth peer name vb netns " + b.name()));
  ASSERT_TRUE(ip("-n " + a.name() + " addr add 10.77.0.1/24 dev va"));
  ASSERT_TRUE(ip("-n " + b.name() + " addr add 10.77.0.2/24 dev vb"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set lo up"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set va up"));
  ASSERT_TRUE(ip("-n " + b.name() + " link set vb up"));
  // Two links that stay down: a bridge and a tun device nobody has opened.
  ASSERT_TRUE(ip("-n " + a.name() + " link add vbr type bridge"));
  ASSERT_TRUE(ip("-n " + a.name() + " tuntap add mode tun name vtun"));

  ASSERT_TRUE(sendUdp(a.path(), "10.77.0.2", 40, 1200));
  ASSERT_TRUE(sendUdp(b.path(), "10.77.0.1", 25, 700));

  InNetns inA(a.path());
  ASSERT_TRUE(inA.ok());
  // Compare once the counters have stopped moving: read the kernel before and after.
  bool matched = false;
  EncodableValue reply;
  for (int attempt = 0; attempt < 20 && !matched; ++attempt) {
    const uint64_t rx0 = a.counter("va", "rx_bytes"), tx0 = a.counter("va", "tx_bytes");
    reply = getInterfaces();
    const uint64_t rx1 = a.counter("va", "rx_bytes"), tx1 = a.counter("va", "tx_bytes");
    if (rx0 != rx1 || tx0 != tx1) {
      settle(100);
      continue;
    }
    const auto* va = rowNamed(reply, "va");
    ASSERT_NE(va, nullptr);
    EXPECT_EQ(static_cast<uint64_t>(integer(*va, "rx")), rx1);
    EXPECT_EQ(static_cast<uint64_t>(integer(*va, "tx")), tx1);
    matched = true;
  }
  ASSERT_TRUE(matched) << "the veth counters never settled";

  const auto* rows = findKey(reply, "rows")->get<EncodableList>();
  ASSERT_EQ(rows->size(), 4u) << "lo, va, vbr and vtun: nothing from outside the namespace";
  const auto* va = rowNamed(reply, "va");
  // At least what was sent: 40 datagrams of 1200 bytes plus headers, 25 of 700 back.
  EXPECT_GT(integer(*va, "tx"), 40 * 1200);
  EXPECT_GT(integer(*va, "rx"), 25 * 700);
  EXPECT_EQ(integer(*va, "type"), 6);
  EXPECT_FALSE(flag(*va, "hardware"));
  EXPECT_FALSE(flag(*va, "filter"));
  EXPECT_TRUE(flag(*va, "up"));
  EXPECT_EQ(static_cast<uint64_t>(integer(*va, "luid")) >> 48, 6u);
  EXPECT_EQ(static_cast<uint64_t>(integer(*va, "luid")) & 0xFFFFFFFF, static_cast<uint64_t>(a.ifindex("va")));

  const auto* lo = rowNamed(reply, "lo");
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(integer(*lo, "type"), 24);
  EXPECT_TRUE(flag(*lo, "up"));
  EXPECT_EQ(static_cast<uint64_t>(integer(*lo, "rx")), a.counter("lo", "rx_bytes"));

  const auto* bridge = rowNamed(reply, "vbr");
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(integer(*bridge, "type"), 6);
  EXPECT_FALSE(flag(*bridge, "up"));
  const auto* tun = rowNamed(reply, "vtun");
  ASSERT_NE(tun, nullptr);
  EXPECT_EQ(integer(*tun, "type"), 53);
  EXPECT_FALSE(flag(*tun, "up"));
  EXPECT_FALSE(flag(*tun, "hardware"));
}

TEST_F(InterfaceChannel, AnInterfaceThatTakesOverAFreedIndexGetsANewId) {
  if (!root()) GTEST_SKIP() << "making network namespaces and veth pairs needs root";
  const QString tag = QString::number(::getpid());
  Netns a("vlmI" + tag), b("vlmJ" + tag);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE(ip("-n " + a.name() + " link add va type veth peer name vb netns " + b.name()));
  const int index = a.ifindex("va");
  InNetns inA(a.path());
  ASSERT_TRUE(inA.ok());
  EncodableValue reply = getInterfaces();
  ASSERT_NE(rowNamed(reply, "va"), nullptr);
  const int64_t before = integer(*rowNamed(reply, "va"), "luid");

  // Gone, and another interface made under the very same index (as one moved in would be).
  ASSERT_TRUE(ip("-n " + a.name() + " link del va"));
  ASSERT_TRUE(ip("-n " + a.name() + " link add vc index " + QString::number(index) + " type veth peer name vd netns " +
                 b.name()));
  ASSERT_EQ(a.ifindex("vc"), index);
  reply = getInterfaces();
  ASSERT_NE(rowNamed(reply, "vc"), nullptr);
  EXPECT_NE(integer(*rowNamed(reply, "vc"), "luid"), before);
  EXPECT_EQ(static_cast<uint64_t>(integer(*rowNamed(reply, "vc"), "luid")) & 0xFFFFFFFF, static_cast<uint64_t>(index));
}

// An interface moved in from another namespace between two readings, under the index, name
// and hardware address of one that went, with a counter of its own: its id is another, so
// the meter primes it instead of booking its whole counter as traffic.
TEST_F(InterfaceChannel, ALookalikeMovedInUnderAFreedIndexGetsANewId) {
  if (!root()) GTEST_SKIP() << "making network namespaces and veth pairs needs root";
  const QString tag = QString::number(::getpid());
  Netns a("vlmL" + tag), b("vlmM" + tag), c("vlmN" + tag);
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  const QString mac = "02:00:00:00:00:77";
  ASSERT_TRUE(ip("-n " + a.name() + " link add va address " + mac + " type veth peer name vb netns " + b.name()));
  const int index = a.ifindex("va");
  // Its double, busy in a third namespace under the same index.
  ASSERT_TRUE(ip("-n " + c.name() + " link add va index " + QString::number(index) + " address " + mac +
                 " type veth peer name vz netns " + b.name()));
  ASSERT_TRUE(ip("-n " + c.name() + " addr add 10.91.0.1/24 dev va"));
  ASSERT_TRUE(ip("-n " + b.name() + " addr add 10.91.0.2/24 dev vz"));
  ASSERT_TRUE(ip("-n " + c.name() + " link set va up"));
  ASSERT_TRUE(ip("-n " + b.name() + " link set vz up"));
  ASSERT_TRUE(sendUdp(c.path(), "10.91.0.2", 200, 1400));

  InNetns inA(a.path());
  ASSERT_TRUE(inA.ok());
  EncodableValue reply = getInterfaces();
  reply = getInterfaces();  // the kept reader, as the meter reads it every second
  std::set<int64_t> before;
  for (const auto& r : *findKey(reply, "rows")->get<EncodableList>()) before.insert(*findKey(r, "luid")->asInteger());
  ASSERT_NE(rowNamed(reply, "va"), nullptr);

  ASSERT_TRUE(ip("-n " + a.name() + " link del va"));
  ASSERT_TRUE(ip("-n " + c.name() + " link set va netns " + a.name()));
  ASSERT_EQ(a.ifindex("va"), index);
  reply = getInterfaces();
  const auto* moved = rowNamed(reply, "va");
  ASSERT_NE(moved, nullptr);
  EXPECT_GT(integer(*moved, "tx"), 200 * 1400) << "it brought its counter along";
  EXPECT_EQ(before.count(integer(*moved, "luid")), 0u) << "no id of the reading before";
  EXPECT_EQ(static_cast<uint64_t>(integer(*moved, "luid")) & 0xFFFFFFFF, static_cast<uint64_t>(index));
  const EncodableValue again = getInterfaces();
  EXPECT_EQ(integer(*rowNamed(again, "va"), "luid"), integer(*moved, "luid")) << "and keeps it";
}

TEST_F(InterfaceChannel, BestFollowsTheRouteTowardThePublicAddress) {
  if (!root()) GTEST_SKIP() << "making network namespaces and veth pairs needs root";
  const QString tag = QString::number(::getpid());
  Netns a("vlmR" + tag), b("vlmS" + tag);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE(ip("-n " + a.name() + " link add va type veth peer name vb netns " + b.name()));
  ASSERT_TRUE(ip("-n " + a.name() + " addr add 10.78.0.1/24 dev va"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set va up"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set lo up"));
  ASSERT_TRUE(ip("-n " + a.name() + " link add vwan type veth peer name vwanpeer netns " + b.name()));
  ASSERT_TRUE(ip("-n " + a.name() + " addr add 10.79.0.1/24 dev vwan"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set vwan up"));

  InNetns inA(a.path());
  ASSERT_TRUE(inA.ok());
  // Only local links: no route toward 1.1.1.1, yet every row is there.
  EncodableValue reply = getInterfaces();
  EXPECT_TRUE(findKey(reply, "best")->isNull());
  EXPECT_EQ(findKey(reply, "rows")->get<EncodableList>()->size(), 3u);

  // A default route through the second link names it.
  ASSERT_TRUE(ip("-n " + a.name() + " route add default via 10.79.0.2 dev vwan"));
  reply = getInterfaces();
  const auto* vwan = rowNamed(reply, "vwan");
  ASSERT_NE(vwan, nullptr);
  EXPECT_EQ(*findKey(reply, "best"), EncodableValue(integer(*vwan, "luid")));

  // A more specific route for 1.1.1.1 wins over the default, as it would for a VPN.
  ASSERT_TRUE(ip("-n " + a.name() + " route add 1.1.1.1/32 via 10.78.0.2 dev va"));
  reply = getInterfaces();
  EXPECT_EQ(*findKey(reply, "best"), EncodableValue(integer(*rowNamed(reply, "va"), "luid")));

  // An unreachable route is no interface.
  ASSERT_TRUE(ip("-n " + a.name() + " route replace unreachable 1.1.1.1/32"));
  reply = getInterfaces();
  EXPECT_TRUE(findKey(reply, "best")->isNull());
}

namespace {

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace

// The reader the meter keeps for its whole run: one socket and what it learnt about each
// interface, yet every reading says what the kernel says at that moment.
TEST(KeptInterfaceReader, EveryReadingFollowsLinksAddedRenamedRemovedAndRoutes) {
  if (::geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
  const QString tag = QString::number(::getpid());
  Netns a("vlmK" + tag);
  ASSERT_TRUE(a.ok());
  InNetns in(a.path());
  ASSERT_TRUE(in.ok());
  InterfaceReader reader;
  auto rows = [&] {
    const InterfaceTable table = reader.read();
    EXPECT_TRUE(table.read);
    std::map<std::string, InterfaceRow> byName;
    for (const auto& r : table.rows) byName[r.name] = r;
    return std::make_pair(byName, table.best);
  };
  EXPECT_EQ(rows().first.size(), 1u) << "only lo";

  ASSERT_TRUE(ip("-n " + a.name() + " link add vk1 type veth peer name vk1p"));
  auto [now, best] = rows();
  ASSERT_TRUE(now.count("vk1"));
  const uint32_t index = now["vk1"].index;
  EXPECT_EQ(now["vk1"].type, 6);
  EXPECT_FALSE(now["vk1"].hardware);

  ASSERT_TRUE(ip("-n " + a.name() + " link set vk1 name vk2"));
  std::tie(now, best) = rows();
  EXPECT_FALSE(now.count("vk1"));
  ASSERT_TRUE(now.count("vk2"));
  EXPECT_EQ(now["vk2"].index, index);

  // Gone (with its peer), and a link of another type in its place.
  ASSERT_TRUE(ip("-n " + a.name() + " link del vk2"));
  ASSERT_TRUE(ip("-n " + a.name() + " tuntap add mode tun name vk3"));
  std::tie(now, best) = rows();
  EXPECT_FALSE(now.count("vk2"));
  EXPECT_FALSE(now.count("vk1p"));
  ASSERT_TRUE(now.count("vk3"));
  EXPECT_EQ(now["vk3"].type, 53);
  EXPECT_FALSE(best.has_value());

  // Route lookups on the same socket follow the routes.
  ASSERT_TRUE(ip("-n " + a.name() + " link add vk4 type veth peer name vk4p"));
  ASSERT_TRUE(ip("-n " + a.name() + " addr add 10.81.0.1/24 dev vk4"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set vk4p up"));
  ASSERT_TRUE(ip("-n " + a.name() + " link set vk4 up"));
  ASSERT_TRUE(ip("-n " + a.name() + " route add default via 10.81.0.2 dev vk4"));
  std::tie(now, best) = rows();
  ASSERT_TRUE(now.count("vk4"));
  EXPECT_EQ(best, std::optional<uint64_t>(now["vk4"].luid));
  ASSERT_TRUE(ip("-n " + a.name() + " route del default"));
  std::tie(now, best) = rows();
  EXPECT_FALSE(best.has_value());

  // Reading every second for a long time opens nothing more.
  const int descriptors = openDescriptors();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(reader.read().read);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// The kept reader looks the route up again only after the kernel's notice of a change: each
// way a route can go or come must reach the next reading, also those that send no route
// notice of their own (a link set down, an address removed).
TEST(KeptInterfaceReader, TheRouteFollowsEveryKindOfChangeAtTheNextReading) {
  if (::geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
  const QString tag = QString::number(::getpid());
  Netns a("vlmQ" + tag);
  ASSERT_TRUE(a.ok());
  InNetns in(a.path());
  ASSERT_TRUE(in.ok());
  InterfaceReader reader;
  auto best = [&] {
    const InterfaceTable table = reader.read();
    EXPECT_TRUE(table.read);
    std::optional<std::string> name;
    for (const auto& r : table.rows)
      if (table.best && r.luid == *table.best) name = r.name;
    return name;
  };
  auto up = [&](const char* link, const char* address) {
    ASSERT_TRUE(ip("-n " + a.name() + " link add " + link + " type veth peer name " + link + "p"));
    ASSERT_TRUE(ip("-n " + a.name() + " addr add " + address + " dev " + link));
    ASSERT_TRUE(ip("-n " + a.name() + " link set " + link + "p up"));
    ASSERT_TRUE(ip("-n " + a.name() + " link set " + link + " up"));
  };
  const std::optional<std::string> none;
  up("vq1", "10.82.0.1/24");
  up("vq2", "10.83.0.1/24");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(best(), none);

  struct Step {
    const char* command;
    std::optional<std::string> best;
  };
  const Step steps[] = {
      {"route add default via 10.82.0.2 dev vq1", "vq1"},
      {"route add 1.1.1.0/24 via 10.83.0.2 dev vq2", "vq2"},
      {"link set vq2 down", "vq1"},  // its routes go without a route notice
      {"link set vq2 up", "vq1"},    // they do not come back by themselves
      {"route add 1.1.1.1/32 via 10.83.0.2 dev vq2", "vq2"},
      {"addr flush dev vq2", "vq1"},  // the address and its routes go
      {"route replace unreachable default", none},
      {"route del default", none},
      {"route add default dev vq2", "vq2"},
      {"link del vq2", none},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(ip("-n " + a.name() + " " + step.command));
    EXPECT_EQ(best(), step.best);
    EXPECT_EQ(best(), step.best) << "a reading without a change keeps the route";
  }
}
