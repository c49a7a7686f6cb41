/*
 * Pins how a master file's name becomes the set of paths a build works with: the stem, the
 * document's directory, the work directory beside the master, the logs inside it and the directory
 * of the aux files. Expected values are put together with std::filesystem, and the tests create
 * nothing on disk.
 */
#include "docbuild/build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(BuildPathsTest, OnlyTheLastExtensionLeavesTheJobName) {
  const fs::path doc = fs::temp_directory_path() / "my thesis";
  const struct {
    const char* master;
    const char* stem;
  } cases[] = {
      {"main.tex", "main"},
      {"my thesis.v2.tex", "my thesis.v2"},
      {"main", "main"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    const BuildPaths paths = BuildPathsFor(PathText(doc / FsPath(c.master)));
    const fs::path work = doc / FsPath(std::string(c.stem) + ".kolvane");
    EXPECT_EQ(c.stem, paths.stem);
    EXPECT_EQ(doc, paths.dir);
    EXPECT_EQ(work, paths.work);
    EXPECT_EQ(work / FsPath(std::string(c.stem) + ".log"), paths.log);
    EXPECT_EQ(work / "dvips.out", paths.ToolLog("dvips"));
  }
}

TEST(BuildPathsTest, ARelativeMasterIsMadeAbsoluteAndNormal) {
  // "chapters" and ".." cancel out by name, so no such directory has to exist:
  // chapters/../main.tex comes out as main.tex in the current directory.
  const BuildPaths paths = BuildPathsFor(PathText(fs::path("chapters") / ".." / "main.tex"));
  EXPECT_EQ(fs::current_path() / "main.tex", paths.master);
  EXPECT_EQ(fs::current_path() / "main.kolvane", paths.work);
}

TEST(BuildPathsTest, TheAuxDirectoryIsTheMastersUnlessGivenFromTheWorkingDirectory) {
  const fs::path doc = fs::temp_directory_path() / "thesis";
  const std::string master = PathText(doc / "main.tex");
  EXPECT_EQ(doc, BuildPathsFor(master).auxDir);
  EXPECT_EQ(doc, BuildPathsFor(master, "").auxDir);
  // Four spellings of one directory. The separator at the end has to go, as fs::path compares
  // element by element and "out/" has an empty last element that "out" lacks.
  for (const char* given : {"out", "out/", "./out", "x/../out/"}) {
    SCOPED_TRACE(given);
    EXPECT_EQ(fs::current_path() / "out", BuildPathsFor(master, given).auxDir);
  }
  EXPECT_EQ(doc / "aux", BuildPathsFor(master, PathText(doc / "aux")).auxDir);
}

}  // namespace
}  // namespace kolvane
