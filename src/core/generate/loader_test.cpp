/*
 * Loads real files from temporary directories and checks the lines, the derived directory, the
 * error text and what a failed load leaves behind. A failure has two forms: a path refused by
 * CheckMasterFile leaves buffer and directory as they were, while a file that passes but cannot be
 * opened leaves the buffer empty. Cases that need POSIX file names, FIFOs or permissions are
 * skipped or compiled out on Windows.
 */
#include "generate/loader.h"

#include <gtest/gtest.h>

#include "platform/disk.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolvane {
namespace {

TEST(LoaderTest, LoadsLinesAndMasterDir) {
  test::ScopedTempDir dir("kolvane load");
  const std::string file = dir.str() + "/paper.tex";
  test::WriteFile(file, "a\r\nb\n");
  LineBuffer master;
  std::string masterDir = "old", error;
  ASSERT_TRUE(LoadMasterFile(file, master, masterDir, error));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), master.Lines());
  EXPECT_EQ(dir.path().generic_string(), masterDir);

  // The second load goes into the same buffer, so a count of 0 also shows that the two earlier
  // lines were cleared.
  test::WriteFile(file, "");
  ASSERT_TRUE(LoadMasterFile(file, master, masterDir, error));
  EXPECT_EQ(0, master.Count());
}

TEST(LoaderTest, PathIsReadAsItStands) {
#ifdef _WIN32
  GTEST_SKIP() << "a backslash is a separator in Windows file names";
#else
  // A backslash is part of a POSIX file name when reading; only the directory derived from the
  // path treats it as a separator.
  test::ScopedTempDir dir;
  std::filesystem::create_directory(dir.path() / "a\\b");
  const std::string file = dir.str() + "/a\\b/paper.tex";
  test::WriteFile(file, "x");
  LineBuffer master;
  std::string masterDir, error;
  ASSERT_TRUE(LoadMasterFile(file, master, masterDir, error)) << error;
  // The cut is made at the last separator, before "paper.tex"; then the backslash left in the
  // directory becomes "/".
  EXPECT_EQ(dir.str() + "/a/b", masterDir);
#endif
}

TEST(LoaderTest, UnreadableFileKeepsMasterDirAndEmptiesTheBuffer) {
  test::ScopedTempDir dir;
  LineBuffer master;
  master.Append("old");
  std::string masterDir = "/earlier", error;
  // A missing file passes CheckMasterFile, so the buffer is already cleared when opening fails;
  // masterDir is set only after a successful read.
  const std::string missing = dir.str() + "/missing.tex";
  EXPECT_FALSE(LoadMasterFile(missing, master, masterDir, error));
  EXPECT_EQ(0, master.Count());
  EXPECT_EQ("/earlier", masterDir);
  EXPECT_EQ("Cannot open file \"" + ShownPath(missing) + "\": No such file or directory", error);
}

// What is no regular file, or is too large for 32-bit positions, is refused before anything
// changes: no read that blocks (a FIFO) or never ends (/dev/zero), no buffer emptied.
TEST(LoaderTest, OnlyARegularFileOfCountableSizeIsRead) {
  test::ScopedTempDir dir;
  const std::string folder = dir.str() + "/folder.tex";
  std::filesystem::create_directory(folder);
  const std::string large = dir.str() + "/large.tex";
  test::WriteFile(large, "");
  // One byte past the limit, 2147483648, is the smallest size refused, as the check is for greater
  // than kMaxMasterBytes.
  std::filesystem::resize_file(large, static_cast<std::uintmax_t>(kMaxMasterBytes) + 1);  // sparse
  struct Case {
    std::string path, why;
  };
  std::vector<Case> cases = {
      {folder, "it is a directory"},
      {large, "it is larger than 2 GiB, more than positions in the text can count"},
  };
#ifndef _WIN32
  const std::string fifo = dir.str() + "/pipe.tex";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  cases.push_back({fifo, "it is not a regular file"});
  cases.push_back({"/dev/null", "it is not a regular file"});
  cases.push_back({"/dev/zero", "it is not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LineBuffer master;
    // Both the old line and the old directory must survive, because the check runs before
    // master.Clear().
    master.Append("old");
    std::string masterDir = "/earlier", error;
    EXPECT_FALSE(LoadMasterFile(c.path, master, masterDir, error));
    EXPECT_EQ("Cannot read file \"" + c.path + "\": " + c.why, error);
    EXPECT_EQ(std::vector<std::string>{"old"}, master.Lines());
    EXPECT_EQ("/earlier", masterDir);
  }
}

// The suffix starts after the last dot of the whole path: "/my.dir/readme" yields "dir/readme",
// which is not three characters long, and "noext" yields "0".
TEST(LoaderTest, DroppedFileSuffix) {
  const std::pair<std::string, bool> cases[] = {
      {"/a/paper.tex", true}, {"/a/PAPER.TEX", true},    {"/a/paper.tex.bak", false},
      {"noext", false},       {"/my.dir/readme", false}, {"/a/b.Tex", true},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(accepted, HasLatexSuffix(name)) << name;
  EXPECT_EQ("noext does not have a LaTeX file suffix!", NotLatexMessage("noext"));
  EXPECT_EQ("x.tex.bak does not have a LaTeX file suffix!", NotLatexMessage("/d/x.tex.bak"));
}

TEST(LoaderTest, FileWithoutReadPermission) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permissions";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  test::ScopedTempDir dir;
  const std::string file = dir.str() + "/secret.tex";
  test::WriteFile(file, "x");
  // Status and size need no read permission on the file itself, so the check passes and the
  // refusal comes from opening it.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::remove);
  LineBuffer master;
  std::string masterDir, error;
  EXPECT_FALSE(LoadMasterFile(file, master, masterDir, error));
  EXPECT_EQ("Cannot open file \"" + file + "\": Permission denied", error);
#endif
}

}  // namespace
}  // namespace kolvane
