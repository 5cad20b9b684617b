// Starts the real velmora program and watches what the engine reports (VELMORA_TRACE).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

// The tests run the built program as a child process and judge it by the trace text it prints and
// by how it exits. ProgramRun gathers what it reads into one growing log: start has to come first,
// waitFor then pumps output into the log until a wanted text turns up, and terminate ends the run
// and adds what was still unread. No event loop runs here, so QProcess notices output and the
// child's end inside its waiting calls.
struct ProgramRun {
  QProcess process;
  QString log;

  void start(const QStringList& args) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_TRACE", "1");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(VELMORA_PROGRAM, args);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Searches the whole log, not just new output, so a text that came earlier matches at once and
  // the order of lines is not checked.
  bool waitFor(const QString& line, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (log.contains(line)) return true;
      process.waitForReadyRead(100);
      log += QString::fromLocal8Bit(process.readAll());
      if (process.state() == QProcess::NotRunning) {
        // Picks up what the child wrote between the read above and its exit.
        log += QString::fromLocal8Bit(process.readAll());
        return log.contains(line);
      }
    }
    return log.contains(line);
  }

  // Sends SIGTERM and returns the elapsed milliseconds until the process ended, or -1.
  qint64 terminate(int withinMs) {
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(withinMs)) return -1;
    log += QString::fromLocal8Bit(process.readAll());
    return t.elapsed();
  }
};

}  // namespace

TEST(VelmoraProgram, LoadsTheAppDrawsAFirstFrameShowsAndEndsOnSigterm) {
  ProgramRun run;
  run.start({});
  ASSERT_TRUE(run.waitFor("engine: app loaded", 20000)) << run.log.toStdString();
  ASSERT_TRUE(run.waitFor("engine: first frame", 20000)) << run.log.toStdString();
  ASSERT_TRUE(run.waitFor("engine: window shown", 20000)) << run.log.toStdString();
  ASSERT_GE(run.terminate(5000), 0) << "did not end within 5 s of SIGTERM";
  EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.process.exitCode(), 0) << run.log.toStdString();
}

TEST(VelmoraProgram, HiddenNeverShowsItsWindowAndKeepsRunningUntilSigterm) {
  ProgramRun run;
  run.start({"--hidden"});
  ASSERT_TRUE(run.waitFor("engine: first frame", 20000)) << run.log.toStdString();
  // Stay up a while: a hidden start must keep running headless.
  QThread::msleep(1500);
  // Used as a pump: the text does not turn up, so for 200 ms this collects output and lets the
  // state checked below catch up with a child that ended during the sleep.
  run.waitFor("never printed", 200);
  EXPECT_EQ(run.process.state(), QProcess::Running);
  const qint64 ms = run.terminate(5000);
  ASSERT_GE(ms, 0) << "did not end within 5 s of SIGTERM";
  EXPECT_EQ(run.process.exitCode(), 0);
  EXPECT_FALSE(run.log.contains("engine: window shown")) << run.log.toStdString();
}

TEST(VelmoraProgram, OtherCaseSwitchIsRefusedRatherThanTakenAsHidden) {
  ProgramRun run;
  run.start({"--HIDDEN"});
  ASSERT_TRUE(run.waitFor("unknown argument", 20000)) << run.log.toStdString();
  ASSERT_TRUE(run.process.waitForFinished(10000));
  // A refused argument has its own exit code, apart from the 0 of a normal end.
  EXPECT_EQ(run.process.exitCode(), 2);
  EXPECT_FALSE(run.log.contains("engine:")) << "nothing of the interface starts: " << run.log.toStdString();
}
