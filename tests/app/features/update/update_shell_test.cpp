// The update checker inside the running app: made when the shell first reads it, its start-up
// lookup shows a newer release found in an earlier run as the Settings badge at once, and the
// shell's boot sequence starts the automatic check only when one is due.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>

#include "app.h"
#include "app_runtime.h"
#include "../../core/shell_support.h"
#include "core/preferences_store.h"
#include "features/update/update_checker.h"
#include "speedtest_support.h"
#include "temp_data_dir.h"
#include "update_site.h"

using namespace vlm::app;
using namespace std::chrono_literals;

namespace {

// Starts the app's runtime on a fake context with chosen preferences, so that a test can look at
// the update checker before and after the boot sequence. The constructor writes the preferences
// file before the runtime loads it, then binds the UI, builds the root and shows the window. What
// should run after the first frame waits in the context until boot() calls it, which separates the
// start-up lookup from the automatic check. The runtime holds a pointer to the context and is
// declared after it, so it is destroyed first.
struct Shell {
  vlm::testing::TempDataDir dir;
  vlm::testing::FakeAppContext context;
  std::unique_ptr<AppRuntime> runtime;

  explicit Shell(const QJsonObject& preferences) {
    dir.write(QString::fromLatin1(PreferencesStore::kFileName), QJsonDocument(preferences).toJson());
    runtime = std::make_unique<AppRuntime>(&context);
    vlm::test::run(runtime->steps().loadPreferences());
    runtime->initUiBinding();
    if (!runtime->showRoot()) throw std::runtime_error("no root");
    context.quickWindow.show();
  }
  UpdateChecker* checker() const { return qobject_cast<UpdateChecker*>(runtime->app()->updates()); }
  // A badge that was not found and one that is hidden both count as no badge; isVisible() also
  // needs the item's parents to be visible.
  bool settingsBadge() const {
    auto* badge = qobject_cast<QQuickItem*>(vlm::testing::findNamed(runtime->root(), QStringLiteral("badge-Settings")));
    return badge && badge->isVisible();
  }
  // The assertion expects exactly one waiting callback; if it fails, it leaves boot() alone and
  // the calling test goes on.
  void boot() {
    ASSERT_EQ(context.afterFirstFrame.size(), 1u);
    context.afterFirstFrame[0]();
  }
};

// The 64-bit factor keeps the product from being computed as int; hoursAgo(1) is now less
// 3,600,000 ms.
qint64 hoursAgo(int h) { return QDateTime::currentDateTime().addSecs(-3600LL * h).toMSecsSinceEpoch(); }

}  // namespace

TEST(UpdateShell, AStoredNewerReleaseShowsTheSettingsBadgeAndANotDueCheckSendsNothing) {
  Shell shell(QJsonObject{{"update.latestVersion", "99.0.0"},
                          {"update.latestUrl", "https://site.example/r"},
                          {"update.lastChecked", hoursAgo(1)}});
  UpdateChecker* checker = shell.checker();
  ASSERT_NE(checker, nullptr) << "the shell's first build made the checker";
  EXPECT_EQ(shell.runtime->app()->created().count(QStringLiteral("UpdateChecker")), 1);
  // The lookup finishes in the event loop, so status and badge are waited for, not read at once.
  ASSERT_TRUE(vlm::test::spinUntil([&] { return checker->status() == UpdateStatus::Available; }, 5s));
  EXPECT_FALSE(checker->currentVersion().isEmpty()) << "the running version of this build";
  ASSERT_TRUE(vlm::test::spinUntil([&] { return shell.settingsBadge(); }, 5s));

  shell.boot();
  EXPECT_FALSE(checker->checkRunning()) << "checked an hour ago: not due";
}

TEST(UpdateShell, NoBadgeForAnOlderReleaseAndTheBootStartsADueCheck) {
  Shell shell(QJsonObject{{"update.latestVersion", "0.0.1"},
                          {"update.latestUrl", "https://site.example/r"},
                          {"update.lastFailed", hoursAgo(25)}});
  UpdateChecker* checker = shell.checker();
  ASSERT_NE(checker, nullptr);
  // A badge that must not appear cannot be waited for, so the lookup gets a fixed time in which it
  // could show one.
  vlm::test::spinFor(300ms);
  EXPECT_EQ(checker->status(), UpdateStatus::Idle);
  EXPECT_FALSE(shell.settingsBadge());

  shell.boot();
  // A running automatic check shows in checkRunning() but leaves status() at Idle, so both are
  // read.
  EXPECT_TRUE(checker->checkRunning()) << "the automatic check started with the boot sequence";
  EXPECT_EQ(checker->status(), UpdateStatus::Idle) << "silently";
}

// The development address of the site (read when the app starts): a due check at boot asks
// that site, trusting its CA file, and not the product's.
TEST(UpdateShell, ADueCheckAsksTheSiteThatTheEnvironmentNames) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  vlm::test::UpdateSite site(server, QStringLiteral("devsite"));
  site.put(QStringLiteral("version.json"),
           R"({"windows": {"version": "99.0.0", "url": "https://site.example/r", "build": 9000}})");
  const QByteArray saved = qgetenv("VELMORA_DEV_SITE");
  // The variable holds the site's base address and the path of its CA file, parted by a semicolon.
  qputenv("VELMORA_DEV_SITE", (site.base() + QStringLiteral(";") + server.dir + QStringLiteral("/ca.pem")).toUtf8());
  // No release is stored here, so Available and 99.0.0 below can only come from the fetched
  // manifest.
  Shell shell(QJsonObject{{"update.lastFailed", hoursAgo(25)}});
  qputenv("VELMORA_DEV_SITE", saved);
  UpdateChecker* checker = shell.checker();
  ASSERT_NE(checker, nullptr);

  shell.boot();
  // The call also waits for a marker request, so a second request sent too early would show in the
  // count.
  const QList<QByteArray> requests = site.loggedRequests(1);
  ASSERT_EQ(requests.size(), 1) << "one request to the named site";
  EXPECT_TRUE(requests[0].contains("GET /upd/" + site.name.toUtf8() + "/version.json")) << requests[0].toStdString();
  // A logged request only means that the server has answered; the checker may still be reading the
  // reply.
  ASSERT_TRUE(vlm::test::spinUntil([&] { return !checker->checkRunning(); }, 20s));
  EXPECT_EQ(checker->status(), UpdateStatus::Available) << "the site's manifest was read, its CA trusted";
  EXPECT_EQ(checker->latestVersion(), QStringLiteral("99.0.0"));
}
