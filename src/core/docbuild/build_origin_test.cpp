/*
 * Checks that the origin depends on the path, and that Open keeps or drops a directory's contents
 * by it. The second test opens one directory three times: new, again with its own origin, and
 * after that origin has been overwritten.
 */
#include "docbuild/build_origin.h"

#include <gtest/gtest.h>

#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(BuildOriginTest, TiedToThisMachineAndThePlace) {
  EXPECT_FALSE(MachineIdentity().empty());
  test::ScopedTempDir dir;
  EXPECT_EQ(BuildOrigin(dir.path() / "main.kolvane"), BuildOrigin(dir.path() / "main.kolvane"));
  // Neither path exists, so an origin can be worked out before the directory is made.
  EXPECT_NE(BuildOrigin(dir.path() / "main.kolvane"),
            BuildOrigin(dir.path() / "copy" / "main.kolvane"));
}

TEST(BuildOriginTest, ABuildDirectoryFromElsewhereIsTakenAsEmpty) {
  test::ScopedTempDir dir;
  test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}\n");
  const BuildPaths paths = BuildPathsFor(PathText(dir.path() / "main.tex"));
  {
    BuildDir built(paths);
    std::string error;
    ASSERT_TRUE(built.Open(error)) << error;
    test::WriteFile(paths.state, "our own state");
  }
  {
    // Opened again here: its records stay.
    BuildDir again(paths);
    std::string error;
    ASSERT_TRUE(again.Open(error)) << error;
    EXPECT_EQ("our own state", test::ReadFile(paths.state));
  }
  // As it arrives with a repository, made by another machine or at another path.
  test::WriteFile(paths.work / "origin", "0123456789abcdef\n");
  fs::create_directories(paths.pageCache);
  test::WriteFile(paths.pageCache / "ab12.pdf", "%PDF a planted page");
  BuildDir shipped(paths);
  std::string error;
  ASSERT_TRUE(shipped.Open(error)) << error;
  // The state was kept by the opening before, so the changed origin is what removes it now. The
  // directory itself stays in use, with a new lock and this place's origin.
  EXPECT_FALSE(fs::exists(paths.state));
  EXPECT_FALSE(fs::exists(paths.pageCache));
  EXPECT_TRUE(fs::exists(paths.lock));
  EXPECT_EQ(BuildOrigin(paths.work) + "\n", test::ReadFile(paths.work / "origin"));
}

}  // namespace
}  // namespace kolvane
