// A settings portal in a process of its own on the session bus (DBUS_SESSION_BUS_ADDRESS), driven
// line by line on its standard input, for tests and for trying the real program against a portal
// that changes, vanishes, lies or hangs. It prints "ready" once it owns the portal's name and
// "ok" after every command.
//   set GROUP KEY TYPE VALUE    keep the value and announce it (SettingChanged)
//   keep GROUP KEY TYPE VALUE   keep the value without announcing it
//   announce GROUP KEY TYPE VALUE   announce a value without keeping it
//   silent on|off               leave Read and ReadOne unanswered (the caller waits until its timeout)
//   leave / come                give up the portal's name / take it again
//   quit
// TYPE: u (uint32), i (int32), d (double), b (bool: true/false), s (string).
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSocketNotifier>
#include <cstdio>

#include "linux/settings_portal.h"

namespace {

using namespace vlm::host;

QVariant parse(const QString& type, const QString& text) {
  if (type == QLatin1String("u")) return QVariant::fromValue(text.toUInt());
  if (type == QLatin1String("i")) return QVariant::fromValue(text.toInt());
  if (type == QLatin1String("d")) return QVariant::fromValue(text.toDouble());
  if (type == QLatin1String("b")) return QVariant::fromValue(text == QLatin1String("true"));
  return QVariant::fromValue(text);
}

class Portal : public QDBusVirtualObject {
 public:
  QMap<QString, QVariant> values;  // "group/key" -> value
  bool silent = false;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(portal::kSettingsInterface)) return false;
    const bool readOne = message.member() == QLatin1String("ReadOne");
    if (!readOne && message.member() != QLatin1String("Read")) return false;
    if (silent) return true;  // never answered
    const auto args = message.arguments();
    const QString id = args.size() == 2 ? args[0].toString() + "/" + args[1].toString() : QString();
    if (!values.contains(id)) {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("no such setting")));
      return true;
    }
    // Read wraps the value in one variant more than ReadOne and SettingChanged do.
    const QDBusVariant inner(values[id]);
    connection.send(readOne ? message.createReply(QVariant::fromValue(inner))
                            : message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "no session bus\n");
    return 1;
  }
  Portal portal;
  if (!bus.registerVirtualObject(QString::fromLatin1(portal::kPath), &portal) ||
      !bus.registerService(QString::fromLatin1(portal::kService))) {
    std::fprintf(stderr, "could not offer the portal\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  auto announce = [&](const QString& group, const QString& key, const QVariant& value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(portal::kPath), QString::fromLatin1(portal::kSettingsInterface),
                                   QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    bus.send(signal);
  };
  auto handle = [&](const QString& line) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return;
    const QString& cmd = w[0];
    if ((cmd == QLatin1String("set") || cmd == QLatin1String("keep") || cmd == QLatin1String("announce")) &&
        w.size() >= 5) {
      const QVariant value = parse(w[3], w.mid(4).join(QLatin1Char(' ')));
      if (cmd != QLatin1String("announce")) portal.values[w[1] + "/" + w[2]] = value;
      if (cmd != QLatin1String("keep")) announce(w[1], w[2], value);
    } else if (cmd == QLatin1String("silent") && w.size() == 2) {
      portal.silent = w[1] == QLatin1String("on");
    } else if (cmd == QLatin1String("leave")) {
      bus.unregisterService(QString::fromLatin1(portal::kService));
    } else if (cmd == QLatin1String("come")) {
      bus.registerService(QString::fromLatin1(portal::kService));
    } else if (cmd == QLatin1String("quit")) {
      app.quit();
      return;
    } else {
      std::printf("? %s\n", qPrintable(line));
      std::fflush(stdout);
      return;
    }
    std::printf("ok\n");
    std::fflush(stdout);
  };
  // Raw reads: several lines may arrive in one go, and a buffered reader would hide the rest.
  QByteArray pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {  // the driver went away
      app.quit();
      return;
    }
    pending.append(chunk, n);
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      handle(line);
    }
  });
  return app.exec();
}
