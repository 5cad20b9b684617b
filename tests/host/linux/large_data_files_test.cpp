// The real program started over large, sound data files (a usage file and a history file of
// 48 MB each) and sent SIGTERM while it loads them: it must end promptly, as it does without
// them, and leave both files as they were.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray usageText(qint64 bytes) {
  QByteArray text = "{";
  const QDate first(1, 1, 1);
  for (qint64 i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += '"' + first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "\":[" + QByteArray::number(i) +
            ",2,0," + QByteArray::number(i * 31) + ']';
  }
  return text + '}';
}

QByteArray historyText(qint64 bytes) {
  QByteArray text = "[";
  for (qint64 i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += "{\"ts\":" + QByteArray::number(1700000000000 + i * 60000) +
            ",\"download\":93.5,\"upload\":21.25,\"ping\":9.0,\"jitter\":1.5,\"net\":\"wifi\",\"server\":\"London\","
            "\"ip\":\"203.0.113.9\",\"data_used\":150000000,\"id\":" +
            QByteArray::number(i + 1) + '}';
  }
  return text + ']';
}

}  // namespace

TEST(LargeDataFiles, ATerminationSignalDuringTheLoadEndsTheProgramPromptlyAndKeepsTheFiles) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = root.path() + "/data/Corvane/Velmora";
  for (const QString& sub : {data, root.path() + "/runtime", root.path() + "/config", root.path() + "/tmp"})
    ASSERT_TRUE(QDir().mkpath(sub));
  QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray usage = usageText(48ll << 20);
  const QByteArray history = historyText(48ll << 20);
  write(data + "/usage.json", usage);
  write(data + "/speed_tests.json", history);

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", root.path() + "/data");
  env.insert("XDG_RUNTIME_DIR", root.path() + "/runtime");
  env.insert("XDG_CONFIG_HOME", root.path() + "/config");
  env.insert("TMPDIR", root.path() + "/tmp");
  env.insert("HOME", root.path());
  env.insert("VELMORA_TRACE", "1");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(VELMORA_PROGRAM, {"--hidden"});
  ASSERT_TRUE(program.waitForStarted(10000));
  // Once the app library is in, the program holds termination signals until its handler is
  // installed; the loads begin right after.
  QByteArray out;
  QElapsedTimer wait;
  wait.start();
  while (!out.contains("app loaded") && wait.elapsed() < 60000 && program.state() == QProcess::Running) {
    program.waitForReadyRead(100);
    out += program.readAll();
  }
  ASSERT_TRUE(out.contains("app loaded")) << out.constData();
  QThread::msleep(200);
  ASSERT_EQ(program.state(), QProcess::Running) << out.constData();

  QElapsedTimer t;
  t.start();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  // The host gives the app up to a second to answer before it quits; the loads may not add
  // much to that (a whole load took tens of seconds), even on a loaded machine.
  const bool ended = program.waitForFinished(60000);
  const qint64 took = t.elapsed();
  ASSERT_TRUE(ended) << "did not end on SIGTERM";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAll().constData();
  EXPECT_LT(took, 15000) << "ended " << took << " ms after SIGTERM";

  // Neither file was set aside, cut or replaced by what little the run had loaded.
  EXPECT_TRUE(QDir(data).entryList({"*.damaged-*"}, QDir::AllEntries | QDir::System).isEmpty());
  EXPECT_TRUE(read(data + "/speed_tests.json") == history) << "the history file changed";
  const QByteArray usageAfter = read(data + "/usage.json");
  // Unchanged, unless the load ended first and a save at the end added what the run counted.
  EXPECT_GE(usageAfter.size(), usage.size()) << "the usage file lost days";
  EXPECT_TRUE(usageAfter.startsWith(usage.left(1000)));
}
