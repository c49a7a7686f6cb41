/*
 * Writes page index and cache files into temporary directories and reads them back, checking the
 * exact bytes as well as the round trip. One test takes an index from WritePageIndex through
 * ReadPageIndex, then gives the reader altered texts that must yield no keys at all. The other
 * lays out cache files by hand, asks InCache which pages are whole, then has RemoveOtherEntries
 * prune them.
 */
#include "docbuild/page_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(PageCacheTest, TheIndexIsReadOnlyWholeAndForItsOwnDvi) {
  test::ScopedTempDir dir("kolvane page index");
  const fs::path index = dir.path() / kPageIndex;
  WritePageIndex(index, "d1", {"ab12", "", "cd34"});
  const std::string written = test::ReadFile(index);
  EXPECT_EQ("kolvane page index 1\ndvi d1\nab12\n-\ncd34\nend\n", written);
  EXPECT_EQ((std::vector<std::string>{"ab12", "-", "cd34"}), ReadPageIndex(index, "d1"));
  // The text cut by four characters loses its closing `end` line, which is what shows that the
  // list of keys is complete; without that check a half-written index would pass for a shorter
  // document.
  const struct {
    const char* name;
    std::string text;
    std::string dvi;
  } unread[] = {
      {"another DVI", written, "d2"},
      {"a DVI of no hash", written, ""},
      {"cut short", written.substr(0, written.size() - 4), "d1"},
      {"a key of another form", "kolvane page index 1\ndvi d1\nAB12\nend\n", "d1"},
      {"another version", "kolvane page index 2\ndvi d1\nab12\nend\n", "d1"},
  };
  for (const auto& c : unread) {
    SCOPED_TRACE(c.name);
    test::WriteFile(index, c.text);
    EXPECT_TRUE(ReadPageIndex(index, c.dvi).empty());
  }
  EXPECT_TRUE(ReadPageIndex(dir.path() / "none", "d1").empty());
}

TEST(PageCacheTest, AnEntryIsBothFilesAndOnlyThisBuildsEntriesStay) {
  test::ScopedTempDir dir("kolvane page cache");
  const BuildPaths paths = BuildPathsFor((dir.path() / "main.tex").string());
  fs::create_directories(paths.pageCache);
  test::WriteFile(paths.pageCache / "ab12.pdf", "%PDF");
  test::WriteFile(paths.pageCache / "ab12.margins", MarginsText({1.5, 0, 20.25, 3}));
  test::WriteFile(paths.pageCache / "cd34.pdf", "%PDF");
  test::WriteFile(paths.pageCache / "ef56.pdf", "%PDF");
  EXPECT_TRUE(InCache(paths, "ab12"));
  EXPECT_FALSE(InCache(paths, "cd34"));  // no margins
  EXPECT_FALSE(InCache(paths, "-"));
  EXPECT_FALSE(InCache(paths, ""));

  PageMargins margins;
  ASSERT_TRUE(ParseMargins(test::ReadFile(paths.pageCache / "ab12.margins"), margins));
  EXPECT_EQ("1.50 0.00 20.25 3.00\n", MarginsText(margins));
  EXPECT_FALSE(ParseMargins("1 2 3\n", margins));

  // Entries are judged by key alone: `cd34` stays although InCache refuses it for want of margins,
  // and `ef56`, which no key names, goes.
  RemoveOtherEntries(paths.pageCache, {"ab12", "", "cd34"});
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(paths.pageCache))
    left.push_back(entry.path().filename().string());
  // directory_iterator gives the files in no set order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"ab12.margins", "ab12.pdf", "cd34.pdf"}), left);
}

}  // namespace
}  // namespace kolvane
