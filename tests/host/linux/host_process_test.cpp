// The host program as separate processes: one copy per user session, activation of the
// running copy, and the goodbye to the app on SIGTERM. The program is the real host built
// beside the stand-in app library, which writes every host-to-app call to a file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QDir>
#include <csignal>
#include <deque>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

struct Copy {
  QProcess process;
  QString log;    // stdout and stderr (VELMORA_TRACE lines)
  QString calls;  // the file the stand-in app writes

  // `wrapper`: a command (and its arguments) that runs the program, e.g. with lower limits.
  void start(const QStringList& args, const QString& callsFile, int quitDelayMs = 0, QStringList wrapper = {}) {
    calls = callsFile;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_TRACE", "1");
    env.insert("VELMORA_TEST_APP_LOG", callsFile);
    env.insert("VELMORA_TEST_APP_QUIT_DELAY_MS", QString::number(quitDelayMs));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (wrapper.isEmpty()) {
      process.start(HOST_TEST_PROGRAM, args);
    } else {
      const QString program = wrapper.takeFirst();
      process.start(program, wrapper + QStringList{HOST_TEST_PROGRAM} + args);
    }
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  QString appCalls() const {
    QFile f(calls);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  void pump(int ms) {
    if (process.state() != QProcess::NotRunning)
      process.waitForReadyRead(ms);
    else
      QThread::msleep(static_cast<unsigned long>(ms));
    log += QString::fromLocal8Bit(process.readAll());
  }

  bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) pump(50);
    return done();
  }
  bool waitForLog(const QString& line, int ms = 20000) {
    return waitFor([&] { return log.contains(line); }, ms);
  }
  bool waitForCall(const QString& line, int ms = 20000) {
    return waitFor([&] { return appCalls().contains(line); }, ms);
  }

  // Sends the signal (SIGTERM by default); returns the milliseconds until the process
  // ended, or -1.
  qint64 terminate(int withinMs, int signal = SIGTERM) {
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(withinMs)) return -1;
    log += QString::fromLocal8Bit(process.readAll());
    return t.elapsed();
  }

  ~Copy() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

class HostProcess : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  QString file(const char* name) { return temp.path() + "/" + name; }
};

}  // namespace

TEST_F(HostProcess, ASecondCopyShowsTheRunningOneAndEndsWithZero) {
  Copy first;
  first.start({"--hidden"}, file("first.txt"));
  ASSERT_TRUE(first.waitForLog("engine: first frame")) << first.log.toStdString();
  ASSERT_TRUE(first.waitForCall("started"));

  Copy second;
  second.start({}, file("second.txt"));
  ASSERT_TRUE(second.process.waitForFinished(10000));
  EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process.exitCode(), 0);
  second.log += QString::fromLocal8Bit(second.process.readAll());
  EXPECT_TRUE(second.log.contains("host: activation sent")) << second.log.toStdString();
  EXPECT_TRUE(second.appCalls().isEmpty()) << "the second copy never starts the app";

  // The first copy shows its window, and the app hears it once.
  ASSERT_TRUE(first.waitForLog("host: activation received")) << first.log.toStdString();
  ASSERT_TRUE(first.waitForCall("windowShownChanged {\"shown\":true}")) << first.appCalls().toStdString();
  EXPECT_TRUE(first.waitForLog("engine: window shown"));
  EXPECT_EQ(first.process.state(), QProcess::Running);
  EXPECT_GE(first.terminate(5000), 0);
}

// The running program hears at once that its activation socket went (it watches the socket's
// folder; its watchdog alone would take a minute), makes it again, and later copies reach it.
TEST_F(HostProcess, ARemovedActivationSocketIsMadeAgainAtOnce) {
  Copy first;
  first.start({"--hidden"}, file("first.txt"));
  ASSERT_TRUE(first.waitForLog("engine: first frame")) << first.log.toStdString();
  ASSERT_TRUE(first.waitForCall("started"));
  const std::string socketPath =
      qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/Corvane.Velmora.SingleInstance.socket";
  ASSERT_EQ(::unlink(socketPath.c_str()), 0);
  EXPECT_TRUE(first.waitFor([&] { return ::access(socketPath.c_str(), F_OK) == 0; }, 20000))
      << "the socket was not made again well within the watchdog's minute";

  Copy second;
  second.start({}, file("second.txt"));
  ASSERT_TRUE(second.process.waitForFinished(10000));
  EXPECT_EQ(second.process.exitCode(), 0);
  ASSERT_TRUE(first.waitForLog("host: activation received")) << first.log.toStdString();
  EXPECT_GE(first.terminate(5000), 0);
  EXPECT_FALSE(first.log.contains("QSocketNotifier")) << first.log.toStdString();
}

TEST_F(HostProcess, AHiddenSecondCopyEndsWithZeroAndChangesNothing) {
  Copy first;
  first.start({"--hidden"}, file("first.txt"));
  ASSERT_TRUE(first.waitForLog("engine: first frame")) << first.log.toStdString();

  Copy second;
  second.start({"--hidden"}, file("second.txt"));
  ASSERT_TRUE(second.process.waitForFinished(10000));
  EXPECT_EQ(second.process.exitCode(), 0);

  first.pump(1000);
  first.pump(500);
  EXPECT_FALSE(first.log.contains("activation received")) << first.log.toStdString();
  EXPECT_FALSE(first.log.contains("engine: window shown"));
  EXPECT_FALSE(first.appCalls().contains("windowShownChanged"));
  EXPECT_GE(first.terminate(5000), 0);
}

TEST_F(HostProcess, TheNextCopyRunsOnItsOwnOnceTheFirstHasEnded) {
  {
    Copy first;
    first.start({"--hidden"}, file("first.txt"));
    ASSERT_TRUE(first.waitForLog("engine: first frame"));
    // Killed outright: the lock must not outlive the process.
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(5000));
  }
  Copy next;
  next.start({}, file("next.txt"));
  ASSERT_TRUE(next.waitForLog("engine: window shown")) << next.log.toStdString();
  EXPECT_GE(next.terminate(5000), 0);
}

TEST_F(HostProcess, SigtermTellsTheAppAndWaitsForItsAnswer) {
  Copy copy;
  copy.start({}, file("calls.txt"), 300);
  ASSERT_TRUE(copy.waitForLog("engine: window shown")) << copy.log.toStdString();
  ASSERT_TRUE(copy.waitForCall("started"));
  const qint64 ms = copy.terminate(5000);
  ASSERT_GE(ms, 0) << "did not end after SIGTERM";
  EXPECT_EQ(copy.process.exitCode(), 0);
  const QString calls = copy.appCalls();
  EXPECT_TRUE(calls.contains("aboutToQuit null\nsaved\n")) << calls.toStdString();
  EXPECT_GE(ms, 250) << "the app's answer was not awaited";
}

// A signal sent while the program is still starting (before its handler is in), or one that
// waited because it was started with the signals blocked, ends it the same orderly way: here
// each is pending from the first instruction on.
TEST_F(HostProcess, ATerminationSignalPendingAtStartEndsTheProgramInOrder) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Copy copy;
    copy.process.setChildProcessModifier([signal] {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, signal);
      ::sigprocmask(SIG_BLOCK, &set, nullptr);
      ::raise(signal);
    });
    copy.start({"--hidden"}, file("pending.txt"));
    ASSERT_TRUE(copy.process.waitForFinished(20000)) << "the waiting signal never reached the program";
    copy.log += QString::fromLocal8Bit(copy.process.readAll());
    EXPECT_EQ(copy.process.exitStatus(), QProcess::NormalExit) << copy.log.toStdString();
    EXPECT_EQ(copy.process.exitCode(), 0) << copy.log.toStdString();
  }
}

TEST_F(HostProcess, HangupAndInterruptSaveLikeSigterm) {
  // A closed terminal or an ended session sends SIGHUP: the app must still save.
  for (const int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    Copy copy;
    const QString calls = file(signal == SIGHUP ? "hup.txt" : "int.txt");
    copy.start({"--hidden"}, calls, 100);
    ASSERT_TRUE(copy.waitForCall("started"));
    ASSERT_GE(copy.terminate(5000, signal), 0) << "did not end";
    EXPECT_EQ(copy.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.process.exitCode(), 0);
    EXPECT_TRUE(copy.appCalls().contains("aboutToQuit null\nsaved\n")) << copy.appCalls().toStdString();
  }
}

TEST_F(HostProcess, ACopyThatCannotMakeTheLockRefusesToStart) {
  // A folder where the lock should be: two copies could otherwise count into the same files.
  QTemporaryDir runtime;
  ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 0700), 0);
  ASSERT_TRUE(QDir().mkpath(runtime.path() + "/Corvane.Velmora.SingleInstance.lock"));
  Copy copy;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("VELMORA_TRACE", "1");
  copy.process.setProcessEnvironment(env);
  copy.process.setProcessChannelMode(QProcess::MergedChannels);
  copy.process.start(HOST_TEST_PROGRAM, {"--hidden"});
  ASSERT_TRUE(copy.process.waitForFinished(10000)) << "it started anyway";
  const QString out = QString::fromLocal8Bit(copy.process.readAll());
  EXPECT_EQ(copy.process.exitCode(), 1);
  EXPECT_TRUE(out.contains("cannot make sure that no other copy is running")) << out.toStdString();
  EXPECT_TRUE(out.contains(runtime.path() + "/Corvane.Velmora.SingleInstance.lock")) << out.toStdString();
  EXPECT_FALSE(out.contains("engine: app loaded")) << out.toStdString();
}

TEST_F(HostProcess, ConnectionsHeldOnTheActivationSocketNeverStopActivation) {
  // This side holds a few thousand connections.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  Copy first;
  // Few descriptors, so that the idle connections below are more than it can hold.
  first.start({"--hidden"}, file("first.txt"), 0, {"prlimit", "--nofile=128:128"});
  ASSERT_TRUE(first.waitForCall("started")) << first.log.toStdString();
  const std::string socketPath =
      qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/Corvane.Velmora.SingleInstance.socket";
  const auto openIdle = [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
  };
  // More idle connections than the program has descriptors: each is accepted or queued, and
  // none sends anything.
  std::vector<int> held;
  for (int k = 0; k < 1500; ++k) {
    const int fd = openIdle();
    if (fd < 0)
      first.pump(5);
    else
      held.push_back(fd);
  }
  ASSERT_GT(held.size(), 100u);
  first.pump(200);

  // While more keep coming (every slot taken at every moment, each connection kept open
  // longer than the program waits for a request), and after they are dropped, a later copy
  // still reaches the first.
  std::deque<int> stream;
  const auto keepComing = [&] {
    for (int k = 0; k < 24; ++k)
      if (const int fd = openIdle(); fd >= 0) stream.push_back(fd);
    while (stream.size() > 24 * 40) {
      ::close(stream.front());
      stream.pop_front();
    }
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "while held" : "after release");
    const bool flood = round == 0;
    Copy second;
    second.start({}, file(round == 0 ? "second.txt" : "third.txt"));
    QElapsedTimer t;
    t.start();
    while (second.process.state() != QProcess::NotRunning && t.elapsed() < 15000) {
      if (flood) keepComing();
      second.process.waitForFinished(50);
      first.pump(0);
    }
    ASSERT_EQ(second.process.state(), QProcess::NotRunning);
    second.log += QString::fromLocal8Bit(second.process.readAll());
    EXPECT_TRUE(second.log.contains("activation sent")) << second.log.toStdString();
    EXPECT_TRUE(first.waitFor(
        [&] {
          if (flood) keepComing();
          return first.log.contains("activation received");
        },
        5000))
        << first.log.toStdString();
    first.log.clear();
    for (const int fd : held) ::close(fd);
    held.clear();
    for (const int fd : stream) ::close(fd);
    stream.clear();
  }
  EXPECT_GE(first.terminate(5000), 0);
}

TEST_F(HostProcess, SigtermEndsAfterAboutASecondWhenTheAppDoesNotAnswer) {
  Copy copy;
  copy.start({"--hidden"}, file("calls.txt"), 10000);
  ASSERT_TRUE(copy.waitForCall("started"));
  const qint64 ms = copy.terminate(5000);
  ASSERT_GE(ms, 0);
  EXPECT_EQ(copy.process.exitCode(), 0);
  EXPECT_TRUE(copy.appCalls().contains("aboutToQuit null"));
  EXPECT_FALSE(copy.appCalls().contains("saved"));
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 4000);
}
