#include "docbuild/build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  BuildResult result;
  std::vector<std::string> messages;
};

Outcome BuildQuietly(const std::string& master) {
  Outcome run;
  BuildOptions options;
  options.master = master;
  BuildEvents events;
  events.message = [&run](const BuildMessage& message) { run.messages.push_back(message.text); };
  run.result = Build(options, events);
  return run;
}

TEST(BuildTest, BadInputGetsOneClearLine) {
  test::ScopedTempDir dir("kolvane build");
  const std::string missing = (dir.path() / "nothing.tex").string();
  Outcome run = BuildQuietly(missing);
  EXPECT_FALSE(run.result.ok);
  EXPECT_EQ(std::vector<std::string>{"cannot read \"" + missing + "\": no such file"},
            run.messages);
  EXPECT_FALSE(fs::exists(dir.path() / "nothing.kolvane"));

#ifndef _WIN32
  // A build directory planted as a link is not followed.
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}");
  fs::create_directory_symlink(elsewhere, dir.path() / "main.kolvane");
  run = BuildQuietly((dir.path() / "main.tex").string());
  EXPECT_EQ(std::vector<std::string>{(dir.path() / "main.kolvane").string() +
                                     " is in the way: it is not a directory kolvane made"},
            run.messages);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  std::string message;
  EXPECT_FALSE(CleanBuild((dir.path() / "main.tex").string(), message));
  EXPECT_TRUE(fs::exists(elsewhere));
#endif
}

TEST(BuildTest, MissingLatexIsNamed) {
#ifdef _WIN32
  GTEST_SKIP() << "sets PATH with setenv; the Windows form is "
                  "WindowsBuildTest.MissingToolsAreNamed";
#else
  test::ScopedTempDir dir("kolvane build");
  test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}");
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path() / "no bin").c_str(), 1);
  const Outcome run = BuildQuietly((dir.path() / "main.tex").string());
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_FALSE(run.result.ok);
  EXPECT_EQ(std::vector<std::string>{"cannot run latex: not found on PATH"}, run.messages);
#endif
}

}  // namespace
}  // namespace kolvane
