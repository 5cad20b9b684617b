// The libcurl loader: which file it takes from a list, what it says when none will do (a
// missing file, a library without curl's functions) and that a failed load sets no function.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <utility>
#include <vector>

#include "core/curl_library.h"

using namespace vlm::app;

namespace {

using Candidates = QList<CurlLibrary::Candidate>;

const CurlLibrary::Candidate kNoSuchFile{QStringLiteral("velmora-no-such-curl")};
// A library that is always there and has none of curl's functions.
#if defined(Q_OS_WIN)
const CurlLibrary::Candidate kNotCurl{QStringLiteral("kernel32")};
#else
// The C math library, libm.so.6. The version is given because a plain libm.so usually comes only
// with development packages, and may be a linker script that cannot be loaded.
const CurlLibrary::Candidate kNotCurl{QStringLiteral("m"), 6};
#endif

// Each entry of the table, with whether it is set.
std::vector<std::pair<const char*, bool>> entries(const CurlFunctions& f) {
  // Each flag travels with its name, so a failed check in the loop can say which function it was
  // about.
  return {{"global_init", f.global_init != nullptr},
          {"version_info", f.version_info != nullptr},
          {"easy_init", f.easy_init != nullptr},
          {"easy_cleanup", f.easy_cleanup != nullptr},
          {"easy_setopt", f.easy_setopt != nullptr},
          {"easy_getinfo", f.easy_getinfo != nullptr},
          {"easy_strerror", f.easy_strerror != nullptr},
          {"easy_pause", f.easy_pause != nullptr},
          {"multi_init", f.multi_init != nullptr},
          {"multi_cleanup", f.multi_cleanup != nullptr},
          {"multi_setopt", f.multi_setopt != nullptr},
          {"multi_add_handle", f.multi_add_handle != nullptr},
          {"multi_remove_handle", f.multi_remove_handle != nullptr},
          {"multi_socket_action", f.multi_socket_action != nullptr},
          {"multi_info_read", f.multi_info_read != nullptr},
          {"slist_append", f.slist_append != nullptr},
          {"slist_free_all", f.slist_free_all != nullptr}};
}

}  // namespace

TEST(CurlLibraryLoad, TakesTheFirstFileThatServesAndOtherwiseSaysWhyWithNoFunctionSet) {
  // The missing file goes first, so this list loads only if the loader moves on after a failure.
  Candidates missingThenSystem{kNoSuchFile};
  missingThenSystem += CurlLibrary::systemCandidates();
  struct Case {
    const char* name;
    Candidates candidates;
    bool loads;
    QStringList errorHas;
  };
  // The third case shows that errors add up: the message must name the missing file and also the
  // fault of the library tried after it. An empty list gets a message of its own instead of an
  // empty reason.
  const Case cases[] = {
      {"a file that is not there",
       {kNoSuchFile},
       false,
       {QStringLiteral("libcurl could not be loaded"), kNoSuchFile.name}},
      {"a library without curl's functions",
       {kNotCurl},
       false,
       {QStringLiteral("libcurl could not be loaded"), QStringLiteral("has no curl_global_init")}},
      {"every failure is named", {kNoSuchFile, kNotCurl}, false, {kNoSuchFile.name, QStringLiteral("has no curl_")}},
      {"nothing to try", {}, false, {QStringLiteral("libcurl could not be loaded: no file to try")}},
      {"the system's libcurl after a missing file", missingThenSystem, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads into its own object, so no result carries over from the case before and the
    // shared instance() is left alone.
    const CurlLibrary lib = CurlLibrary::load(c.candidates);
    EXPECT_EQ(lib.isLoaded(), c.loads) << lib.error().toStdString();
    for (const QString& part : c.errorHas) {
      EXPECT_TRUE(lib.error().contains(part))
          << "error \"" << lib.error().toStdString() << "\" lacks \"" << part.toStdString() << "\"";
    }
    for (const auto& [entry, set] : entries(lib.functions())) {
      // One comparison covers both directions: after a success every listed function must be set,
      // after a failure none. A library that opened but lacked a function must not leave a
      // half-filled table.
      EXPECT_EQ(set, c.loads) << entry << (c.loads ? " was not resolved" : " is set by a failed load");
    }
    if (c.loads) {
      // The failure of an earlier candidate is dropped once a later one serves.
      EXPECT_TRUE(lib.error().isEmpty());
      EXPECT_TRUE(lib.fileName().contains(QStringLiteral("curl"))) << lib.fileName().toStdString();
    } else {
      EXPECT_TRUE(lib.fileName().isEmpty());
    }
  }
}

// Depends on instance() having its default candidates: the choice of files is fixed by the first
// load in the process, after which setCandidates() returns false and changes nothing.
TEST(CurlLibraryInstance, LoadsTheSystemsLibraryOnceAndKeepsIt) {
  const CurlLibrary& lib = CurlLibrary::instance();
  // Stops the test here on failure, because the calls below go through the loaded table.
  ASSERT_TRUE(lib.isLoaded()) << lib.error().toStdString();
  EXPECT_EQ(&CurlLibrary::instance(), &lib);
  EXPECT_FALSE(CurlLibrary::setCandidates({kNoSuchFile})) << "the files to try changed after the load";
  EXPECT_TRUE(CurlLibrary::instance().isLoaded());
  // curl's own words, through the loaded table.
  EXPECT_NE(curl::easy_strerror(CURLE_COULDNT_CONNECT), QStringLiteral("curl error 7"));
  const curl_version_info_data* info = curl::version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  // curl packs its version as one byte each for major, minor and patch, so 0x070000 is 7.0.0.
  EXPECT_GE(info->version_num, 0x070000u);
}
