#include "platform/file_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Long enough for any machine to deliver a change; a wait that gets one ends long before.
constexpr milliseconds kPatience{10000};
constexpr milliseconds kQuiet{50};

struct FileWatcherTest : ::testing::Test {
  FileWatcherTest() {
    fs::create_directories(dir.path() / "figs");
    test::WriteFile(tex, "\\documentclass{article}\n");
    test::WriteFile(eps, "%!PS-Adobe-3.0 EPSF-3.0\n");
    std::string error;
    EXPECT_TRUE(watcher.Watch({PathText(tex), PathText(eps), PathText(later)}, error)) << error;
  }
  std::vector<std::string> Changed() { return watcher.Wait(kPatience, kQuiet); }

  test::ScopedTempDir dir{"kolvane watch"};
  fs::path tex = dir.path() / "main.tex", eps = dir.path() / "figs" / "a.eps",
           later = dir.path() / "figs" / "b.eps";
  FileWatcher watcher;
};

TEST_F(FileWatcherTest, AWriteOfAWatchedFileEndsTheWaitAndOthersDoNot) {
  test::WriteFile(dir.path() / "figs" / "a.pdf", "%PDF-1.5\n");  // beside, not watched
  test::WriteFile(eps, "%!PS-Adobe-3.0 EPSF-3.0\n% edited\n");
  EXPECT_EQ(std::vector<std::string>{PathText(eps)}, Changed());

  test::WriteFile(dir.path() / "main.aux", "\\relax\n");
  EXPECT_EQ(std::vector<std::string>{}, watcher.Wait(milliseconds(300), kQuiet));
}

TEST_F(FileWatcherTest, ABurstOfWritesIsOneAnswer) {
  // An editor's save by rename, a file that was not there, and the master written twice.
  test::WriteFile(dir.path() / "figs" / ".a.eps.swp", "%!PS-Adobe-3.0 EPSF-3.0\n% saved\n");
  fs::rename(dir.path() / "figs" / ".a.eps.swp", eps);
  test::WriteFile(later, "%!PS-Adobe-3.0 EPSF-3.0\n");
  test::WriteFile(tex, "\\documentclass{book}\n");
  test::WriteFile(tex, "\\documentclass{report}\n");
#ifdef __linux__
  EXPECT_EQ((std::vector<std::string>{PathText(eps), PathText(later), PathText(tex)}), Changed());
#else
  // A look at the times finds what changed since the last look in the order of the list.
  std::vector<std::string> changed = Changed();
  std::sort(changed.begin(), changed.end());
  std::vector<std::string> expected{PathText(eps), PathText(later), PathText(tex)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, changed);
#endif
}

TEST_F(FileWatcherTest, ACancelledWaitEndsWithoutAChange) {
  Cancellation cancel;
  cancel.Request();
  EXPECT_EQ(std::vector<std::string>{}, watcher.Wait(kPatience, kQuiet, &cancel));
}

}  // namespace
}  // namespace kolvane
