// Copies started on a real X server, with the stand-in app library and with the real program
// (whose interface is what asked for GL while hidden). Hidden: the GL driver stays out of the
// process until the window is first shown, and the shown window then draws. Shown: the driver
// is loaded on a thread of its own while the app starts, and the window draws and ends cleanly.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {

struct Copy {
  QProcess process;
  QString log;

  void start(const char* program, const QStringList& args, const QString& callsFile) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_TRACE", "1");
    env.insert("VELMORA_TEST_APP_LOG", callsFile);
    env.remove("QT_OPENGL_NO_SANITY_CHECK");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  bool waitForLog(const QString& line, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!log.contains(line) && t.elapsed() < ms && process.state() != QProcess::NotRunning) {
      process.waitForReadyRead(50);
      log += QString::fromLocal8Bit(process.readAll());
    }
    return log.contains(line);
  }

  // The GL driver's own library (Mesa's "<name>_dri.so"; under Xvfb always a Mesa one).
  bool glDriverLoaded() const {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("_dri.so");
  }

  ~Copy() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

}  // namespace

class HiddenStart : public ::testing::TestWithParam<const char*> {};

TEST_P(HiddenStart, TheGlDriverLoadsAtTheFirstShowAndTheWindowDraws) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the X server the test runner provides";
  QTemporaryDir temp;
  Copy first;
  first.start(GetParam(), {"--hidden"}, temp.filePath("first.txt"));
  ASSERT_TRUE(first.waitForLog("engine: first frame (window hidden")) << first.log.toStdString();
  EXPECT_FALSE(first.glDriverLoaded()) << "a hidden start loaded the GL driver";
  EXPECT_FALSE(first.log.contains("engine: window shown"));

  // A second copy asks the first to show its window.
  Copy second;
  second.start(GetParam(), {}, temp.filePath("second.txt"));
  ASSERT_TRUE(second.process.waitForFinished(30000));
  ASSERT_TRUE(first.waitForLog("engine: window shown")) << first.log.toStdString();
  ASSERT_TRUE(first.waitForLog("engine: first frame on screen")) << first.log.toStdString();
  EXPECT_TRUE(first.glDriverLoaded()) << "the shown window draws with the driver";
  EXPECT_EQ(first.process.state(), QProcess::Running);
}

class ShownStart : public HiddenStart {};

TEST_P(ShownStart, TheWindowDrawsWithTheDriverAndTheProgramEndsOnSigterm) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the X server the test runner provides";
  QTemporaryDir temp;
  Copy copy;
  copy.start(GetParam(), {}, temp.filePath("calls.txt"));
  ASSERT_TRUE(copy.waitForLog("engine: first frame on screen")) << copy.log.toStdString();
  EXPECT_TRUE(copy.glDriverLoaded());
  // The thread that loaded the driver must neither hold the program up nor be left running.
  copy.process.terminate();
  ASSERT_TRUE(copy.process.waitForFinished(30000)) << copy.log.toStdString();
  EXPECT_EQ(copy.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(copy.process.exitCode(), 0) << copy.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, ShownStart, ::testing::Values(HOST_TEST_PROGRAM, VELMORA_PROGRAM),
                         [](const auto& info) { return info.index == 0 ? "StandInApp" : "RealProgram"; });

INSTANTIATE_TEST_SUITE_P(Programs, HiddenStart, ::testing::Values(HOST_TEST_PROGRAM, VELMORA_PROGRAM),
                         [](const auto& info) { return info.index == 0 ? "StandInApp" : "RealProgram"; });
