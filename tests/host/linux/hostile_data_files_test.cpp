// The real program started over a data folder whose files are damaged in every way a hostile
// world can: each attack is planted on all four data files at once, and the program must
// start, set each file aside (or skip its damage), leave everything outside alone and say
// in its log what happened. Run as an unprivileged user when the tests run as root, so that
// an unreadable file is unreadable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cctype>
#include <functional>

namespace {

constexpr uid_t kUnprivileged = 65534;  // "nobody"

const QStringList kFiles = {"preferences.json", "usage.json", "speed_tests.json", "app_log.txt"};
const QByteArray kOutside = "bytes that live outside the data folder\n";

struct Attack {
  const char* name;
  std::function<void(const QString& path, const QString& outside)> plant;
};

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const Attack kAttacks[] = {
    {"unreadable",
     [](const QString& p, const QString&) {
       write(p, "{}");
       ASSERT_EQ(::chmod(p.toLocal8Bit().constData(), 0), 0);
     }},
    {"invalid UTF-8", [](const QString& p, const QString&) { write(p, "{\"k\":\"\xff\xfe\"}\n"); }},
    {"FIFO", [](const QString& p, const QString&) { ASSERT_EQ(::mkfifo(p.toLocal8Bit().constData(), 0600), 0); }},
    {"link to /dev/zero", [](const QString& p, const QString&) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
    {"link to a file outside", [](const QString& p, const QString& outside) { ASSERT_TRUE(QFile::link(outside, p)); }},
    {"folder", [](const QString& p, const QString&) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); }},
    {"huge file",
     [](const QString& p, const QString&) {
       // 200 MB, sparse: large to the program, cheap on the disk.
       const int fd = ::open(p.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
       ASSERT_GE(fd, 0);
       ASSERT_EQ(::ftruncate(fd, 200ll << 20), 0);
       ::close(fd);
     }},
};

// What the new log must say about each file.
const char* logLineFor(const QString& file) {
  if (file == "preferences.json") return "Settings file was damaged: kept aside, settings reset";
  if (file == "usage.json") return "Usage file set aside: ";
  if (file == "speed_tests.json") return "History file set aside: ";
  return "Log file could not be read (";
}

void chownTree(const QString& path, uid_t uid) {
  ::lchown(path.toLocal8Bit().constData(), uid, uid);
  const QFileInfo info(path);
  if (!info.isDir() || info.isSymLink()) return;
  for (const QString& name :
       QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    chownTree(path + "/" + name, uid);
}

class HostileDataFiles : public ::testing::TestWithParam<Attack> {};

}  // namespace

TEST_P(HostileDataFiles, ProgramStartsSetsEachFileAsideTouchesNothingOutsideAndLogsIt) {
  const Attack& attack = GetParam();
  // In /tmp itself: the test's own temporary folder is closed to other users.
  QTemporaryDir root(QStringLiteral("/tmp/vlm-hostile-XXXXXX"));
  ASSERT_TRUE(root.isValid());
  const QString data = root.path() + "/data/Corvane/Velmora";
  const QString runtime = root.path() + "/runtime";
  const QString outside = root.path() + "/outside.txt";
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/config"));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/tmp"));
  ASSERT_EQ(::chmod(runtime.toLocal8Bit().constData(), 0700), 0);
  write(outside, kOutside);
  ASSERT_EQ(::chmod(outside.toLocal8Bit().constData(), 0666), 0);
  for (const QString& f : kFiles) attack.plant(data + "/" + f, outside);

  const bool dropRoot = ::geteuid() == 0;
  if (dropRoot) {
    ASSERT_EQ(::chmod(root.path().toLocal8Bit().constData(), 0755), 0);
    for (const char* sub : {"data", "runtime", "config", "tmp"}) chownTree(root.path() + "/" + sub, kUnprivileged);
  }
  struct stat outsideBefore {};
  ASSERT_EQ(::stat(outside.toLocal8Bit().constData(), &outsideBefore), 0);

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", root.path() + "/data");
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("XDG_CONFIG_HOME", root.path() + "/config");
  env.insert("TMPDIR", root.path() + "/tmp");
  env.insert("HOME", root.path());
  env.insert("VELMORA_TRACE", "1");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  if (dropRoot) {
    program.start("setpriv", {"--reuid=" + QString::number(kUnprivileged), "--regid=" + QString::number(kUnprivileged),
                              "--clear-groups", VELMORA_PROGRAM, "--hidden"});
  } else {
    program.start(VELMORA_PROGRAM, {"--hidden"});
  }
  ASSERT_TRUE(program.waitForStarted(10000));

  // A FIFO or /dev/zero used to hang the start for ever; now it must reach its first frame
  // as a clean start does.
  QString out;
  QElapsedTimer t;
  t.start();
  while (!out.contains("engine: first frame") && t.elapsed() < 30000 && program.state() == QProcess::Running) {
    program.waitForReadyRead(200);
    out += QString::fromLocal8Bit(program.readAll());
  }
  ASSERT_TRUE(out.contains("engine: first frame")) << attack.name << ": no first frame\n" << out.toStdString();

  // The log rewrite follows its last line by 2 s.
  const QString log = data + "/app_log.txt";
  QElapsedTimer w;
  w.start();
  while (w.elapsed() < 15000) {
    const QByteArray text = QFileInfo(log).isFile() && !QFileInfo(log).isSymLink() ? read(log) : QByteArray();
    if (text.contains("Usage file") && text.contains("History file")) break;
    program.waitForReadyRead(200);
    out += QString::fromLocal8Bit(program.readAll());
  }
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(10000)) << "did not end on SIGTERM";
  out += QString::fromLocal8Bit(program.readAll());
  EXPECT_EQ(program.exitCode(), 0) << out.toStdString();

  const QByteArray logText = read(log);
  for (const QString& f : kFiles) {
    SCOPED_TRACE(std::string(attack.name) + " in " + f.toStdString());
    const QString path = data + "/" + f;
    const QStringList aside =
        QDir(data).entryList({f + ".damaged-*"}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (f == "app_log.txt" && QByteArray(attack.name) == "invalid UTF-8") {
      // A damaged line of the log is skipped; the log goes on in the same file.
      EXPECT_TRUE(aside.isEmpty());
      EXPECT_TRUE(logText.contains("Log file had 1 damaged line(s): skipped")) << logText.constData();
      continue;
    }
    ASSERT_EQ(aside.size(), 1) << "set aside exactly once, never deleted";
    const QString copy = data + "/" + aside.first();
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link was left for a save to write through";
    EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
    // The copy is the very thing that was planted, untouched.
    const QByteArray name(attack.name);
    if (name == "FIFO") {
      struct stat st {};
      ASSERT_EQ(::lstat(copy.toLocal8Bit().constData(), &st), 0);
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else if (name.startsWith("link")) {
      EXPECT_TRUE(QFileInfo(copy).isSymLink());
    } else if (name == "folder") {
      EXPECT_TRUE(QFileInfo(copy + "/inside").isDir());
    } else if (name == "huge file") {
      EXPECT_EQ(QFileInfo(copy).size(), 200ll << 20);
    } else if (name == "invalid UTF-8") {
      EXPECT_EQ(read(copy), QByteArray("{\"k\":\"\xff\xfe\"}\n"));
    } else if (name == "unreadable") {
      struct stat st {};
      ASSERT_EQ(::lstat(copy.toLocal8Bit().constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0u);
      EXPECT_EQ(st.st_size, 2);
    }
    EXPECT_TRUE(logText.contains(logLineFor(f))) << logText.constData();
  }

  // Nothing outside the data folder changed.
  struct stat outsideAfter {};
  ASSERT_EQ(::stat(outside.toLocal8Bit().constData(), &outsideAfter), 0);
  EXPECT_EQ(read(outside), kOutside);
  EXPECT_EQ(outsideAfter.st_mtim.tv_sec, outsideBefore.st_mtim.tv_sec);
  EXPECT_EQ(outsideAfter.st_mtim.tv_nsec, outsideBefore.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(EveryAttack, HostileDataFiles, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<Attack>& info) {
                           std::string n;
                           for (const char c : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                           return n;
                         });
