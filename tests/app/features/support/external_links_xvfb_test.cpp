// Web pages and mail drafts reach the platform's opener exactly as built: a recording
// xdg-open stand-in on the PATH receives the addresses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "coro_test.h"
#include "features/support/bug_report.h"
#include "features/support/external_links.h"

using namespace vlm::app;

namespace {

TEST(ExternalLinksTest, TheOpenerReceivesTheExactAddresses) {
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString log = bin.filePath("opened.txt");
  QFile script(bin.filePath("xdg-open"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // Each call appends one line holding all its arguments, because "$*" joins them with spaces. An
  // address that was split into several arguments would therefore show up as a line with spaces in
  // it.
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(log).toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Putting the temporary directory first makes a lookup of xdg-open find the script before an
  // installed one; the rest of PATH stays usable.
  qputenv("PATH", (bin.path() + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
  qunsetenv("BROWSER");

  BugReport report;
  report.header = {"App: Velmora 1.0.0 (build 1)", "Network: wifi"};
  report.appLines = {"03-07 14:00:00.000 I a & b? #1 100% + é"};
  const QStringList addresses{siteAddress("/privacy/"), BugReport::featureUri(), report.emailUri()};
  for (const QString& a : addresses) EXPECT_TRUE(openUrlNow(a)) << a.toStdString();

  // The script runs as its own process, so its output may arrive after openUrlNow has returned.
  // Counting newlines rather than text keeps a half-written third line from ending the wait.
  ASSERT_TRUE(vlm::testing::spinUntil(
      [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 3;
      },
      5000))
      << "the stand-in was not called three times";
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList got = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  // Separate processes may append in any order, so both lists are sorted before comparing.
  got.sort();
  QStringList want = addresses;
  want.sort();
  EXPECT_EQ(got, want);
}

}  // namespace
