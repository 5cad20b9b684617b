// UpdateChecker against the local product site: what a check finds and keeps in the
// preferences, how failures leave the state, one check at a time, the start-up lookup, and
// what "Update" does with and without a self-installer.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QCoroTimer>
#include <QCoroSignal>

#include "core/app_log.h"
#include "core/preferences_store.h"
#include "features/update/update_checker.h"
#include "qt_printers.h"
#include "temp_data_dir.h"
#include "update_site.h"

using namespace vlm::app;
using namespace std::chrono_literals;
using vlm::test::run;
using vlm::test::UpdateSite;

namespace {

// The hash is upper case and the JSON has spaces on purpose: the stored form is expected with a
// lower-case hash, no spaces and the same key order, so a test can tell a rewritten package from
// one copied through.
const QByteArray kPackage =
    R"({"url": "https://dl.example/Velmora-2.0.0-60-setup.exe", "size": 4096, "sha256": "ABCDEF01", "signature": "c2ln"})";

// Builds the manifest text by joining strings, so the arguments go in unescaped and must already
// be valid inside JSON. A null build or an empty package leaves its key out entirely, which is how
// a release without builds or without an installer is made.
QByteArray manifest(const char* version, const char* build, const QByteArray& package = kPackage) {
  // The object stays open here so that the optional keys can be appended; the closing braces in
  // the return line end both it and the outer object.
  QByteArray w = QByteArray(R"({"version": ")") + version + R"(", "url": "https://site.example/r")";
  if (build) w += QByteArray(R"(, "build": )") + build;
  if (!package.isEmpty()) w += R"(, "installer": {"x64": )" + package + "}";
  // The linux entry carries a far higher version, 99.0.0, so reading the wrong platform would show
  // up as a wrong latest version.
  return R"({"linux": {"version": "99.0.0"}, "windows": )" + w + "}}";
}

// Holds what a checker needs around it: a loaded store in a temporary directory, the running
// version and a clock that the test moves by hand. The option callbacks capture this object by
// address, so it must be declared before the checker and must not be copied or moved while one
// uses it.
struct Rig {
  // Declared before the store, because members are initialised in order and the store takes its
  // directory from here.
  vlm::testing::TempDataDir dir;
  PreferencesStore store{dir.dataDir()};
  int lookups = 0;
  RunningVersion running{QStringLiteral("1.9.9"), QStringLiteral("50")};
  std::optional<SelfInstaller> installer;
  // Read once and then fixed, so a stored time can be compared for exact equality. Tests move it
  // forward by assignment, and a checker sees the change at its next call.
  QDateTime clock = QDateTime::currentDateTime();

  Rig() { run(store.load()); }

  UpdateChecker::Options options(const UpdateSite& site, const QString& location = QStringLiteral("upd")) {
    UpdateChecker::Options o;
    o.fetch.siteUrl = site.base(location);
    o.fetch.extraCaPem = site.server.caPem;
    // Keeps the stalled case short: the check has to give up well within the 10 seconds its test
    // allows.
    o.fetch.responseTimeout = 1500ms;
    o.runningVersion = [this]() -> QCoro::Task<RunningVersion> {
      ++lookups;
      // A copy: QCoro moves from an lvalue given to co_return.
      RunningVersion answer = running;
      co_return answer;
    };
    o.makeInstaller = [this] { return installer; };
    o.now = [this] { return clock; };
    return o;
  }
};

bool logHas(const QString& text) {
  for (const QString& line : AppLog::instance().lines()) {
    if (line.contains(text)) return true;
  }
  return false;
}

}  // namespace

TEST(UpdateCheckerSite, AFoundReleaseIsStoredInTheSixKeysAndRestoredNextRun) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  UpdateSite site(server, QStringLiteral("found"));
  site.put(QStringLiteral("version.json"), manifest("V2.0.0-rc1+5", "60"));
  Rig rig;
  // An old failure time is seeded so that the check below has something to remove; a success must
  // clear it.
  rig.store.setInt(QStringLiteral("update.lastFailed"), 5);
  {
    // The checker lives only in this block. What is asserted after it therefore comes from the
    // store and not from the checker's memory.
    UpdateChecker checker(rig.store, rig.options(site));
    // No init comes first, yet currentName is known afterwards: a check looks up the running
    // version itself.
    run(checker.checkTask());
    EXPECT_EQ(checker.status(), UpdateStatus::Available);
    EXPECT_TRUE(checker.updateAvailable());
    // The manifest says V2.0.0-rc1+5. The leading V and everything after the three numbers are
    // dropped, both here and in the stored key.
    EXPECT_EQ(checker.latestName(), "2.0.0");
    EXPECT_EQ(checker.currentName(), "1.9.9");
    ASSERT_TRUE(checker.lastChecked());
    EXPECT_FALSE(checker.lastFailed());
  }
  EXPECT_EQ(rig.store.getInt(QStringLiteral("update.lastChecked")), rig.clock.toMSecsSinceEpoch());
  EXPECT_FALSE(rig.store.contains(QStringLiteral("update.lastFailed")));
  EXPECT_EQ(rig.store.getString(QStringLiteral("update.latestVersion")), QStringLiteral("2.0.0"));
  EXPECT_EQ(rig.store.getString(QStringLiteral("update.latestUrl")), QStringLiteral("https://site.example/r"));
  EXPECT_EQ(rig.store.getInt(QStringLiteral("update.latestBuild")), 60);
  EXPECT_EQ(rig.store.getString(QStringLiteral("update.latestPackage")),
            QStringLiteral(R"({"url":"https://dl.example/Velmora-2.0.0-60-setup.exe","size":4096,)"
                           R"("sha256":"abcdef01","signature":"c2ln"})"));

  const auto requests = site.loggedRequests(1);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_TRUE(requests[0].startsWith("GET /upd/")) << requests[0].constData();

  // The next run knows the release before any check, and shows it once the version is known.
  UpdateChecker next(rig.store, rig.options(site));
  // The stored release is loaded by the constructor, but the status stays Idle because there is no
  // running version to compare it with until init has finished.
  EXPECT_EQ(next.status(), UpdateStatus::Idle);
  ASSERT_TRUE(next.latest());
  EXPECT_EQ(next.latest()->package->sha256, "abcdef01");
  QSignalSpy changed(&next, &UpdateChecker::versionsChanged);
  run(next.init());
  EXPECT_EQ(next.status(), UpdateStatus::Available);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(site.loggedRequests(1).size(), 1) << "init sends nothing";
}

TEST(UpdateCheckerSite, ChecksEndAsTheManifestSays) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  // Found means that the manifest held a usable release, even one no newer than the app. NoRelease
  // is a successful check that clears the stored release, and Failed leaves the stored release
  // alone.
  enum Outcome { Found, NoRelease, Failed };
  // The visible column is the status after a visible check; a silent one ends the same way except
  // on failure. Outcome and status are separate: version 1.9.8 against the running 1.9.9 is Found,
  // so it replaces the stored release, but the status is UpToDate.
  const struct {
    const char* name;
    QByteArray body;  // empty: use `location` alone
    const char* location;
    Outcome outcome;
    UpdateStatus visible;
  } cases[] = {
      {"newer release", manifest("2.0.0", "60"), "upd", Found, UpdateStatus::Available},
      {"same build", manifest("1.9.9", "50"), "upd", Found, UpdateStatus::UpToDate},
      {"older version without builds", manifest("1.9.8", nullptr, {}), "upd", Found, UpdateStatus::UpToDate},
      {"windows without url", R"({"windows": {"version": "3.0.0"}})", "upd", NoRelease, UpdateStatus::UpToDate},
      {"no windows entry", R"({"mac": {"version": "3.0.0", "url": "https://x"}})", "upd", NoRelease,
       UpdateStatus::UpToDate},
      {"malformed JSON", R"({"windows": {"version": "3.0.0", )", "upd", Failed, UpdateStatus::Error},
      {"a list, not an object", R"([{"windows": {}}])", "upd", Failed, UpdateStatus::Error},
      {"version of the wrong type", R"({"windows": {"version": 3, "url": "https://x"}})", "upd", Failed,
       UpdateStatus::Error},
      {"notes a number", R"({"windows": {"version": "3.0.0", "url": "https://x", "notes": 1}})", "upd", Failed,
       UpdateStatus::Error},
      {"version null", R"({"windows": {"version": null, "url": "https://x"}})", "upd", Failed, UpdateStatus::Error},
      {"url null", R"({"windows": {"version": "3.0.0", "url": null}})", "upd", Failed, UpdateStatus::Error},
      {"version that is a path", manifest("0.2.0/../../../../tmp/x", "60"), "upd", Failed, UpdateStatus::Error},
      {"version with markup",
       R"({"windows": {"version": "3.0<img src='http://127.0.0.1:9/x.png'>", "url": "https://x"}})", "upd", Failed,
       UpdateStatus::Error},
      {"page a script", R"({"windows": {"version": "3.0.0", "url": "javascript:void 0"}})", "upd", Failed,
       UpdateStatus::Error},
      {"page a file", R"({"windows": {"version": "3.0.0", "url": "file:///etc/passwd"}})", "upd", Failed,
       UpdateStatus::Error},
      {"malformed UTF-8", QByteArray("{\"windows\": {\"version\": \"3.0.0\xff\", \"url\": \"https://x\"}}"), "upd",
       Failed, UpdateStatus::Error},
      {"status 500", {}, "upd-e500", Failed, UpdateStatus::Error},
      {"status 404", {}, "upd-e404", Failed, UpdateStatus::Error},
      {"redirect to the manifest", manifest("2.0.0", "60"), "upd-redirect", Found, UpdateStatus::Available},
      {"redirect to http", manifest("2.0.0", "60"), "upd-redirect-http", Failed, UpdateStatus::Error},
      {"redirect loop", {}, "upd-redirect-loop", Failed, UpdateStatus::Error},
      {"stall", {}, "upd-stall", Failed, UpdateStatus::Error},
  };
  for (const auto& c : cases) {
    // Each case runs twice with its own site and store, so nothing stored by the first run can
    // affect the second.
    for (const bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : " (visible)"));
      UpdateSite site(server, QStringLiteral("table"));
      // Cases without a body still get a valid, newer manifest. Their failure must then come from
      // the location, and a check that wrongly read the file would end as Available.
      site.put(QStringLiteral("version.json"), c.body.isEmpty() ? manifest("2.0.0", "60") : c.body);
      Rig rig;
      // What an earlier run found: an older release than the app.
      rig.store.setString(QStringLiteral("update.latestVersion"), QStringLiteral("1.0.0"));
      // This release must stay older than the running 1.9.9. With a newer one stored, a failed
      // check would end as Available and hide the Error and Idle results expected here.
      rig.store.setString(QStringLiteral("update.latestUrl"), QStringLiteral("https://old/"));
      rig.store.setInt(QStringLiteral("update.latestBuild"), 10);
      rig.store.setString(QStringLiteral("update.latestPackage"), QString::fromUtf8(kPackage));
      // A time no real check could write, so an untouched value is easy to tell from an updated
      // one.
      rig.store.setInt(QStringLiteral("update.lastChecked"), 1000);
      UpdateChecker checker(rig.store, rig.options(site, QString::fromLatin1(c.location)));
      QList<UpdateStatus> seen;
      // Records the status at the moment of each signal, because Checking is only passed through
      // and the final status cannot show it.
      QObject::connect(&checker, &UpdateChecker::statusChanged, [&] { seen << checker.status(); });
      run(checker.checkTask(silent), 10s);

      EXPECT_EQ(seen.contains(UpdateStatus::Checking), !silent);
      const bool failed = c.outcome == Failed;
      // A silent failure stays out of sight and ends Idle; a silent success shows the same status
      // as a visible one.
      EXPECT_EQ(checker.status(), failed && silent ? UpdateStatus::Idle : c.visible);
      EXPECT_EQ(rig.store.contains(QStringLiteral("update.lastFailed")), failed);
      // A manifest without a release also counts as a completed check, so it moves lastChecked;
      // only a failure leaves the seeded 1000.
      EXPECT_EQ(rig.store.getInt(QStringLiteral("update.lastChecked")), failed ? 1000 : rig.clock.toMSecsSinceEpoch());
      const auto version = rig.store.getString(QStringLiteral("update.latestVersion"));
      switch (c.outcome) {
        case Failed:
          EXPECT_EQ(version, QStringLiteral("1.0.0")) << "a failure keeps what was known";
          EXPECT_TRUE(rig.store.contains(QStringLiteral("update.latestPackage")));
          EXPECT_TRUE(logHas(QStringLiteral("Update check failed: ")));
          break;
        case NoRelease:
          for (const char* key :
               {"update.latestVersion", "update.latestUrl", "update.latestBuild", "update.latestPackage"}) {
            EXPECT_FALSE(rig.store.contains(QString::fromLatin1(key))) << key;
          }
          EXPECT_FALSE(checker.latest());
          break;
        case Found:
          EXPECT_NE(version, QStringLiteral("1.0.0"));
          // The seeded build and package must not outlive the release they belonged to. For 1.9.8,
          // which has neither, both keys have to be gone, or build 10 would be paired with the
          // wrong version.
          EXPECT_EQ(rig.store.contains(QStringLiteral("update.latestBuild")), checker.latest()->build.has_value());
          EXPECT_EQ(rig.store.contains(QStringLiteral("update.latestPackage")), checker.latest()->package.has_value());
          break;
      }
    }
  }
}

// Stored values are validated like a manifest when they are read back. Only the constructor and
// init run here, so nothing is fetched.
TEST(UpdateCheckerRestore, AStoredReleaseThatWouldFailACheckIsDropped) {
  // A release page may use http or https, while other schemes are refused. One bad field, version
  // or address, drops the whole release.
  const struct {
    const char* version;
    const char* url;
    bool kept;
  } cases[] = {
      {"2.0.0", "https://site.example/r", true},
      {"2.0.0", "http://site.example/r", true},
      {"0.2.0/../../../../tmp/x", "https://site.example/r", false},
      {"9.9.9<img src=\"http://127.0.0.1:9/x.png\">", "https://site.example/r", false},
      {"", "https://site.example/r", false},
      {"2.0.0", "javascript:alert(1)", false},
      {"2.0.0", "file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.url);
    Rig rig;
    rig.store.setString(QStringLiteral("update.latestVersion"), QString::fromUtf8(c.version));
    rig.store.setString(QStringLiteral("update.latestUrl"), QString::fromUtf8(c.url));
    // Build 99 is above the running build 5, and the versions that parse are above 1.0.0, so a bad
    // entry that slipped through would show as Available.
    rig.store.setInt(QStringLiteral("update.latestBuild"), 99);
    UpdateChecker::Options o;
    o.makeInstaller = [] { return std::nullopt; };
    o.runningVersion = []() -> QCoro::Task<RunningVersion> { co_return RunningVersion{"1.0.0", "5"}; };
    UpdateChecker checker(rig.store, o);
    run(checker.init());
    EXPECT_EQ(checker.latest().has_value(), c.kept);
    // A dropped release leaves Idle and not UpToDate, since no check has said that the app is
    // current.
    EXPECT_EQ(checker.status(), c.kept ? UpdateStatus::Available : UpdateStatus::Idle);
    if (!c.kept) {
      EXPECT_EQ(checker.latestName(), QString());
    }
  }
}

TEST(UpdateCheckerSite, AFailedCheckStillAnnouncesANewerReleaseFoundEarlier) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  UpdateSite site(server, QStringLiteral("keep"));
  Rig rig;
  // Newer than the running 1.9.9, so the failed check ends as Available where an older stored
  // release would give Error.
  rig.store.setString(QStringLiteral("update.latestVersion"), QStringLiteral("3.0.0"));
  rig.store.setString(QStringLiteral("update.latestUrl"), QStringLiteral("https://r/"));
  UpdateChecker checker(rig.store, rig.options(site, QStringLiteral("upd-e500")));
  run(checker.checkTask());
  EXPECT_EQ(checker.status(), UpdateStatus::Available);
  // The failure is still recorded although the status does not show it; this time is what holds
  // back the next automatic check.
  EXPECT_EQ(rig.store.getInt(QStringLiteral("update.lastFailed")), rig.clock.toMSecsSinceEpoch());
  EXPECT_FALSE(checker.isDue()) << "the next automatic check waits a day";
  // Exactly 24 hours after the failure the check is due again, so the limit itself counts as due.
  rig.clock = rig.clock.addSecs(24 * 3600);
  EXPECT_TRUE(checker.isDue());
}

TEST(UpdateCheckerSite, EachChangeAnnouncesOnlyWhatItChanged) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  const struct {
    const char* name;
    const char* location;
    bool silent;
    int statusChanges, versionChanges;
  } cases[] = {
      {"a silent check that fails", "upd-e500", true, 0, 0},
      {"a visible check that fails", "upd-e500", false, 2, 0},       // checking, error
      {"a visible check that finds a release", "upd", false, 2, 1},  // checking, available
      {"a silent check that finds a release", "upd", true, 1, 1},    // available
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateSite site(server, QStringLiteral("groups"));
    site.put(QStringLiteral("version.json"), manifest("2.0.0", "60"));
    Rig rig;
    UpdateChecker checker(rig.store, rig.options(site, QString::fromLatin1(c.location)));
    // Init runs before the spies are attached, so the signals of the version lookup are not
    // counted as part of the check.
    run(checker.init());
    QSignalSpy status(&checker, &UpdateChecker::statusChanged);
    QSignalSpy versions(&checker, &UpdateChecker::versionsChanged);
    QSignalSpy ended(&checker, &UpdateChecker::checkEnded);
    QSignalSpy installError(&checker, &UpdateChecker::installErrorChanged);
    run(checker.checkTask(c.silent), 10s);
    EXPECT_EQ(status.count(), c.statusChanges);
    EXPECT_EQ(versions.count(), c.versionChanges);
    // Ends exactly once in every case, silent or visible, failed or not, so a listener can rely on
    // it where statusChanged may not fire at all.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(installError.count(), 0);
  }
}

TEST(UpdateCheckerSite, OneCheckRunsAtATimeAndAVisibleCallerTurnsItVisible) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  UpdateSite site(server, QStringLiteral("join"));
  Rig rig;
  UpdateChecker checker(rig.store, rig.options(site, QStringLiteral("upd-e500")));
  run(checker.init());
  bool silentDone = false;
  bool visibleDone = false;
  // The body reaches its captures through the lambda object, so both lambdas are named and outlive
  // the coroutines they start.
  auto first = [&]() -> QCoro::Task<> {
    QCoro::Task<> due = checker.checkIfDueTask();
    co_await due;
    silentDone = true;
  };
  auto second = [&]() -> QCoro::Task<> {
    QCoro::Task<> now = checker.checkTask(false);
    co_await now;
    visibleDone = true;
  };
  {
    // A QCoro task runs at once up to its first suspension, so the check is already under way on
    // the next line without the event loop having turned. An empty store makes it due.
    auto a = first();
    ASSERT_TRUE(checker.checkRunning());
    EXPECT_EQ(checker.status(), UpdateStatus::Idle) << "the automatic check is silent";
    // Joins the running check instead of starting another, and switches it from silent to visible
    // before any reply has arrived.
    auto b = second();
    EXPECT_EQ(checker.status(), UpdateStatus::Checking) << "the spinner shows at once";
    // Both callers must be resumed by the one check; this turns the event loop until they are.
    ASSERT_TRUE(vlm::test::spinUntil([&] { return silentDone && visibleDone; }, 10s));
  }
  EXPECT_EQ(checker.status(), UpdateStatus::Error) << "the joined check failed visibly";
  EXPECT_FALSE(checker.checkRunning());
  EXPECT_EQ(site.loggedRequests(1).size(), 1) << "no second request";

  // Later calls start a new check.
  run(checker.checkTask(true));
  // One request from the joined pair and one from this call.
  EXPECT_EQ(site.loggedRequests(2).size(), 2);
  EXPECT_EQ(checker.status(), UpdateStatus::Idle) << "a silent failure with nothing newer";
}

TEST(UpdateCheckerSite, CheckIfDueSendsNothingWhenNotDue) {
  VLM_REQUIRE_SPEEDTEST_SERVER(server);
  UpdateSite site(server, QStringLiteral("notdue"));
  site.put(QStringLiteral("version.json"), manifest("2.0.0", "60"));
  Rig rig;
  // Six days after a success is too early and seven is due: moving the clock one day below crosses
  // the limit. After a failure the wait is a day instead.
  rig.store.setInt(QStringLiteral("update.lastChecked"), rig.clock.addDays(-6).toMSecsSinceEpoch());
  UpdateChecker checker(rig.store, rig.options(site));
  run(checker.checkIfDueTask());
  EXPECT_TRUE(site.loggedRequests(0).isEmpty());
  rig.clock = rig.clock.addDays(1);
  run(checker.checkIfDueTask());
  EXPECT_EQ(site.loggedRequests(1).size(), 1);
  EXPECT_EQ(checker.status(), UpdateStatus::Available) << "a silent success still shows the result";
}

TEST(UpdateCheckerInit, LooksUpTheRunningVersionOnceAndGivesUpAfterTheLimit) {
  vlm::testing::TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  run(store.load());
  store.setString(QStringLiteral("update.latestVersion"), QStringLiteral("1.0.1"));
  store.setString(QStringLiteral("update.latestUrl"), QStringLiteral("https://r/"));
  int asked = 0;
  UpdateChecker::Options o;
  o.makeInstaller = [] { return std::nullopt; };
  // A tenth of the time the lookup takes, so init has to give up long before an answer arrives.
  o.runningVersionTimeout = 200ms;
  o.runningVersion = [&asked]() -> QCoro::Task<RunningVersion> {
    ++asked;
    QTimer timer;
    timer.setSingleShot(true);
    // The timer lives in the coroutine's frame, so it stays alive while the lookup is suspended.
    timer.start(2000);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return RunningVersion{QStringLiteral("1.0.0"), QStringLiteral("1")};
  };
  UpdateChecker checker(store, o);
  QElapsedTimer clock;
  clock.start();
  run(checker.init());
  // The second call must not ask again even though the first got no answer; asked stays at 1.
  run(checker.init());
  // Waiting for the lookup would take at least 2000 ms, so staying below 1500 shows that neither
  // call did.
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(checker.currentVersion(), QString());
  EXPECT_FALSE(checker.updateAvailable()) << "never available without the running version";
  EXPECT_EQ(checker.status(), UpdateStatus::Idle);

  // A build number that is not a number stays unknown; the version still counts.
  UpdateChecker::Options quick;
  quick.makeInstaller = [] { return std::nullopt; };
  quick.runningVersion = []() -> QCoro::Task<RunningVersion> {
    co_return RunningVersion{QStringLiteral("1.0.0"), QStringLiteral("abc")};
  };
  UpdateChecker second(store, quick);
  run(second.init());
  EXPECT_EQ(second.currentVersion(), "1.0.0");
  EXPECT_FALSE(second.currentBuild());
  // With the running build unknown, the versions decide: the stored 1.0.1 is above 1.0.0.
  EXPECT_EQ(second.status(), UpdateStatus::Available);
}

TEST(UpdateCheckerNames, ShowTheBuildOnlyWhenTheVersionsAreEqual) {
  vlm::testing::TempDataDir dir;
  PreferencesStore store(dir.dataDir());
  run(store.load());
  store.setString(QStringLiteral("update.latestVersion"), QStringLiteral("1.2.3"));
  store.setString(QStringLiteral("update.latestUrl"), QStringLiteral("https://r/"));
  // Both sides are 1.2.3, so the build decides: 41 against 40 makes an update. The names then
  // carry the build, as they would otherwise read the same.
  store.setInt(QStringLiteral("update.latestBuild"), 41);
  UpdateChecker::Options o;
  o.makeInstaller = [] { return std::nullopt; };
  o.runningVersion = []() -> QCoro::Task<RunningVersion> {
    co_return RunningVersion{QStringLiteral("1.2.3"), QStringLiteral("40")};
  };
  UpdateChecker checker(store, o);
  run(checker.init());
  EXPECT_TRUE(checker.updateAvailable());
  EXPECT_EQ(checker.latestName(), "1.2.3 (build 41)");
  EXPECT_EQ(checker.currentName(), "1.2.3 (build 40)");
  EXPECT_EQ(checker.statusText(), "UpdateStatus.available");
}
