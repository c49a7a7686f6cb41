#include "platform/process_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(MergedEnvironmentTest, SettingsReplaceInheritedEntriesOfTheirName) {
  const std::vector<std::string> inherited = {"PATH=/bin", "max_print_line=79", "HOME=/h"};
  EXPECT_EQ((std::vector<std::string>{"PATH=/bin", "HOME=/h", "max_print_line=100000", "A=1"}),
            MergedEnvironment(inherited, {"max_print_line=100000", "A=1"}));
#ifdef _WIN32
  EXPECT_EQ((std::vector<std::string>{"HOME=/h", "Path=C:\\x"}),
            MergedEnvironment({"PATH=/bin", "HOME=/h"}, {"Path=C:\\x"}));
#else
  EXPECT_EQ((std::vector<std::string>{"PATH=/bin", "Path=x"}),
            MergedEnvironment({"PATH=/bin"}, {"Path=x"}));
#endif
}

#ifndef _WIN32

Program Shell(const std::string& script) {
  Program program;
  program.argv = {"/bin/sh", "-c", script};
  return program;
}

Program Named(const std::string& name) {
  Program program;
  program.argv = {name};
  return program;
}

Program ShellToFile(const std::string& script, const fs::path& output) {
  Program program = Shell(script);
  program.output = Program::Output::kFile;
  program.outputFile = output.string();
  return program;
}

TEST(PosixRunnerTest, RunsSideBySideAndGivesEachItsOwnResult) {
  test::ScopedTempDir dir;
  // Each waits for the other's mark: they can only both end if they run at once.
  const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
  const auto results = SystemRunner().Run({
      Shell("touch '" + a + "'; while [ ! -e '" + b + "' ]; do :; done; exit 3"),
      Shell("touch '" + b + "'; while [ ! -e '" + a + "' ]; do :; done; exit 0"),
      Named("kolvane-no-such-program"),
  });
  ASSERT_EQ(3u, results.size());
  EXPECT_TRUE(results[0].started);
  EXPECT_EQ(3, results[0].exitCode);
  EXPECT_EQ(0, results[1].exitCode);
  EXPECT_FALSE(results[2].started);
  EXPECT_EQ(-1, results[2].exitCode);
  EXPECT_EQ("not found on PATH", results[2].error);
}

TEST(PosixRunnerTest, SettingsOverrideTheCallersEnvironmentInTheDirectoryGiven) {
  test::ScopedTempDir dir;
  ::setenv("KOLVANE_TEST_SETTING", "the user's", 1);
  const fs::path out = dir.path() / "out.txt";
  test::WriteFile(out, "an old and much longer text than what comes\n");
  Program program = ShellToFile("echo \"$KOLVANE_TEST_SETTING\"; pwd; cat; echo end", out);
  program.environment = {"KOLVANE_TEST_SETTING=the tool's"};
  program.workingDir = dir.str();
  const ProgramResult result = SystemRunner().RunOne(program);
  ::unsetenv("KOLVANE_TEST_SETTING");
  EXPECT_EQ(0, result.exitCode);
  // Standard input is at its end at once; the file is replaced, not added to.
  EXPECT_EQ("the tool's\n" + fs::canonical(dir.path()).string() + "\nend\n", test::ReadFile(out));
}

TEST(PosixRunnerTest, OutputComesAsLinesOfEachProgram) {
  std::vector<std::pair<size_t, std::string>> seen;
  auto take = [&seen](size_t index, std::string_view line) {
    seen.emplace_back(index, std::string(line));
  };
  Program first = Shell("printf 'one\\r\\ntwo\\n'; printf 'err\\n' >&2");
  first.output = Program::Output::kLines;
  Program second = Shell("printf 'no break at the end'");
  second.output = Program::Output::kLines;
  const auto results = SystemRunner().Run({first, second}, nullptr, take);
  EXPECT_EQ(0, results[0].exitCode);
  std::vector<std::string> ofFirst, ofSecond;
  for (const auto& [index, line] : seen) (index == 0 ? ofFirst : ofSecond).push_back(line);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "err"}), ofFirst);
  EXPECT_EQ(std::vector<std::string>{"no break at the end"}, ofSecond);
}

TEST(PosixRunnerTest, CancellingEndsTheProgramAndWhatItStarted) {
  test::ScopedTempDir dir;
  const fs::path pidFile = dir.path() / "child.pid";
  Cancellation cancel;
  // A program that ignores the polite request, with a child of its own.
  Program program =
      Shell("trap '' TERM; sleep 60 & echo $! > '" + pidFile.string() + "'; echo started; wait");
  program.output = Program::Output::kLines;
  const ProgramResult result = SystemRunner().RunOne(
      program, &cancel, [&cancel](size_t, std::string_view line) {
        if (line == "started") cancel.Request();
      });
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(-1, result.exitCode);
  const std::string pid = test::ReadFile(pidFile);
  ASSERT_FALSE(pid.empty());
  // The grandchild is gone (or a zombie reaped by init).
  const fs::path proc = "/proc/" + pid.substr(0, pid.find('\n'));
  bool gone = !fs::exists(proc / "stat");
  for (int i = 0; i < 200 && !gone; ++i) {
    const std::string stat = test::ReadFile(proc / "stat");
    gone = stat.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::yield();
  }
  EXPECT_TRUE(gone);
}

TEST(PosixRunnerTest, ACancellationNotRequestedChangesNothing) {
  Cancellation cancel;
  const ProgramResult result = SystemRunner().RunOne(Shell("exit 7"), &cancel);
  EXPECT_EQ(7, result.exitCode);
  EXPECT_FALSE(result.cancelled);
}

#endif

}  // namespace
}  // namespace kolvane
