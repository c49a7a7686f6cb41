/*
 * Covers the three steps of tracking auxiliary files: choosing them from a recorder listing,
 * comparing two sets of hashes, and hashing files on disk. The first two work on literal data;
 * only the last one touches the disk.
 */
#include "docbuild/aux_files.h"

#include <gtest/gtest.h>

#include "docbuild/file_hash.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

TEST(AuxFilesTest, TheDocumentsOwnFilesOfTheKindsTexReadsBack) {
  KOLVANE_SKIP_ON_WINDOWS();
  // Each rule has a line that breaks it: main.log, main.pdf and main.idx are of other kinds,
  // /elsewhere/shared.aux lies outside the document, and main.kolvane/main.aux is of the right
  // kind but in the build directory.
  const std::string fls =
      "PWD /home/me/thesis\n"
      "INPUT /usr/share/texlive/texmf-dist/tex/latex/base/report.cls\n"
      "INPUT ./main.tex\n"
      "INPUT ./main.aux\n"
      "INPUT chapters/intro.aux\n"
      "INPUT /home/me/thesis/main.kolvane/companion/kolvane.sty\n"
      "INPUT main.kolvane/figures.tex\n"
      "INPUT main.kolvane/main.aux\n"
      "INPUT /elsewhere/shared.aux\n"
      "OUTPUT main.log\n"
      "OUTPUT main.pdf\n"
      "OUTPUT main.idx\n"
      "OUTPUT main.aux\n"
      "OUTPUT main.toc\n"
      "OUTPUT chapters/intro.aux\n"
      "OUTPUT main.out\n";
  // main.aux and chapters/intro.aux are both read and written, so they appear once, at their place
  // among the inputs; main.toc and main.out are only written and follow.
  EXPECT_EQ(
      (std::vector<std::string>{"/home/me/thesis/main.aux", "/home/me/thesis/chapters/intro.aux",
                                "/home/me/thesis/main.toc", "/home/me/thesis/main.out"}),
      AuxiliaryFiles(fls, "/home/me/thesis", "/home/me/thesis/main.kolvane"));
}

TEST(AuxFilesTest, ChangedFilesCountsNewAndUnknownFilesAsChanged) {
  const std::vector<std::string> files = {"a.aux", "a.toc"};
  // The hashes are plain stand-alone strings, as ChangedFiles only compares them for equality.
  const struct {
    const char* name;
    FileHashes before, after;
    std::vector<std::string> changed;
  } cases[] = {
      {"the same", {{"a.aux", "1"}, {"a.toc", "2"}}, {{"a.aux", "1"}, {"a.toc", "2"}}, {}},
      {"the contents only",
       {{"a.aux", "1"}, {"a.toc", "2"}},
       {{"a.aux", "1"}, {"a.toc", "3"}},
       {"a.toc"}},
      {"a first run: nothing before", {}, {{"a.aux", "1"}, {"a.toc", "2"}}, {"a.aux", "a.toc"}},
      {"a file gone", {{"a.aux", "1"}, {"a.toc", "2"}}, {{"a.aux", "1"}}, {"a.toc"}},
      {"other files' changes do not count",
       {{"a.aux", "1"}, {"a.toc", "2"}, {"b.aux", "1"}},
       {{"a.aux", "1"}, {"a.toc", "2"}, {"b.aux", "9"}},
       {}},
  };
  for (const auto& c : cases) {
    // Names the failing case in the test's output, since all cases share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.changed, ChangedFiles(files, c.before, c.after));
  }
}

TEST(AuxFilesTest, HashEachLeavesOutWhatCannotBeRead) {
  test::ScopedTempDir dir;
  const std::string present = PathText(dir.path() / "main.aux");
  std::string error;
  ASSERT_TRUE(WriteExactFile(present, "\\relax\n", error)) << error;
  // main.toc is never created, so it must be missing from the map rather than present with an
  // empty hash.
  const FileHashes hashes = HashEach({present, PathText(dir.path() / "main.toc")});
  ASSERT_EQ(1u, hashes.size());
  EXPECT_EQ(HashBytes("\\relax\n"), hashes.at(present));
}

}  // namespace
}  // namespace kolvane
