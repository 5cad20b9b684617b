// The per-user lock and the activation socket, within one process (the two-process case is
// in host_process_test).
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <functional>
#include <memory>
#include <vector>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "host_fixture.h"
#include "linux/single_instance.h"

using namespace vlm::host;
using namespace vlm::test;

namespace {

// The tests build SingleInstance objects over a temporary folder, several of them in one process,
// and check which role each gets, how a later copy's request travels through the socket to the
// holder, and how the holder treats idle or foreign clients. The holder has to listen before a
// request can reach it; its signal then raises a counter while spinUntil turns the event loop.
// EnvGuard puts an environment variable back as it was found. It keeps a separate flag because
// qgetenv gives an empty value both for an unset variable and for an empty one.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
  ~EnvGuard() {
    if (had_)
      qputenv(name_, value_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray value_;
};

}  // namespace

TEST(SingleInstance, OneHolderAtATimeAndActivationReachesIt) {
  QTemporaryDir temp;
  ASSERT_EQ(::chmod(temp.path().toLocal8Bit().constData(), 0700), 0);
  const std::string dir = temp.path().toStdString();
  {
    SingleInstance first(dir);
    ASSERT_EQ(first.role(), SingleInstance::Role::Primary);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    // Both objects live in this process, so the lock has to conflict between two objects and not
    // merely between two processes.
    SingleInstance second(dir);
    EXPECT_EQ(second.role(), SingleInstance::Role::Secondary);
    // Not listening yet (still starting): the request waits for it, within its time.
    EXPECT_FALSE(second.requestActivation(200));
    ASSERT_TRUE(first.listen());
    EXPECT_TRUE(second.requestActivation(2000));
    ASSERT_TRUE(spinUntil([&] { return activations == 1; }));
    EXPECT_TRUE(second.requestActivation(2000));
    ASSERT_TRUE(spinUntil([&] { return activations == 2; }));
    // Leaves time for a stray extra signal to arrive, so that the count below means exactly one
    // activation per request.
    settle();
    EXPECT_EQ(activations, 2);
  }
  // The holder has gone: the next one takes over, even with the old socket file left behind.
  SingleInstance next(dir);
  EXPECT_EQ(next.role(), SingleInstance::Role::Primary);
  EXPECT_TRUE(next.listen());
}

TEST(SingleInstance, OnlyAPrivateRuntimeFolderOfOursIsUsed) {
  // Declared before the first assertion, so the variable is restored even when the test returns
  // early.
  EnvGuard guard("XDG_RUNTIME_DIR");
  QTemporaryDir temp;
  const QByteArray path = temp.path().toLocal8Bit();
  ASSERT_EQ(::chmod(path.constData(), 0700), 0);
  qputenv("XDG_RUNTIME_DIR", path);
  EXPECT_EQ(SingleInstanceDir(), path.toStdString());

  // Others may enter it, or it is not absolute: the private folder in /tmp is used instead.
  const std::string fallback = "/tmp/velmora-" + std::to_string(::getuid());
  ASSERT_EQ(::chmod(path.constData(), 0755), 0);
  EXPECT_EQ(SingleInstanceDir(), fallback);
  qputenv("XDG_RUNTIME_DIR", "relative/run");
  EXPECT_EQ(SingleInstanceDir(), fallback);
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SingleInstanceDir(), fallback);
  // The call above must have left the folder in place, not just named it. lstat looks at the entry
  // itself: a symbolic link there would show its own mode, 0777 on Linux, and fail the comparison
  // with 0700.
  struct stat st {};
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

TEST(SingleInstance, AnythingButAShowRequestIsIgnored) {
  QTemporaryDir temp;
  ASSERT_EQ(::chmod(temp.path().toLocal8Bit().constData(), 0700), 0);
  SingleInstance first(temp.path().toStdString());
  ASSERT_TRUE(first.listen());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
  QLocalSocket other;
  other.connectToServer(QString::fromStdString(first.socketPath()));
  ASSERT_TRUE(other.waitForConnected(2000));
  other.write("quit\n");
  other.flush();
  // The result is not checked: the wait ends when the server hangs up or after 2 s, and the test
  // rests on the counter alone.
  spinUntil([&] { return other.state() == QLocalSocket::UnconnectedState; }, 2000);
  settle(100);
  EXPECT_EQ(activations, 0);
}

TEST(SingleInstance, ALockThatCannotBeMadeLeavesTheCopyUnguardedWithAReason) {
  QTemporaryDir temp;
  ASSERT_EQ(::chmod(temp.path().toLocal8Bit().constData(), 0700), 0);
  // Has to be the very path the class locks. With another name the planted entry would not be in
  // the way, and the copy would not end up Unguarded.
  const std::string lock = temp.path().toStdString() + "/Corvane.Velmora.SingleInstance.lock";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"folder", [&] { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
      {"link", [&] { ASSERT_EQ(::symlink("/dev/null", lock.c_str()), 0); }},
  };
  // Each round starts from an empty path: rmdir clears the folder and unlink the FIFO or link of
  // the round before, while the call that does not fit the entry just fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::rmdir(lock.c_str());
    ::unlink(lock.c_str());
    c.plant();
    SingleInstance copy(temp.path().toStdString());
    EXPECT_EQ(copy.role(), SingleInstance::Role::Unguarded);
    EXPECT_NE(copy.problem().find(lock), std::string::npos) << copy.problem();
    EXPECT_FALSE(copy.listen());
  }
}

TEST(SingleInstance, ARuntimeFolderTooDeepForASocketMovesOnlyTheSocket) {
  QTemporaryDir temp;
  ASSERT_EQ(::chmod(temp.path().toLocal8Bit().constData(), 0700), 0);
  // A Unix socket address on Linux has room for 108 bytes, so a folder path of 120 or more cannot
  // hold one. Each round adds 14 characters: a path of 20 is at 118 after seven rounds and stops
  // at 132 after the eighth.
  std::string deep = temp.path().toStdString();
  while (deep.size() < 120) deep += "/deeper-folder";
  ASSERT_EQ(QDir().mkpath(QString::fromStdString(deep)), true);
  ASSERT_EQ(::chmod(deep.c_str(), 0700), 0);

  SingleInstance first(deep);
  ASSERT_EQ(first.role(), SingleInstance::Role::Primary);
  // rfind with position 0 can match at the very start only, so this is a test for the prefix.
  EXPECT_EQ(first.socketPath().rfind("/tmp/velmora-" + std::to_string(::getuid()) + "/", 0), 0u) << first.socketPath();
  ASSERT_TRUE(first.listen()) << first.activationProblem();
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
  // Given the same deep folder, the later copy must work out the same moved socket path by itself,
  // or its request would not arrive.
  SingleInstance second(deep);
  ASSERT_EQ(second.role(), SingleInstance::Role::Secondary);
  EXPECT_TRUE(second.requestActivation(2000));
  EXPECT_TRUE(spinUntil([&] { return activations == 1; }));
}

// Every slot held by a client that never speaks: a copy's request still gets through, well
// before any idle connection times out, whether it arrives with its connection or a moment
// after it.
TEST(SingleInstance, IdleConnectionsFillingEverySlotNeverTurnARequestAway) {
  QTemporaryDir temp;
  ASSERT_EQ(::chmod(temp.path().toLocal8Bit().constData(), 0700), 0);
  SingleInstance first(temp.path().toStdString());
  ASSERT_TRUE(first.listen());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
  const QString path = QString::fromStdString(first.socketPath());
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  const auto fillEverySlot = [&] {
    // Twice as many clients as there are slots, so the server is pushed past its limit. They stay
    // in idle until the test ends, so no slot is freed by a client hanging up.
    for (int k = 0; k < SingleInstance::kMaxConnections * 2; ++k) {
      idle.push_back(std::make_unique<QLocalSocket>());
      idle.back()->connectToServer(path);
    }
    return spinUntil([&] { return first.openConnections() == SingleInstance::kMaxConnections; }, 2000);
  };

  // The request sent together with the connection (what a later copy does).
  ASSERT_TRUE(fillEverySlot());
  SingleInstance second(temp.path().toStdString());
  ASSERT_TRUE(second.requestActivation(2000));
  EXPECT_TRUE(spinUntil([&] { return activations == 1; }, SingleInstance::kConnectionTimeoutMs / 2));

  // Connected first, and the request sent once the server has taken the connection in.
  ASSERT_TRUE(fillEverySlot());
  QLocalSocket slow;
  slow.connectToServer(path);
  ASSERT_TRUE(slow.waitForConnected(2000));
  // Gives the server time to take slow in while it is still silent and looks like one more idle
  // client. If the server then dropped this one to stay within its limit, the request written
  // below would be lost.
  settle(100);
  EXPECT_LE(first.openConnections(), SingleInstance::kMaxConnections);
  slow.write("show\n");
  slow.flush();
  EXPECT_TRUE(spinUntil([&] { return activations == 2; }, SingleInstance::kConnectionTimeoutMs / 2));
}

TEST(SingleInstance, IdleConnectionsAreDroppedAndARemovedSocketIsMadeAgain) {
  QTemporaryDir temp;
  ASSERT_EQ(::chmod(temp.path().toLocal8Bit().constData(), 0700), 0);
  SingleInstance first(temp.path().toStdString());
  ASSERT_TRUE(first.listen());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int k = 0; k < SingleInstance::kMaxConnections * 3; ++k) {
    idle.push_back(std::make_unique<QLocalSocket>());
    idle.back()->connectToServer(QString::fromStdString(first.socketPath()));
  }
  // Waits for connections to be taken in first. Otherwise the later wait for zero could succeed
  // before a single one had been counted.
  ASSERT_TRUE(spinUntil([&] { return first.openConnections() > 0; }));
  settle(200);
  EXPECT_LE(first.openConnections(), SingleInstance::kMaxConnections);
  // Nothing sent within the timeout: every one is closed by the server.
  EXPECT_TRUE(spinUntil([&] { return first.openConnections() == 0; }, SingleInstance::kConnectionTimeoutMs * 4));
  // Checks the clients' side too: the server's count reaching zero does not by itself show that
  // each client saw its connection close.
  EXPECT_TRUE(spinUntil([&] {
    for (const auto& s : idle)
      if (s->state() != QLocalSocket::UnconnectedState) return false;
    return true;
  }));

  // Its socket file removed from under it: the server notices and listens again.
  ASSERT_EQ(::unlink(first.socketPath().c_str()), 0);
  // Removing the file takes away the name alone; the old listening socket stays open but new
  // clients can no longer find it. The path existing again means a socket was made anew.
  EXPECT_TRUE(
      spinUntil([&] { return ::access(first.socketPath().c_str(), F_OK) == 0; }, SingleInstance::kWatchdogMs * 3));
  // A file at the path could still be dead, so a full request shows that the new socket is served
  // and still leads to the same signal.
  SingleInstance second(temp.path().toStdString());
  EXPECT_TRUE(second.requestActivation(2000));
  EXPECT_TRUE(spinUntil([&] { return activations == 1; }));
}
