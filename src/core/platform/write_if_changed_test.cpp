/*
 * Checks, on real files in a temporary directory of each test's own, what the disk writers do with
 * a file that is already there or cannot be made. A link has to be replaced and not written
 * through, equal content has to leave the file untouched, and a failed write has to name its path
 * in `error`.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/disk.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(BuildFilesTest, ReplacesALinkInsteadOfFollowingIt) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights Windows users rarely have";
#else
  test::ScopedTempDir dir;
  const fs::path victim = dir.path() / "victim.txt";
  const fs::path target = dir.path() / "fig.pdf";
  test::WriteFile(victim, "keep me");
  fs::create_symlink(victim, target);
  std::string error;
  // A write that followed the link would put "%PDF new" into victim.txt.
  ASSERT_TRUE(WriteWholeFile(target.string(), "%PDF new", false, error)) << error;
  EXPECT_EQ("keep me", test::ReadFile(victim));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ("%PDF new", test::ReadFile(target));
  // Nothing is left beside it.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
#endif
}

TEST(BuildFilesTest, UnchangedFileKeepsItsTime) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "state";
  test::WriteFile(file, "same");
  // An hour back, so that a rewrite shows as a changed time even where file times are coarse.
  const auto old = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, old);
  std::string error;
  ASSERT_TRUE(WriteFileIfChanged(file.string(), "same", error));
  EXPECT_EQ(old, fs::last_write_time(file));
  ASSERT_TRUE(WriteFileIfChanged(file.string(), "changed", error));
  EXPECT_EQ("changed", test::ReadFile(file));
}

TEST(BuildFilesTest, FailureNamesTheFileAndLeavesNothing) {
  test::ScopedTempDir dir;
  std::string error;
  const std::string path = (dir.path() / "missing dir" / "fig.pdf").string();
  EXPECT_FALSE(WriteWholeFile(path, "x", false, error));
  EXPECT_EQ("Cannot create file \"" + path + "\": No such file or directory", error);
}

}  // namespace
}  // namespace kolvane
