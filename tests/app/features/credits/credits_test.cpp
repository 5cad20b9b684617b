// The credits page's data: every library the app links has a licence record taken from its
// package, packages count their licences in British English, and the version lookup gives up
// after five seconds.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include "coro_test.h"
#include "features/credits/credits.h"

using namespace vlm::app;
using vlm::testing::run;

namespace {

// Checks the data behind the credits page, first on the records built into the app and then on
// small hand-written ones. Linked libraries and licence records are two separate lists, and
// comparing them shows which library has no usable text. Licence entries are grouped by package
// for display, with those of the libraries added to the ones other collectors supply. The last
// tests run the version lookup as a coroutine and cover an answer, an empty answer, an exception,
// a hang and a page deleted meanwhile.
TEST(CreditsTest, EveryLinkedLibraryHasALicenceRecord) {
  const QStringList linked = linkedLibraries();
  const QList<LibraryRecord> records = libraryRecords();
  ASSERT_FALSE(linked.isEmpty()) << "the build recorded what the app links";
  EXPECT_EQ(librariesWithoutLicence(linked, records), QStringList{}) << "a library ships without its licence";
  // The libraries the app is known to use are among them.
  for (const char* lib : {"Qt6::Core", "Qt6::Quick", "QCoro6::Core", "CURL::libcurl", "Sodium::sodium",
                          "OpenSSL (libcurl TLS)", "lucide-static"}) {
    EXPECT_TRUE(linked.contains(QString::fromLatin1(lib))) << lib;
  }
  // A record missing altogether would not show up in this loop, but the comparison above already
  // lists such a library.
  for (const LibraryRecord& r : records) {
    if (r.library == "CURL::libcurl") {
      EXPECT_EQ(r.name, "libcurl");
      // A package may carry several texts, so one match among them is enough.
      bool curlLicence = false;
      for (const auto& [name, text] : r.licences)
        curlLicence = curlLicence ||
                      text.contains("Permission to use, copy, modify, and distribute this software for any purpose");
      EXPECT_TRUE(curlLicence) << "curl's own licence text is there";
    }
    if (r.library == "Qt6::Core") {
      bool lgpl = false;
      for (const auto& [name, text] : r.licences) lgpl = lgpl || text.contains("GNU LESSER GENERAL PUBLIC LICENSE");
      EXPECT_TRUE(lgpl) << "a licence that only points to the common licences carries their full text";
    }
  }
}

TEST(CreditsTest, ALibraryWithoutATextIsFound) {
  // Only A and F are complete. B points to a text of blanks, D lists no licence, E points to index
  // 7 where there are two texts, and C has no record at all.
  const QList<LibraryRecord> records = parseLibraryRecords(R"({"texts": ["Permission is hereby granted", "   "],
    "records": [
    {"name": "libA", "library": "A", "source": "liba1", "licences": [{"name": "MIT", "text": 0}]},
    {"name": "libB", "library": "B", "source": "libb1", "licences": [{"name": "MIT", "text": 1}]},
    {"name": "libD", "library": "D", "source": "libd1", "licences": []},
    {"name": "libE", "library": "E", "source": "libe1", "licences": [{"name": "MIT", "text": 7}]},
    {"name": "libF", "library": "F", "source": "libf1", "licences": [{"name": "MIT", "text": 0}]}
  ]})");
  // Records with unusable licences are still kept; it is the comparison below that reports them.
  ASSERT_EQ(records.size(), 5);
  EXPECT_EQ(records[4].licences.at(0).second, "Permission is hereby granted") << "texts are shared by index";
  const QStringList linked = parseLinkedLibraries(R"(["A", "B", "C", "D", "E", "F"])");
  EXPECT_EQ(librariesWithoutLicence(linked, records), (QStringList{"B", "C", "D", "E"}));
  EXPECT_TRUE(parseLibraryRecords("not json").isEmpty());
  // Valid JSON of the wrong shape, an object where a list is expected, gives an empty list just as
  // unreadable text does.
  EXPECT_TRUE(parseLinkedLibraries("{}").isEmpty());
}

TEST(CreditsTest, CountsReadInBritishEnglish) {
  EXPECT_EQ(licenceCountText(0), "No licences.");
  EXPECT_EQ(licenceCountText(1), "1 licence.");
  EXPECT_EQ(licenceCountText(3), "3 licences.");
  // An entry that names two packages counts for both: "shared" appears under Alpha, between A1 and
  // A2 as in the input, and is the only text of beta.
  const QList<LicenseEntry> entries{{{"zeta"}, "Z1"},  {{"Alpha"}, "A1"}, {{"Alpha", "beta"}, "shared"},
                                    {{"Alpha"}, "A2"}, {{"zeta"}, "Z2"},  {{"zeta"}, "Z3"}};
  const QList<LicencePackage> packages = groupLicences(entries);
  ASSERT_EQ(packages.size(), 3);
  EXPECT_EQ(packages[0].name, "Alpha");
  EXPECT_EQ(packages[0].texts, (QStringList{"A1", "shared", "A2"}));
  EXPECT_EQ(packages[1].name, "beta") << "sorted without regard to case";
  EXPECT_EQ(licenceCountText(int(packages[1].texts.size())), "1 licence.");
  EXPECT_EQ(licenceCountText(int(packages[2].texts.size())), "3 licences.");
}

TEST(CreditsTest, RegisteredLibraryLicencesAppearOnTheList) {
  LicenseRegistry registry;
  registry.addCollector([] { return QList<LicenseEntry>{{{"Manrope"}, "OFL text"}}; });
  CreditsModel credits(registry);  // registers the libraries' records
  bool curl = false, font = false;
  for (const QVariant& v : credits.packages()) {
    const QVariantMap p = v.toMap();
    curl = curl || p["name"] == "libcurl";
    font = font || (p["name"] == "Manrope" && p["countText"] == "1 licence.");
  }
  EXPECT_TRUE(curl);
  EXPECT_TRUE(font);
  EXPECT_EQ(credits.licences("Manrope"), QStringList{"OFL text"});
  EXPECT_TRUE(credits.legalNotice().contains(QString::number(QDate::currentDate().year())));
  EXPECT_TRUE(credits.legalNotice().contains("Corvane"));
}

TEST(CreditsTest, VersionLookupAnswersOrGivesUp) {
  auto quick = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.4.2"); };
  EXPECT_EQ(run(lookUpVersion(quick, kVersionTimeout)), std::optional<QString>("1.4.2"));
  // An empty answer is treated as no version, so the page never has to show a blank one.
  auto empty = []() -> QCoro::Task<QString> { co_return QString(); };
  EXPECT_EQ(run(lookUpVersion(empty, kVersionTimeout)), std::nullopt);
  auto failing = []() -> QCoro::Task<QString> {
    throw std::runtime_error("no version");
    // Never reached, but its co_return makes the lambda a coroutine. The exception is then stored
    // in the task and appears when the task is awaited, not at the call.
    co_return QString();
  };
  EXPECT_EQ(run(lookUpVersion(failing, kVersionTimeout)), std::nullopt);
}

// Sleeps for far longer than the limit, so a result before the minute is up can only come from the
// timeout.
QCoro::Task<QString> hangingLookup() {
  co_await QCoro::sleepFor(std::chrono::seconds(60));
  co_return QStringLiteral("too late");
}

TEST(CreditsTest, AHangingVersionLookupOpensThePageWithoutAVersionAfterFiveSeconds) {
  QQuickWindow window;
  QQuickItem page(window.contentItem());
  QElapsedTimer clock;
  clock.start();
  const QVariantMap r = run(prepareLicencePage(&page, hangingLookup, kVersionTimeout));
  // The bound is a little under five seconds because a timer may fire slightly early. The upper
  // one leaves room for a slow machine yet stays well below the lookup's sixty seconds.
  EXPECT_GE(clock.elapsed(), 4900) << "it waits the whole five seconds";
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_TRUE(r["open"].toBool());
  EXPECT_TRUE(r["version"].isNull()) << "no version line";
}

TEST(CreditsTest, TheSettingsPageGoneBeforeTheVersionIsKnownOpensNothing) {
  QQuickWindow window;
  auto* page = new QQuickItem(window.contentItem());
  // Captures the pointer by reference and deletes the item from inside the lookup. The page is
  // therefore alive when the preparation starts and gone by the time the version arrives, which
  // must lead to a refusal to open even though the lookup succeeded.
  auto lookup = [&page]() -> QCoro::Task<QString> {
    delete page;
    page = nullptr;
    co_return QStringLiteral("1.4.2");
  };
  const QVariantMap r = run(prepareLicencePage(page, lookup, kVersionTimeout));
  EXPECT_FALSE(r["open"].toBool());
}

}  // namespace
