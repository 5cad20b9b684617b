// The pure rules of updates: version text and order, whether a release is newer, whether a
// check is due, the manifest's Windows entry and the stored package form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>

#include "features/update/release_info.h"
#include "qt_printers.h"

using namespace vlm::app;

namespace {
// Checks the update rules as plain functions of their arguments, with no network, files or system
// clock involved. Most tests walk a table of cases and add the row's input or name to the failure
// text, so a failing row can be told from its neighbours. Manifest literals are parsed by json()
// and handed to ReleaseInfo::fromWebsite with an architecture key, which decides which package is
// read. The tests share no state, so their order doesn't matter.
QJsonObject json(const char* text) {
  QJsonParseError e{};
  const auto doc = QJsonDocument::fromJson(QByteArray(text), &e);
  // Without this check a typing mistake in a literal would come back as an empty object, which
  // reads like a manifest with no windows entry and could let a row pass for the wrong reason.
  EXPECT_EQ(e.error, QJsonParseError::NoError) << text;
  return doc.object();
}
}  // namespace

TEST(NormalizeVersion, TrimsDropsOneVAndCutsBuildAndPreRelease) {
  // The rows fix where the cut falls: in 1.0+build-3 the dash belongs to the build text, in
  // 1.0-rc+4 the plus follows the pre-release, and both leave 1.0. One leading v goes and no more,
  // so vv1.0 keeps its second. A lone V becomes empty text, not an error.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {" V1.4.2-beta+7 ", "1.4.2"},
      {"v2.0.0-rc1+5", "2.0.0"},
      {"1.2.3", "1.2.3"},
      {"vv1.0", "v1.0"},
      {"1.0+build-3", "1.0"},
      {"1.0-rc+4", "1.0"},
      {"\t1.9.9\n", "1.9.9"},
      {"", ""},
      {"V", ""},
      {"x1.0", "x1.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeVersion(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CompareVersions, ComparesTheFirstThreePartsAsNumbers) {
  const struct {
    const char* a;
    const char* b;
    // Compared for equality, so the function has to return exactly -1, 0 or 1; a larger number of
    // the right sign would fail.
    int result;
  } cases[] = {
      {"1.10.0", "1.9.9", 1},                            // numbers, not text
      {"1.9.9", "1.10.0", -1}, {"1.2.3.4", "1.2.3", 0},  // a fourth part is ignored
      {"1.2.3.9", "1.2.3", 0}, {"1.2", "1.2.0", 0},      // a missing part counts as 0
      {"1.2.1", "1.2", 1},     {"2.0.0-rc1+5", "1.9.9", 1},
      {"v1.2.3", "1.2.3", 0},  {"1.x.3", "1.0.3", 0},  // a part that is not a number counts as 0
      {"1.2.3", "1.2.4", -1},  {"", "0.0.0", 0},
      {"0.0.1", "", 1},        {"1.4294967296", "1.1", 1},  // a part past the int range
  };
  // Two rows are worth tracing. In 1.10.0 against 1.9.9 the second parts decide, 10 over 9, where
  // a text comparison would say the opposite. 4294967296 is 2 to the power 32, which cut to 32
  // bits would become 0 and lose to the 1 it is compared with.
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.result) << c.a << " vs " << c.b;
  }
}

TEST(UpdateAvailable, BuildsDecideWhenBothAreKnownElseVersions) {
  // The page address is filler and the package stays empty, because the rows vary nothing but
  // version and build.
  auto release = [](const char* v, std::optional<qint64> build) {
    return std::optional<ReleaseInfo>(ReleaseInfo{QString::fromUtf8(v), QStringLiteral("https://x/"), build, {}});
  };
  // With both builds known the versions have no say: 51 over 50 offers 1.2.0 to an app at 1.3.0,
  // and 49 under 50 withholds 2.0.0 from 1.0.0. Once either build is absent the versions decide,
  // so build 99 doesn't help a release whose version equals the running one. An empty running
  // version without builds to compare gives no update, even for 9.0.0.
  const struct {
    const char* name;
    std::optional<ReleaseInfo> latest;
    const char* current;
    std::optional<qint64> currentBuild;
    bool available;
  } cases[] = {
      {"no release", std::nullopt, "1.0.0", 1, false},
      {"same version, newer build", release("1.2.3", 41), "1.2.3", 40, true},
      {"older version, newer build", release("1.2.0", 51), "1.3.0", 50, true},
      {"newer version, older build", release("2.0.0", 49), "1.0.0", 50, false},
      {"same build", release("2.0.0", 50), "1.0.0", 50, false},
      {"release without build: versions", release("1.10.0", std::nullopt), "1.9.9", 50, true},
      {"app without build: versions", release("1.2.3", 99), "1.2.3", std::nullopt, false},
      {"unknown running version", release("9.0.0", std::nullopt), "", std::nullopt, false},
      {"unknown running version, builds known", release("0.1.0", 7), "", 6, true},
      {"normalised manifest version", release("2.0.0", std::nullopt), "1.9.9", std::nullopt, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updateAvailable(c.latest, QString::fromUtf8(c.current), c.currentBuild), c.available) << c.name;
  }
}

TEST(IsDue, WaitsADayAfterAFailureAndAWeekAfterASuccess) {
  // A fixed instant passed in as the present keeps the boundary rows exact, however long the test
  // takes.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL);
  // A negative argument gives a stamp in the future: ago(-3600) lies one hour after now.
  auto ago = [&](qint64 seconds) { return std::optional<QDateTime>(now.addSecs(-seconds)); };
  constexpr qint64 h = 3600;
  const std::optional<QDateTime> none;
  // Both waits have to be over. A success 8 days ago doesn't help while a failure is 23 hours old,
  // and a failure 25 hours ago doesn't help while the success is 2 days old. The limits are
  // inclusive: exactly 24 hours and exactly 7 days are due.
  const struct {
    const char* name;
    std::optional<QDateTime> checked;
    std::optional<QDateTime> failed;
    bool due;
  } cases[] = {
      {"never checked", none, none, true},
      {"checked 6 days ago", ago(6 * 24 * h), none, false},
      {"checked exactly 7 days ago", ago(7 * 24 * h), none, true},
      {"failed 23 h ago, success 8 days ago", ago(8 * 24 * h), ago(23 * h), false},
      {"failed 24 h ago, success 8 days ago", ago(8 * 24 * h), ago(24 * h), true},
      {"failed 25 h ago, success 2 days ago", ago(2 * 24 * h), ago(25 * h), false},
      {"failed 1 h ago, never succeeded", none, ago(h), false},
      {"success stamped in the future", ago(-3600), none, false},
      {"failure stamped 2 h in the future", none, ago(-2 * h), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDue(c.checked, c.failed, now), c.due) << c.name;
  // A clock set back by an hour: not due until the stamp lies 7 days in the past.
  const auto future = now.addSecs(3600);
  // The stamp is one hour ahead of now, so at now plus 7 days it is 6 days and 23 hours old. The
  // next line adds the last hour and reaches the limit exactly.
  EXPECT_FALSE(isDue(future, none, now.addSecs(7 * 24 * h)));
  EXPECT_TRUE(isDue(future, none, now.addSecs(7 * 24 * h + 3600)));
}

TEST(ReleaseInfoFromWebsite, ReadsTheWindowsEntry) {
  // The entry carries decoys: another system with a higher version, a second architecture, a
  // version that needs normalising and a digest in capitals.
  const auto r = ReleaseInfo::fromWebsite(json(R"({
      "linux": {"version": "9.9.9", "url": "https://elsewhere/"},
      "windows": {"version": " V2.0.0-rc1+5 ", "url": "https://site/r/2", "build": 57, "notes": "Faster",
                  "installer": {"x64": {"url": "https://dl/i.exe", "size": 1234, "sha256": "ABCDEF", "signature": "c2ln"},
                                "arm64": {"url": "https://dl/a.exe", "size": 1, "sha256": "00", "signature": "x"}}}})"),
                                          QStringLiteral("x64"));
  // Ends the test here, since the lines below dereference the result.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, "2.0.0");
  EXPECT_EQ(r->url, "https://site/r/2");
  // Compares the optional itself with 57, so an absent build fails the check instead of being
  // dereferenced.
  EXPECT_EQ(r->build, 57);
  ASSERT_TRUE(r->package);
  EXPECT_EQ(r->package->url, "https://dl/i.exe");
  EXPECT_EQ(r->package->size, 1234);
  EXPECT_EQ(r->package->sha256, "abcdef") << "held in lower case";
  EXPECT_EQ(r->package->signature, "c2ln");
}

TEST(ReleaseInfoFromWebsite, TableOfManifests) {
  // Release is a returned value, None an empty optional and Fails an exception.
  enum Outcome { Release, None, Fails };
  // An absent version or page gives None, while one that is present but null, of the wrong type or
  // unusable as text throws. Notes of the wrong type throw even when the page is absent, so that
  // check doesn't wait for a complete entry. Faults in the build or the package are milder: the
  // release is kept and just loses that part.
  const struct {
    const char* name;
    const char* manifest;
    Outcome outcome;
    // Read for Release rows alone; the other rows leave the loop earlier.
    bool hasPackage;
    std::optional<qint64> build;
  } cases[] = {
      {"no windows", R"({"mac": {}})", None, false, {}},
      {"windows not an object", R"({"windows": [1]})", None, false, {}},
      {"version without url", R"({"windows": {"version": "1.0"}})", None, false, {}},
      {"url without version", R"({"windows": {"url": "https://x"}})", None, false, {}},
      {"null version", R"({"windows": {"version": null, "url": "https://x"}})", Fails, false, {}},
      {"null url", R"({"windows": {"version": "1", "url": null}})", Fails, false, {}},
      {"null notes", R"({"windows": {"version": "1", "url": "https://x", "notes": null}})", Fails, false, {}},
      {"version a path",
       R"({"windows": {"version": "0.2.0/../../../../tmp/x", "url": "https://x"}})",
       Fails,
       false,
       {}},
      {"version with a backslash", R"({"windows": {"version": "1.0\\x", "url": "https://x"}})", Fails, false, {}},
      {"version with markup", R"({"windows": {"version": "1.0<img src=x>", "url": "https://x"}})", Fails, false, {}},
      {"version with a blank inside", R"({"windows": {"version": "1.0 beta", "url": "https://x"}})", Fails, false, {}},
      {"version of letters beyond ASCII", R"({"windows": {"version": "1.١", "url": "https://x"}})", Fails, false, {}},
      {"version nothing but a build", R"({"windows": {"version": "+7", "url": "https://x"}})", Fails, false, {}},
      {"version empty", R"({"windows": {"version": "", "url": "https://x"}})", Fails, false, {}},
      {"version with blanks, v, pre-release and build",
       R"({"windows": {"version": " V1.4.2-beta+7 ", "url": "https://x"}})",
       Release,
       false,
       {}},
      {"page a script", R"({"windows": {"version": "1", "url": "javascript:void 0"}})", Fails, false, {}},
      {"page without a host", R"({"windows": {"version": "1", "url": "https:/r"}})", Fails, false, {}},
      {"page on ftp", R"({"windows": {"version": "1", "url": "ftp://x/r"}})", Fails, false, {}},
      {"page on http", R"({"windows": {"version": "1", "url": "http://x/r"}})", Release, false, {}},
      {"version a number", R"({"windows": {"version": 1, "url": "https://x"}})", Fails, false, {}},
      {"url an object", R"({"windows": {"version": "1", "url": {}}})", Fails, false, {}},
      {"notes a number", R"({"windows": {"version": "1", "url": "https://x", "notes": 5}})", Fails, false, {}},
      {"notes a list even without url", R"({"windows": {"version": "1", "notes": []}})", Fails, false, {}},
      {"build a text counts as absent",
       R"({"windows": {"version": "1", "url": "https://u", "build": "57"}})",
       Release,
       false,
       {}},
      {"build fractional counts as absent",
       R"({"windows": {"version": "1", "url": "https://u", "build": 5.5}})",
       Release,
       false,
       {}},
      {"appimage wins over installer",
       R"({"windows": {"version": "1", "url": "https://u", "build": 3,
          "appimage": {"x64": {"url": "a", "size": 1, "sha256": "aa", "signature": "s"}},
          "installer": {"x64": {"url": "i", "size": 2, "sha256": "bb", "signature": "s"}}}})",
       Release, true, 3},
      {"appimage without x64 gives no package even with installer",
       R"({"windows": {"version": "1", "url": "https://u",
          "appimage": {"arm64": {"url": "a", "size": 1, "sha256": "aa", "signature": "s"}},
          "installer": {"x64": {"url": "i", "size": 2, "sha256": "bb", "signature": "s"}}}})",
       Release,
       false,
       {}},
      {"appimage null falls back to installer",
       R"({"windows": {"version": "1", "url": "https://u", "appimage": null,
          "installer": {"x64": {"url": "i", "size": 2, "sha256": "bb", "signature": "s"}}}})",
       Release,
       true,
       {}},
      {"package with a text size",
       R"({"windows": {"version": "1", "url": "https://u",
          "installer": {"x64": {"url": "i", "size": "2", "sha256": "bb", "signature": "s"}}}})",
       Release,
       false,
       {}},
      {"package without signature",
       R"({"windows": {"version": "1", "url": "https://u",
          "installer": {"x64": {"url": "i", "size": 2, "sha256": "bb"}}}})",
       Release,
       false,
       {}},
      {"packages not an object",
       R"({"windows": {"version": "1", "url": "https://u", "installer": "x"}})",
       Release,
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ReleaseInfo> r;
    try {
      r = ReleaseInfo::fromWebsite(json(c.manifest), QStringLiteral("x64"));
    } catch (const std::exception&) {
      // An exception is right for Fails rows and a failure for the others. Either way there is no
      // result to look at, so the loop moves on.
      EXPECT_EQ(c.outcome, Fails);
      continue;
    }
    // A Fails row that gets this far was accepted. This ends the whole test, so later rows aren't
    // tried.
    ASSERT_NE(c.outcome, Fails) << "accepted";
    EXPECT_EQ(r.has_value(), c.outcome == Release);
    if (!r) continue;
    EXPECT_EQ(r->package.has_value(), c.hasPackage);
    // Compares two optionals, so a row with {} demands that no build was read, as for the text
    // "57" and the fraction 5.5.
    EXPECT_EQ(r->build, c.build);
  }
  // The appimage case took the appimage package.
  const auto appimage = std::find_if(std::begin(cases), std::end(cases), [](const auto& c) {
    // The std::string makes this a comparison of characters; two const char pointers would be
    // compared by address.
    return std::string(c.name) == "appimage wins over installer";
  });
  // Guards the dereference below if the row is ever renamed.
  ASSERT_NE(appimage, std::end(cases));
  const auto r = ReleaseInfo::fromWebsite(json(appimage->manifest), QStringLiteral("x64"));
  ASSERT_TRUE(r && r->package);
  // The table checks just that a package exists. The address tells which one it is: "a" belongs to
  // the appimage entry, "i" to the installer.
  EXPECT_EQ(r->package->url, "a");
  // Without an architecture key no package is read.
  EXPECT_FALSE(ReleaseInfo::fromWebsite(json(appimage->manifest), QString())->package);
}

TEST(UpdatePackageJson, RoundTripsInKeyOrderAndRejectsBrokenText) {
  // The quotes in the address need escaping in JSON, and five billion doesn't fit in 32 bits, so a
  // size narrowed on the way would show.
  const UpdatePackage p{QStringLiteral("https://dl/\"quoted\".exe"), 5'000'000'000LL, QStringLiteral("ab12"),
                        QStringLiteral("c2ln+/==")};
  // The whole text is compared, so key order counts. QJsonObject sorts its keys and would put
  // sha256 first, so the order expected here can't come from writing one out.
  EXPECT_EQ(p.toJsonText(),
            R"({"url":"https://dl/\"quoted\".exe","size":5000000000,"sha256":"ab12","signature":"c2ln+/=="})");
  EXPECT_EQ(UpdatePackage::fromJsonText(p.toJsonText()), p);
  EXPECT_EQ(
      UpdatePackage::fromJsonText(QStringLiteral(R"({"url":"u","size":1,"sha256":"ABC","signature":"s"})"))->sha256,
      "abc");
  // Broken text gives an empty optional, not an exception. The rows cover text that doesn't parse,
  // JSON that isn't an object, a fractional size and an address that is a number.
  for (const char* bad : {"", "{", "[]", "null", R"({"url":"u","size":1.5,"sha256":"a","signature":"s"})",
                          R"({"url":1,"size":1,"sha256":"a","signature":"s"})"}) {
    EXPECT_FALSE(UpdatePackage::fromJsonText(QString::fromUtf8(bad))) << bad;
  }
}

TEST(ReleaseName, AddsTheBuildOnlyWhenTheNamesAreTheSame) {
  EXPECT_EQ(releaseName(QStringLiteral("1.2.3"), 41, true), "1.2.3 (build 41)");
  EXPECT_EQ(releaseName(QStringLiteral("1.2.3"), 41, false), "1.2.3");
  // Without a build there is nothing to add, even when the flag asks for it.
  EXPECT_EQ(releaseName(QStringLiteral("1.2.3"), std::nullopt, true), "1.2.3");
}
