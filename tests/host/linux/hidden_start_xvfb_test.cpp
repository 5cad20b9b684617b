// Copies started on a real X server, with the stand-in app library and with the real program
// (whose interface is what asked for GL while hidden). Hidden: the GL driver stays out of the
// process until the window is first shown, and the shown window then draws. Shown: the driver
// is loaded on a thread of its own while the app starts, and the window draws and ends cleanly.
// Each page shown, at start and after a navigation, has its first frame traced.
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

  void start(const char* program, const QStringList& args, const QString& callsFile,
             const QProcessEnvironment& extra = {}) {
    auto env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
    env.insert("VELMORA_TRACE", "1");
    env.insert("VELMORA_TEST_APP_LOG", callsFile);
    env.remove("QT_OPENGL_NO_SANITY_CHECK");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Waits for `line` in the log at or after `from`.
  bool waitForLog(const QString& line, int ms = 30000, qsizetype from = 0) {
    QElapsedTimer t;
    t.start();
    while (log.indexOf(line, from) < 0 && t.elapsed() < ms && process.state() != QProcess::NotRunning) {
      process.waitForReadyRead(50);
      log += QString::fromLocal8Bit(process.readAll());
    }
    return log.indexOf(line, from) >= 0;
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

// Keys to the program's window (without a window manager it has the focus only when given it).
bool sendKeys(const QString& keys) {
  QProcess xdotool;
  xdotool.start("bash", {"-c",
                         "w=$(xdotool search --sync --name '^Velmora$' | head -n 1) && "
                         "xdotool windowfocus --sync \"$w\" && xdotool key --clearmodifiers " +
                             keys});
  return xdotool.waitForFinished(30000) && xdotool.exitCode() == 0;
}

TEST(PageFrames, EachPageShownTracesItsFirstFrameOnce) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the X server the test runner provides";
  QTemporaryDir temp;
  QProcessEnvironment extra;
  extra.insert("VELMORA_DEV_PAGE", "3");
  Copy copy;
  copy.start(VELMORA_PROGRAM, {}, temp.filePath("calls.txt"), extra);
  ASSERT_TRUE(copy.waitForLog("engine: first frame of page History")) << copy.log.toStdString();

  // Ctrl+N opens the Nth page; each comes with its own line, after the page before it.
  const struct {
    const char* keys;
    const char* page;
  } steps[] = {{"ctrl+2", "Test"}, {"ctrl+5", "Settings"}, {"ctrl+4", "History"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    const qsizetype before = copy.log.size();
    ASSERT_TRUE(sendKeys(step.keys));
    const QString line = QStringLiteral("engine: first frame of page %1\n").arg(step.page);
    ASSERT_TRUE(copy.waitForLog(line, 30000, before)) << copy.log.toStdString();
  }
  // Once per showing: History twice, every other page once.
  const auto count = [&](const char* page) {
    return copy.log.count(QStringLiteral("engine: first frame of page %1\n").arg(page));
  };
  EXPECT_EQ(count("History"), 2) << copy.log.toStdString();
  EXPECT_EQ(count("Test"), 1);
  EXPECT_EQ(count("Settings"), 1);
  EXPECT_EQ(count("Live"), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ShownStart, ::testing::Values(HOST_TEST_PROGRAM, VELMORA_PROGRAM),
                         [](const auto& info) { return info.index == 0 ? "StandInApp" : "RealProgram"; });

INSTANTIATE_TEST_SUITE_P(Programs, HiddenStart, ::testing::Values(HOST_TEST_PROGRAM, VELMORA_PROGRAM),
                         [](const auto& info) { return info.index == 0 ? "StandInApp" : "RealProgram"; });
