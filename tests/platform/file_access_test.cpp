// The data files' reading and replacing on this system, with what both systems can plant: a
// folder, a file above the cap, a leftover or blocked temporary name. The same file runs
// natively and, cross-built, under Wine (links and special files are covered natively in
// tests/app/core/data_file_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/file_access.h"

using namespace vlm::app::files;
namespace fs = std::filesystem;

namespace {

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vlm-file-access-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path at(const char* name) const { return dir_ / name; }
  static void plant(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

}  // namespace

TEST_F(FileAccess, ReadsRegularFilesUpToTheCapOnly) {
  plant(at("small.json"), "{\"a\":1}");
  plant(at("big.json"), std::string(4096, 'x'));
  fs::create_directory(at("folder.json"));

  const ReadResult missing = readRegularFile(at("none.json"));
  EXPECT_EQ(missing.status, ReadStatus::Missing);
  EXPECT_FALSE(entryExists(at("none.json")));

  const ReadResult small = readRegularFile(at("small.json"), 4096);
  EXPECT_EQ(small.status, ReadStatus::Ok);
  EXPECT_EQ(small.bytes, "{\"a\":1}");

  const ReadResult exact = readRegularFile(at("big.json"), 4096);
  EXPECT_EQ(exact.status, ReadStatus::Ok);
  EXPECT_EQ(exact.bytes.size(), 4096u);
  const ReadResult over = readRegularFile(at("big.json"), 4095);
  EXPECT_EQ(over.status, ReadStatus::TooLarge);
  EXPECT_TRUE(over.bytes.empty());
  EXPECT_FALSE(over.problem.empty());

  const ReadResult folder = readRegularFile(at("folder.json"));
  EXPECT_EQ(folder.status, ReadStatus::NotAFile);
  EXPECT_FALSE(folder.problem.empty());
  EXPECT_TRUE(entryExists(at("folder.json")));
}

TEST_F(FileAccess, ReplacesThroughAFreshTemporaryFile) {
  // Into a folder that does not exist yet.
  const fs::path target = dir_ / "sub" / "usage.json";
  replaceFileAtomically(target, "first");
  EXPECT_EQ(contents(target), "first");

  // Over the file, with a leftover of an earlier cut-off save at the temporary name.
  fs::path tmp = target;
  tmp += ".tmp";
  plant(tmp, "leftover that is longer than the new contents");
  replaceFileAtomically(target, "second");
  EXPECT_EQ(contents(target), "second");
  EXPECT_FALSE(entryExists(tmp));

  // Empty contents are a file too.
  replaceFileAtomically(target, "");
  EXPECT_TRUE(entryExists(target));
  EXPECT_EQ(contents(target), "");
}

TEST_F(FileAccess, AFailedReplaceLeavesTheTargetAsItWas) {
  // A folder with content at the temporary name gives way whole, moved aside with what it
  // holds, and the replace goes on.
  const fs::path target = at("preferences.json");
  plant(target, "kept");
  fs::path tmp = target;
  tmp += ".tmp";
  fs::create_directory(tmp);
  plant(tmp / "inside", "x");
  replaceFileAtomically(target, "new");
  EXPECT_EQ(contents(target), "new");
  EXPECT_FALSE(entryExists(tmp));
  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("preferences.json.tmp.damaged-", 0) == 0) keptAside = contents(entry.path() / "inside") == "x";
  }
  EXPECT_TRUE(keptAside) << "the planted folder is kept aside with its content";

  // A folder at the target itself: refused, and the folder keeps what it holds.
  const fs::path folder = at("speed_tests.json");
  fs::create_directory(folder);
  plant(folder / "inside", "y");
  EXPECT_THROW(replaceFileAtomically(folder, "[]"), std::runtime_error);
  EXPECT_EQ(contents(folder / "inside"), "y");
}

TEST_F(FileAccess, AFreshFileTakesItsFinalNameWhileOpenAndOnlyItself) {
  const fs::path part = at("setup.exe.part");
  const fs::path target = at("setup.exe");

  // Committed over an older file of the final name; dropped unfinished, it goes.
  plant(target, "old");
  {
    FreshFile file(part);
    file.write("new ");
    file.write("bytes");
    file.commit(target);
  }
  EXPECT_EQ(contents(target), "new bytes");
  EXPECT_FALSE(entryExists(part));
  { FreshFile(part).write("half"); }
  EXPECT_FALSE(entryExists(part)) << "an unfinished file outlived its writer";

  // Another file put at the part's name before the commit, by someone who can write to the
  // folder, must never end up under the final name.
  fs::remove(target);
  FreshFile file(part);
  file.write("verified");
  const fs::path planted = at("planted");
  plant(planted, "planted");
  std::error_code swapped;
  fs::rename(planted, part, swapped);
#ifdef _WIN32
  // The open file shares nothing: the system refuses the swap, and the commit goes through.
  EXPECT_TRUE(swapped);
  file.commit(target);
  EXPECT_EQ(contents(target), "verified");
#else
  ASSERT_FALSE(swapped) << swapped.message();
  EXPECT_THROW(file.commit(target), std::runtime_error);
  EXPECT_FALSE(entryExists(target)) << "the planted file took the final name";
#endif
  EXPECT_FALSE(entryExists(part));
}
