// The real program, stopped with SIGTERM while a periodic usage save is still writing (held
// by the program's slow-disk development option): the bytes counted after that save began must be in
// "usage.json" when the process has ended. The traffic is real: UDP sent out through the
// machine's own network card, which the meter counts.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>
#include <csignal>

namespace {

// A routable address that nobody answers (TEST-NET-2): the datagrams leave through the
// default route's card and are counted there.
const QHostAddress kSink(QStringLiteral("198.51.100.1"));

// The interface of the default route, when it is a hardware one (the meter counts only those).
QString defaultRouteCard() {
  QFile routes("/proc/net/route");
  if (!routes.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : routes.readAll().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() > 2 && f[1] == "00000000" && QFile::exists("/sys/class/net/" + f[0] + "/device")) return f[0];
  }
  return {};
}

qint64 sendBurst(int kilobytes) {
  QUdpSocket s;
  const QByteArray chunk(1000, 'v');
  qint64 sent = 0;
  for (int i = 0; i < kilobytes; ++i) {
    const qint64 n = s.writeDatagram(chunk, kSink, 9);
    if (n > 0) sent += n;
    if (i % 100 == 99) QThread::msleep(2);  // let the queue drain
  }
  return sent;
}

qint64 savedWifiTx(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  qint64 total = 0;
  const QJsonObject days = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = days.begin(); it != days.end(); ++it) total += it.value().toArray().at(1).toInteger();
  return total;
}

bool waitForOutput(QProcess& p, QString& log, const QString& line, int ms) {
  QElapsedTimer t;
  t.start();
  while (!log.contains(line) && t.elapsed() < ms && p.state() == QProcess::Running) {
    p.waitForReadyRead(100);
    log += QString::fromLocal8Bit(p.readAll());
  }
  return log.contains(line);
}

}  // namespace

TEST(MeterExit, SigtermDuringAHeldSaveKeepsTheBytesCountedSinceItBegan) {
  if (defaultRouteCard().isEmpty()) GTEST_SKIP() << "no default route through a network card to send traffic on";
  const QString usage = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Corvane/Velmora/usage.json");
  QFile::remove(usage);

  QProcess program;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("VELMORA_TRACE", "1");
  env.insert("VELMORA_DEV_TICK_MS", "100");                // the periodic save after 3 s
  env.insert("VELMORA_DEV_USAGE_WRITE_DELAY_MS", "4000");  // ... which then writes for 4 s
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(VELMORA_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted(10000));
  QString log;
  ASSERT_TRUE(waitForOutput(program, log, "engine: first frame", 30000)) << log.toStdString();
  QElapsedTimer sinceStart;
  sinceStart.start();  // the meter runs from before the first frame

  const qint64 before = sendBurst(200);
  // The 30th tick's save starts about 3 s after the meter and is held until about 7 s.
  QThread::msleep(4000);
  const qint64 during = sendBurst(2000);
  QThread::msleep(500);  // a few ticks count it
  ASSERT_LT(sinceStart.elapsed(), 6500) << "the machine is too slow for the held save's window";
  EXPECT_FALSE(QFile::exists(usage)) << "the first save is still held";

  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(15000)) << "did not end after SIGTERM";
  log += QString::fromLocal8Bit(program.readAll());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
  const qint64 saved = savedWifiTx(usage);
  EXPECT_GE(saved, before + during) << "sent " << before << " before the save and " << during
                                    << " while it was held; the file holds " << saved;
}
