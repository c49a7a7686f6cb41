/*
 * Exercises loading against real files and directories, then the suffix check on plain names. The
 * failure cases start with old contents in the buffer and the directory, to show which of the two
 * is cleared and which is kept.
 */
#include "loader.h"

#include <gtest/gtest.h>

#include "test_support.h"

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
  EXPECT_EQ(dir.str(), masterDir);

  // An empty file is a success with no lines, not an error.
  test::WriteFile(file, "");
  ASSERT_TRUE(LoadMasterFile(file, master, masterDir, error));
  EXPECT_EQ(0, master.Count());
}

TEST(LoaderTest, PathIsReadAsItStands) {
  // A backslash is part of a POSIX file name when reading; only the directory derived from the
  // path treats it as a separator.
  test::ScopedTempDir dir;
  // On POSIX this makes one directory whose name contains a backslash.
  std::filesystem::create_directory(dir.path() / "a\\b");
  const std::string file = dir.str() + "/a\\b/paper.tex";
  test::WriteFile(file, "x");
  LineBuffer master;
  std::string masterDir, error;
  ASSERT_TRUE(LoadMasterFile(file, master, masterDir, error)) << error;
  // The derived directory is only text and names `a/b`, which does not exist here.
  EXPECT_EQ(dir.str() + "/a/b", masterDir);
}

TEST(LoaderTest, UnreadableFileKeepsMasterDirAndEmptiesTheBuffer) {
  test::ScopedTempDir dir;
  // On POSIX a directory can be opened for reading but the first read fails, so this reaches the
  // "Cannot read" message; the missing file below reaches "Cannot open".
  const std::string folder = dir.str() + "/folder.tex";
  std::filesystem::create_directory(folder);
  LineBuffer master;
  master.Append("old");
  std::string masterDir = "/earlier", error;
  EXPECT_FALSE(LoadMasterFile(folder, master, masterDir, error));
  EXPECT_EQ(0, master.Count());
  EXPECT_EQ("/earlier", masterDir);
  EXPECT_EQ("Cannot read file \"" + folder + "\": Is a directory", error);

  const std::string missing = dir.str() + "/missing.tex";
  EXPECT_FALSE(LoadMasterFile(missing, master, masterDir, error));
  EXPECT_EQ("Cannot open file \"" + missing + "\": No such file or directory", error);
}

TEST(LoaderTest, DroppedFileSuffix) {
  // Only the last dot counts, so `paper.tex.bak` is refused, and the dot in `/my.dir/readme`
  // belongs to the directory and gives no suffix.
  const std::pair<std::string, bool> cases[] = {
      {"/a/paper.tex", true}, {"/a/PAPER.TEX", true}, {"/a/paper.tex.bak", false},
      {"noext", false},       {"/my.dir/readme", false}, {"/a/b.Tex", true},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(accepted, HasLatexSuffix(name)) << name;
  EXPECT_EQ("noext does not have a LaTeX file suffix!", NotLatexMessage("noext"));
  EXPECT_EQ("x.tex.bak does not have a LaTeX file suffix!", NotLatexMessage("/d/x.tex.bak"));
}

}  // namespace
}  // namespace kolvane
