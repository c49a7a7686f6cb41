/*
 * Checks the watch list, the change message and the span of edits against real files in a
 * temporary directory. No build runs: the first test writes by hand the state a build would leave,
 * and the second sets the write times itself instead of waiting for them.
 */
#include "watched_files.h"

#include <gtest/gtest.h>

#include <chrono>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(WatchedFilesTest, WhatTheLastBuildReadButTheBuildDirectoryAndThePdfs) {
  test::ScopedTempDir dir("kolvane watched");
  const fs::path doc = dir.path();
  test::WriteFile(doc / "main.tex", "\\documentclass{article}\n");
  // A state as a build leaves it: what latex read, the graphics among it.
  std::string state = "kolvane build state 5\nfingerprint f\ncomplete 1\nfigures 1\n";
  for (const char* input : {"chap/one.tex", "figs/a.eps", "figs/photo.pdf", "main.aux",
                            "main.kolvane/kolvane-hook.tex"})
    state += std::string("input 1 1 h ") + input + "\n";
  fs::create_directory(doc / "main.kolvane");
  // The state has to lie in the directory named after main.tex, where a build of that master keeps
  // it.
  test::WriteFile(doc / "main.kolvane" / "state", state + "end\n");

  const auto in = [&doc](const char* name) { return PathText((doc / name).lexically_normal()); };
  // main.aux stays on the watch list; auxiliary files are left out only by EditedBetween, and only
  // with typeset.
  EXPECT_EQ((std::vector<std::string>{in("main.tex"), in("chap/one.tex"), in("figs/a.eps"),
                                      in("main.aux")}),
            FilesToWatch(PathText(doc / "main.tex")));
  // Named as the system writes paths.
  EXPECT_EQ("main.tex, " + PathText(fs::path("chap") / "one.tex") + " changed",
            ChangedLine({in("main.tex"), in("chap/one.tex")}, PathText(doc / "main.tex")));
}

TEST(WatchedFilesTest, ASaveWhileTheBuildRanIsNamedButWhatPdflatexWroteIsNot) {
  test::ScopedTempDir dir("kolvane watched");
  // Both times lie in the past, so a file that kept the time of its creation would fall after the
  // span. Each file therefore gets its own time below.
  const auto started = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const auto ended = started + std::chrono::hours(1);
  const struct {
    const char* name;
    fs::file_time_type written;
  } files[] = {{"before.tex", started - std::chrono::minutes(1)},
               {"during.tex", started + std::chrono::minutes(1)},
               {"during.aux", started + std::chrono::minutes(2)},
               {"after.tex", ended + std::chrono::minutes(1)}};
  std::vector<std::string> names;
  for (const auto& file : files) {
    test::WriteFile(dir.path() / file.name, "x");
    fs::last_write_time(dir.path() / file.name, file.written);
    names.push_back(PathText(dir.path() / file.name));
  }
  // Never created, so reading its time fails and it must be missing from both results.
  names.push_back(PathText(dir.path() / "gone.tex"));
  EXPECT_EQ((std::vector<std::string>{names[1], names[2]}),
            EditedBetween(names, started, ended, false));
  EXPECT_EQ(std::vector<std::string>{names[1]}, EditedBetween(names, started, ended, true));
}

}  // namespace
}  // namespace kolvane
