// The autostart entry's command, checked with a real consumer of Desktop Entry files: GIO
// ("gio launch") starts a recording script whose path is full of characters that quoting
// must neutralise, and the script reports the arguments it really got.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "linux/autostart_entry.h"

using namespace vlm::host;

TEST(AutostartEntry, QuotingAndEscapesFollowTheDesktopEntryRules) {
  struct Case {
    const char* path;
    const char* exec;  // as written after "Exec="
  };
  const Case cases[] = {
      {"/usr/bin/velmora", R"("/usr/bin/velmora" --hidden)"},
      {"/opt/My Apps/velmora", R"("/opt/My Apps/velmora" --hidden)"},
      // ", `, $ get a backslash inside the quotes; the backslash itself doubles there and
      // doubles again as a string escape.
      {"/a\"b/v", R"("/a\\"b/v" --hidden)"},
      {"/a$HOME/v", R"("/a\\$HOME/v" --hidden)"},
      {"/a`id`/v", R"("/a\\`id\\`/v" --hidden)"},
      {"/a\\b/v", R"("/a\\\\b/v" --hidden)"},
      {"/100%/v", R"("/100%%/v" --hidden)"},
      {"/a\nb/v", R"("/a\nb/v" --hidden)"},
      {"/a;b&c|d'e/v", R"("/a;b&c|d'e/v" --hidden)"},
  };
  for (const auto& c : cases) EXPECT_EQ(AutostartExecValue(c.path), c.exec) << c.path;
  EXPECT_EQ(QuoteExecArgument("a\"b"), "\"a\\\"b\"");
  EXPECT_EQ(EscapeDesktopString("a\\b\tc\rd\ne"), "a\\\\b\\tc\\rd\\ne");
}

namespace {

// What the script was started with: its own path, then its arguments, one per NUL.
QStringList launchWithGio(const QString& entry, const QString& out) {
  QProcess gio;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("RECORD_TO", out);
  gio.setProcessEnvironment(env);
  gio.start("gio", {"launch", entry});
  EXPECT_TRUE(gio.waitForFinished(20000));
  EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(out + ".done") && t.elapsed() < 10000) QThread::msleep(20);
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList parts = QString::fromUtf8(f.readAll()).split(QChar(0));
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  return parts;
}

}  // namespace

TEST(AutostartEntry, GioStartsExactlyTheProgramWithHiddenWhateverItsPath) {
  if (QStandardPaths::findExecutable("gio").isEmpty()) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString folders[] = {
      "plain",
      "with space",
      // No %: GIO checks that the program exists before it undoes the %% escape, so it
      // refuses any entry whose program path holds a % (written correctly or not).
      "q\"uote 'single' $HOME `id` \\back ;&|<>*?#(){}[]~!",
      "new\nline\ttab",
  };
  int n = 0;
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    const QString dir = temp.path() + "/" + folder;
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString script = dir + "/velmora";
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$RECORD_TO\"\ntouch \"$RECORD_TO.done\"\n");
    s.close();
    ASSERT_EQ(::chmod(script.toLocal8Bit().constData(), 0755), 0);

    const QString autostart = temp.path() + "/autostart" + QString::number(n);
    LaunchAtLogin login(autostart.toStdString(), script.toStdString());
    ASSERT_TRUE(login.Set(true));
    const QString out = temp.path() + "/out" + QString::number(n++);
    const QStringList got = launchWithGio(QString::fromStdString(login.entryPath()), out);
    EXPECT_EQ(got, (QStringList{script, "--hidden"}));
  }
}

TEST(AutostartEntry, StateComesFromTheFileAlone) {
  QTemporaryDir temp;
  const std::string dir = (temp.path() + "/deep/autostart").toStdString();
  LaunchAtLogin login(dir, "/usr/bin/velmora");
  EXPECT_FALSE(login.IsEnabled());
  EXPECT_TRUE(login.Set(true));  // makes the missing folders
  EXPECT_TRUE(login.Set(true));  // again: still on, one file
  EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files), QStringList{"velmora.desktop"});
  EXPECT_FALSE(login.Set(false));
  EXPECT_FALSE(login.Set(false));  // removing what is not there is fine

  struct Case {
    const char* text;
    bool on;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=x\n", true},
      {"# note\n[Desktop Entry]\nType=Application\nHidden=false\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Other]\nHidden=true\n[Desktop Entry]\nExec=x\n", true},
      {"Exec=x\n", false},  // not a desktop entry
      {"", false},
  };
  for (const auto& c : cases) {
    QFile f(QString::fromStdString(login.entryPath()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    EXPECT_EQ(login.IsEnabled(), c.on) << c.text;
  }
  // A folder in the entry's place is not an entry.
  QFile::remove(QString::fromStdString(login.entryPath()));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(login.entryPath())));
  EXPECT_FALSE(login.IsEnabled());
}

TEST(AutostartEntry, FolderComesFromXdgConfigHome) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/home/u/.cfg");
  EXPECT_EQ(LaunchAtLogin::DefaultAutostartDir(), "/home/u/.cfg/autostart");
  qputenv("XDG_CONFIG_HOME", "relative/path");  // not absolute: ignored
  qputenv("HOME", "/home/u");
  EXPECT_EQ(LaunchAtLogin::DefaultAutostartDir(), "/home/u/.config/autostart");
  qputenv("XDG_CONFIG_HOME", saved);
}
