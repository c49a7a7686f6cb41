/*
 * Checks the environment merge and the PATH lookups as plain functions, then the system's runner
 * by starting real programs. The runner has one set of tests that drives /bin/sh and one that
 * drives a helper program and the command interpreter; both cover runs side by side, settings and
 * directory, output as lines, cancellation and failed starts. Small builders make a Program, which
 * a test then adjusts before the run. Where processes have to meet, they do so through files in a
 * temporary directory: marks that two programs wait for, or process ids by which a test watches a
 * process further down the tree.
 */
#include "platform/process_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include "platform/utf8_path.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

TEST(MergedEnvironmentTest, SettingsReplaceInheritedEntriesOfTheirName) {
  const std::vector<std::string> inherited = {"PATH=/bin", "max_print_line=79", "HOME=/h"};
  // Inherited entries that survive keep their order and the settings follow in theirs, so
  // max_print_line moves from the second place to behind HOME.
  EXPECT_EQ((std::vector<std::string>{"PATH=/bin", "HOME=/h", "max_print_line=100000", "A=1"}),
            MergedEnvironment(inherited, {"max_print_line=100000", "A=1"}));
#ifdef _WIN32
  // Without regard to case Path replaces PATH, and the entry takes the spelling of the setting.
  EXPECT_EQ((std::vector<std::string>{"HOME=/h", "Path=C:\\x"}),
            MergedEnvironment({"PATH=/bin", "HOME=/h"}, {"Path=C:\\x"}));
#else
  // Here the two spellings are two variables, so both stay.
  EXPECT_EQ((std::vector<std::string>{"PATH=/bin", "Path=x"}),
            MergedEnvironment({"PATH=/bin"}, {"Path=x"}));
#endif
}

TEST(MergedEnvironmentTest, TheLastSettingOfANameHoldsAndANameAloneRemovesIt) {
  const std::vector<std::string> inherited = {"GS_OPTIONS=-dNOSAFER", "HOME=/h", "shell_escape=t"};
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::string> merged;
  };
  // The `=` decides between setting and removing: "EMPTY=" adds a variable with an empty value,
  // while "GS_OPTIONS" alone takes the inherited one away and "NOT_SET" finds nothing to remove. A
  // removal followed by a setting of the same name ends with the setting, now behind the inherited
  // entries.
  const Case cases[] = {
      {{"shell_escape=p", "shell_escape=f"}, {"GS_OPTIONS=-dNOSAFER", "HOME=/h", "shell_escape=f"}},
      {{"GS_OPTIONS", "NOT_SET"}, {"HOME=/h", "shell_escape=t"}},
      {{"GS_OPTIONS", "GS_OPTIONS=-dQUIET"}, {"HOME=/h", "shell_escape=t", "GS_OPTIONS=-dQUIET"}},
      {{"A=1", "A"}, {"GS_OPTIONS=-dNOSAFER", "HOME=/h", "shell_escape=t"}},
      {{"EMPTY="}, {"GS_OPTIONS=-dNOSAFER", "HOME=/h", "shell_escape=t", "EMPTY="}},
  };
  for (const Case& c : cases) {
    // The first setting names the failing case, so each case needs at least one.
    SCOPED_TRACE(c.settings.front());
    EXPECT_EQ(c.merged, MergedEnvironment(inherited, c.settings));
  }
#ifdef _WIN32
  // The removal in small letters hits GS_OPTIONS, and of the two spellings of shell_escape the
  // later one holds, with its own capitals.
  EXPECT_EQ((std::vector<std::string>{"HOME=/h", "Shell_Escape=f"}),
            MergedEnvironment(inherited, {"gs_options", "SHELL_ESCAPE=p", "Shell_Escape=f"}));
#endif
}

TEST(InheritedNamesTest, NamesOfTheCallersEnvironmentWithAPrefix) {
  // The names go on after the prefix with `_`, `.` and a letter, to show that the prefix is
  // compared as plain text and need not end at a separator.
  const test::ScopedVariable forLatex("KOLVANE_TEST_PREFIX_latex", "t"),
      forPdflatex("KOLVANE_TEST_PREFIX.pdflatex", "t"), longer("KOLVANE_TEST_PREFIXED", "t");
  std::vector<std::string> names = InheritedNamesStartingWith("KOLVANE_TEST_PREFIX");
  // The environment promises no order. Sorted by byte, `.` comes before `E` and `E` before `_`,
  // which is the order expected below.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"KOLVANE_TEST_PREFIX.pdflatex", "KOLVANE_TEST_PREFIXED",
                                      "KOLVANE_TEST_PREFIX_latex"}),
            names);
#ifdef _WIN32
  EXPECT_EQ(std::vector<std::string>{"KOLVANE_TEST_PREFIX_latex"},
            InheritedNamesStartingWith("kolvane_test_prefix_"));
#else
  EXPECT_EQ(std::vector<std::string>{"KOLVANE_TEST_PREFIX_latex"},
            InheritedNamesStartingWith("KOLVANE_TEST_PREFIX_"));
  EXPECT_EQ(std::vector<std::string>{}, InheritedNamesStartingWith("kolvane_test_prefix_"));
#endif
}

using test::ScopedPath;

TEST(FirstOnPathTest, TakesTheFirstNameInstalledAndElseNamesTheLast) {
  // The space and the UTF-8 letter take the lookups through names that a conversion of paths could
  // spoil.
  test::ScopedTempDir dir("kolvane J\xc3\xbcrgen");
  const fs::path bin = dir.path() / "bin", other = dir.path() / "other dir";
  fs::create_directories(bin);
  fs::create_directories(other);
#ifdef _WIN32
  const char* const kSeparator = ";";
  test::WriteFile(bin / "gswin32c.exe", "");
  test::WriteFile(other / "gs.exe", "");
  test::WriteFile(bin / "gswin64c.txt", "");  // no program
#else
  const char* const kSeparator = ":";
  for (const fs::path& file : {bin / "gswin32c", other / "gs"}) {
    test::WriteFile(file, "");
    // This adds the execute permission the search asks for. The files can stay empty because the
    // lookups start nothing.
    fs::permissions(file, fs::perms::owner_all);
  }
  test::WriteFile(bin / "gswin64c", "");  // not executable
#endif
  const std::vector<std::string> names = {"gswin64c", "gswin32c", "gs"};
  {
    // The doubled separator puts an empty entry between the two directories, which the search has
    // to get past to reach `bin`.
    ScopedPath path(PathText(other) + kSeparator + kSeparator + PathText(bin));
    // The order of the names outweighs that of the directories: gs lies in the first directory,
    // yet gswin32c is asked for earlier and is found in the second.
    EXPECT_EQ("gswin32c", FirstOnPath(names));
    EXPECT_EQ("gs", FirstOnPath({"gswin64c", "gs"}));
    // Where: the first directory of PATH that holds it, whatever the case of its extension.
#ifdef _WIN32
    EXPECT_TRUE(fs::equivalent(other / "gs.exe", FsPath(ProgramOnPath("gs"))));
#else
    EXPECT_EQ(PathText(other / "gs"), ProgramOnPath("gs"));
#endif
    EXPECT_EQ("", ProgramOnPath("gswin64c")) << "no program";
  }
  // The parent directory holds the two directories but no program itself, and the search does not
  // descend, so nothing is found and the last name comes back.
  ScopedPath path(PathText(dir.path()));
  EXPECT_EQ("gs", FirstOnPath(names));
}

#ifndef _WIN32

// The whole script is one argument after -c, so only sh interprets it.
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

/// Whether the process `pid` ends within seconds: gone, or a zombie for init to reap.
bool Ends(const std::string& pid) {
  const fs::path stat = "/proc/" + pid + "/stat";
  // A killed process takes a moment to die on a busy machine; it has seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text;
    try {
      text = test::ReadFile(stat);
    } catch (const std::exception&) {
      return true;  // no such process any more
    }
    // In stat the state letter follows the command name in parentheses, as in `123 (sleep) Z`. Z
    // is a zombie and X a dead process: both have stopped running though their entry is still
    // there.
    if (text.find(") Z") != std::string::npos || text.find(") X") != std::string::npos) return true;
    std::this_thread::yield();
  }
  return !fs::exists(stat);
}

TEST(PosixRunnerTest, RunsSideBySideAndGivesEachItsOwnResult) {
  test::ScopedTempDir dir;
  // Each waits for the other's mark: they can only both end if they run at once.
  const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
  // The third cannot start. That must neither keep the other two from running nor shift their
  // places in the results.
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
  // The old text is longer than the new output, so a file opened without being emptied would show
  // its tail in the comparison.
  test::WriteFile(out, "an old and much longer text than what comes\n");
  // Without arguments `cat` copies standard input, so it adds nothing when that is empty, and
  // "end" shows that the shell got past it.
  Program program = ShellToFile("echo \"$KOLVANE_TEST_SETTING\"; pwd; cat; echo end", out);
  program.environment = {"KOLVANE_TEST_SETTING=the tool's"};
  program.workingDir = dir.str();
  const ProgramResult result = SystemRunner().RunOne(program);
  ::unsetenv("KOLVANE_TEST_SETTING");
  // The directory is compared in its canonical form, because pwd gives the resolved path where the
  // temporary directory is reached through a link.
  EXPECT_EQ(0, result.exitCode);
  // Standard input is at its end at once; the file is replaced, not added to.
  EXPECT_EQ("the tool's\n" + fs::canonical(dir.path()).string() + "\nend\n", test::ReadFile(out));
}

TEST(PosixRunnerTest, ALinkInTheLogsPlaceIsNotWrittenThrough) {
  test::ScopedTempDir dir;
  test::WriteFile(dir.path() / "victim", "keep me");
  fs::create_symlink(dir.path() / "victim", dir.path() / "tool.out");
  const ProgramResult result =
      SystemRunner().RunOne(ShellToFile("echo overwritten", dir.path() / "tool.out"));
  // The link makes the start fail. The program does not run with its output going elsewhere, and
  // the file behind the link keeps its text.
  EXPECT_FALSE(result.started);
  EXPECT_EQ("keep me", test::ReadFile(dir.path() / "victim"));
}

TEST(PosixRunnerTest, OutputComesAsLinesOfEachProgram) {
  std::vector<std::pair<size_t, std::string>> seen;
  // The sink runs on the thread that called Run, so `seen` needs no lock. The text is copied
  // because the view is only handed over for the call.
  auto take = [&seen](size_t index, std::string_view line) {
    seen.emplace_back(index, std::string(line));
  };
  // One line ends in \r\n and one in \n, and neither break may show up in what the sink gets.
  // Standard error shares the stream, so "err" follows the two lines written before it.
  Program first = Shell("printf 'one\\r\\ntwo\\n'; printf 'err\\n' >&2");
  first.output = Program::Output::kLines;
  Program second = Shell("printf 'no break at the end'");
  second.output = Program::Output::kLines;
  const auto results = SystemRunner().Run({first, second}, nullptr, take);
  EXPECT_EQ(0, results[0].exitCode);
  std::vector<std::string> ofFirst, ofSecond;
  // Lines of the two programs may come interleaved in any way; only the order within one program
  // is fixed, so they are sorted apart by index first.
  for (const auto& [index, line] : seen) (index == 0 ? ofFirst : ofSecond).push_back(line);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "err"}), ofFirst);
  EXPECT_EQ(std::vector<std::string>{"no break at the end"}, ofSecond);
}

TEST(PosixRunnerTest, CancellingEndsTheProgramAndWhatItStarted) {
  test::ScopedTempDir dir;
  // The script writes the id of `sleep` before it prints "started", so the file is complete once
  // the sink sees that line. An ignored TERM is inherited, so `sleep` ignores it too and both need
  // the kill that follows.
  const fs::path pidFile = dir.path() / "child.pid";
  Cancellation cancel;
  // A program that ignores the polite request, with a child of its own.
  Program program =
      Shell("trap '' TERM; sleep 60 & echo $! > '" + pidFile.string() + "'; echo started; wait");
  program.output = Program::Output::kLines;
  const ProgramResult result =
      SystemRunner().RunOne(program, &cancel, [&cancel](size_t, std::string_view line) {
        // The request is made from inside the sink, while Run is still at work on the same thread;
        // Run has to notice it after the callback returns.
        if (line == "started") cancel.Request();
      });
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(-1, result.exitCode);
  const std::string pid = test::ReadFile(pidFile);
  ASSERT_FALSE(pid.empty());
  // echo ended the id with a line break, which would spoil the path below /proc. `sleep` would
  // live for 60 seconds and Ends watches for 10, so it cannot pass by finishing on its own.
  EXPECT_TRUE(Ends(pid.substr(0, pid.find('\n'))));
}

#ifdef __linux__

/// process_runner_test_parent, which the build puts beside the tests.
std::string ParentProgram() {
  // Going by the executable's own link finds the helper whatever the current directory is.
  return (fs::read_symlink("/proc/self/exe").parent_path() / "process_runner_test_parent").string();
}

TEST(PosixRunnerTest, WhatItStartedEndsWhenTheCallerIsKilled) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "in a group of its own" : "in the caller's group");
    test::ScopedTempDir dir;
    const fs::path pidFile = dir.path() / "pids";
    Program parent = Named(ParentProgram());
    parent.argv.push_back(pidFile.string());
    if (grouped) parent.argv.push_back("grouped");
    // The starter thread sets this while the test polls it, hence the atomic. `parentResult` is a
    // plain value and may be read only after the join.
    std::atomic<bool> parentEnded{false};
    ProgramResult parentResult;
    std::thread starter([&] {
      parentResult = SystemRunner().RunOne(parent);
      parentEnded = true;
    });
    // The shell writes both ids once it runs; the parent has seconds to get there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A helper that ends early, say because it could not start, stops the wait at once instead of
    // using up the ten seconds.
    while (!fs::exists(pidFile) && !parentEnded && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    std::string parentPid, childPid;
    // Without the file both ids stay empty, and the checks below take that as the failure.
    if (fs::exists(pidFile)) std::istringstream(test::ReadFile(pidFile)) >> parentPid >> childPid;
    // SIGKILL cannot be caught, so the parent gets no chance to end its child itself. The kill has
    // to come before the join, since the starter's RunOne returns only when the parent has ended.
    if (!parentPid.empty()) ::kill(std::stoi(parentPid), SIGKILL);
    starter.join();
    // An ASSERT leaves the test at once, so it must stand behind the join: destroying a thread
    // that is still joinable would terminate the whole test program.
    ASSERT_FALSE(childPid.empty()) << parentResult.error;
    EXPECT_EQ(-1, parentResult.exitCode);  // killed
    const bool ended = Ends(childPid);
    EXPECT_TRUE(ended);
    // After a failure the child is still running; it is ended here so that it does not outlast the
    // test.
    if (!ended) ::kill(std::stoi(childPid), SIGKILL);
  }
}

#endif

TEST(PosixRunnerTest, WhatCannotStartSaysWhyAndLeavesNothingRunning) {
  test::ScopedTempDir dir;
  const std::string missingDir = (dir.path() / "no such dir").string();
  Program inMissingDir = Shell("exit 0");
  inMissingDir.workingDir = missingDir;
  // A directory or log that cannot be used is named in front of the system's message, while a
  // program that is not found gives the same text for a bare name and for a path. In the third
  // case the path ends in a slash and so names the directory itself, which exists but cannot be
  // executed.
  const struct {
    const char* what;
    Program program;
    std::string error;
  } cases[] = {
      {"a name PATH does not hold", Named("kolvane-no-such-program"), "not found on PATH"},
      {"a path to no file", Named(missingDir + "/latex"), "not found on PATH"},
      {"no file to run", Named((dir.path() / "").string()), "Permission denied"},
      {"a directory not there", inMissingDir, missingDir + ": No such file or directory"},
      {"a log in a directory not there", ShellToFile("exit 0", missingDir + "/out.txt"),
       missingDir + "/out.txt: No such file or directory"},
      {"no program at all", Program{}, "Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Cancellation cancel;
    // Every case runs without and with a cancellation, since the latter puts programs in a group
    // of their own, and both ways must report the same error.
    const Cancellation* const runs[] = {nullptr, &cancel};
    for (const Cancellation* watched : runs) {
      const ProgramResult result = SystemRunner().RunOne(c.program, watched);
      EXPECT_FALSE(result.started);
      EXPECT_EQ(-1, result.exitCode);
      EXPECT_EQ(c.error, result.error);
    }
  }
  // Each child that could not become its program was waited for.
  EXPECT_EQ(-1, ::waitpid(-1, nullptr, WNOHANG));
}

TEST(PosixRunnerTest, ACancellationNotRequestedChangesNothing) {
  Cancellation cancel;
  // 7 is neither success nor the -1 of a fresh result, so it can only come from the program.
  const ProgramResult result = SystemRunner().RunOne(Shell("exit 7"), &cancel);
  EXPECT_EQ(7, result.exitCode);
  EXPECT_FALSE(result.cancelled);
}

#endif

#ifdef _WIN32

/// process_runner_test_child.exe, which the build puts beside the tests.
std::string ChildProgram() {
  // A null module stands for the executable of this process.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return PathText(fs::path(path).parent_path() / "process_runner_test_child.exe");
}

// Puts the helper's path before `arguments`: {"exit", "3"} is started as the helper with the two
// arguments exit and 3.
Program Child(const std::vector<std::string>& arguments,
              Program::Output output = Program::Output::kInherit) {
  Program program;
  program.argv = {ChildProgram()};
  program.argv.insert(program.argv.end(), arguments.begin(), arguments.end());
  program.output = output;
  return program;
}

// `argv` stays empty, as the interpreter line is run in its place.
Program Line(const std::string& line) {
  Program program;
  program.interpreterLine = line;
  return program;
}

/// The lines of each program, in the order they came.
struct Lines {
  std::vector<std::vector<std::string>> of;
  // The sink holds a pointer to this object, which therefore has to stay in place until the run is
  // over.
  LineSink Sink() {
    return [this](size_t index, std::string_view line) {
      // Programs may speak in any order: a first line from index 2 makes three lists, two of them
      // still empty. A program that prints nothing gets a list only if a later one prints.
      if (of.size() <= index) of.resize(index + 1);
      of[index].emplace_back(line);
    };
  }
};

/// The process whose id the child wrote to `pidFile`, opened to wait for it and end it.
HANDLE OpenWrittenProcess(const fs::path& pidFile) {
  const std::string pid = test::ReadFile(pidFile);
  // Null when the file is empty or the process cannot be opened; otherwise the caller has to close
  // the handle.
  return pid.empty() ? nullptr
                     : OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                   static_cast<DWORD>(std::stoul(pid)));
}

TEST(WindowsRunnerTest, RunsSideBySideAndGivesEachItsOwnResult) {
  test::ScopedTempDir dir;
  // Each waits for the other's mark: they can only both end well if they run at once.
  const std::string a = PathText(dir.path() / "a"), b = PathText(dir.path() / "b");
  // A cancellation that is handed over but not requested must leave exit codes and `cancelled` as
  // they would be without it.
  Cancellation notRequested;
  const auto results = SystemRunner().Run(
      {Child({"mark", a, b, "3"}), Child({"mark", b, a, "0"}), Line("exit 5")}, &notRequested);
  ASSERT_EQ(3u, results.size());
  EXPECT_TRUE(results[0].started);
  EXPECT_EQ(3, results[0].exitCode);
  EXPECT_EQ(0, results[1].exitCode);
  EXPECT_EQ(5, results[2].exitCode);
  for (const ProgramResult& result : results) EXPECT_FALSE(result.cancelled);
}

TEST(WindowsRunnerTest, MoreProgramsThanOneWaitTakesEachGetTheirOwnResult) {
  std::vector<Program> programs;
  // One wait of the system takes at most MAXIMUM_WAIT_OBJECTS handles, which is 64, so 70 programs
  // need more than one. Each exits with its own index, so results that changed places would show.
  for (int i = 0; i < MAXIMUM_WAIT_OBJECTS + 6; ++i)
    programs.push_back(Child({"exit", std::to_string(i)}));
  const auto results = SystemRunner().Run(programs);
  for (size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(static_cast<int>(i), results[i].exitCode) << i;
}

TEST(WindowsRunnerTest, WhatCannotStartSaysWhy) {
  test::ScopedTempDir dir;
  const std::string missingDir = PathText(dir.path() / "no such dir");
  Program missing;
  missing.argv = {"kolvane-no-such-program", "x"};
  Program lineInMissingDir = Line("exit 0");
  lineInMissingDir.workingDir = missingDir;
  Program inMissingDir = Child({"exit", "0"});
  inMissingDir.workingDir = missingDir;
  Program toMissingDir = Child({"exit", "0"}, Program::Output::kFile);
  toMissingDir.outputFile = missingDir + "\\out.txt";
  const auto results =
      SystemRunner().Run({missing, lineInMissingDir, inMissingDir, toMissingDir, Program{}});
  for (const ProgramResult& result : results) {
    EXPECT_FALSE(result.started);
    EXPECT_EQ(-1, result.exitCode);
  }
  EXPECT_EQ("not found on PATH", results[0].error);
  // The system's own words, whatever its language, and no missing program.
  for (const size_t i : {size_t{1}, size_t{2}}) {
    EXPECT_NE("", results[i].error) << i;
    EXPECT_NE("not found on PATH", results[i].error) << i;
  }
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with the path of the log; the rest is in the system's language.
  EXPECT_EQ(0u, results[3].error.rfind(toMissingDir.outputFile + ": ", 0)) << results[3].error;
  EXPECT_NE("", results[4].error);
}

/// Puts a pipe holding text in place of the caller's standard input while it exists.
class ScopedInput {
 public:
  explicit ScopedInput(const std::string& text) : saved_(GetStdHandle(STD_INPUT_HANDLE)) {
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd_, &writeEnd, nullptr, 0);
    DWORD written = 0;
    // Nobody reads yet, so the text has to fit into the pipe's buffer, or this call would block.
    WriteFile(writeEnd, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // With the write end closed, a reader gets the text and then end of file instead of waiting
    // for more.
    CloseHandle(writeEnd);
    SetStdHandle(STD_INPUT_HANDLE, readEnd_);
  }
  ~ScopedInput() {
    // The old handle goes back first, so that standard input at no time names a closed one.
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    CloseHandle(readEnd_);
  }
  // A copy would restore the input and close the pipe a second time.
  ScopedInput(const ScopedInput&) = delete;
  ScopedInput& operator=(const ScopedInput&) = delete;

 private:
  HANDLE saved_;
  HANDLE readEnd_ = nullptr;
};

TEST(WindowsRunnerTest, SettingsOverrideTheCallersEnvironmentInTheDirectoryGiven) {
  test::ScopedTempDir dir("kolvane run");
  SetEnvironmentVariableW(L"KOLVANE_TEST_SETTING", L"the user's");
  const fs::path out = dir.path() / "out.txt";
  test::WriteFile(out, "an old and much longer text than what comes\r\n");
  // `more` copies what standard input holds: nothing, not the caller's input.
  Program program = Line("echo %KOLVANE_TEST_SETTING%& cd& more& echo end");
  // Spelled in small letters, the setting still has to replace the caller's variable in capitals.
  program.environment = {"kolvane_test_setting=the tool's"};
  program.workingDir = dir.str();
  program.output = Program::Output::kFile;
  program.outputFile = PathText(out);
  // Declared outside the block so that it outlives the replaced input, which is in place for the
  // run alone.
  ProgramResult result;
  {
    ScopedInput input("the caller's input\r\n");
    result = SystemRunner().RunOne(program);
  }
  SetEnvironmentVariableW(L"KOLVANE_TEST_SETTING", nullptr);
  EXPECT_TRUE(result.started) << result.error;
  EXPECT_EQ("the tool's\r\n" + dir.str() + "\r\nend\r\n", test::ReadFile(out));
}

TEST(WindowsRunnerTest, OutputComesAsLinesOfEachProgram) {
  Lines seen;
  // The third writes far more than the pipe holds and ends at once: none of it may be lost.
  const auto results =
      SystemRunner().Run({Child({"print", "one\r\ntwo\n", "err\n"}, Program::Output::kLines),
                          Child({"print", "no break at the end", ""}, Program::Output::kLines),
                          Child({"count", "200000"}, Program::Output::kLines)},
                         nullptr, seen.Sink());
  EXPECT_EQ(0, results[0].exitCode);
  // The index of the last program decides the size: three lists exist once the third has printed.
  // The accesses below rely on it, hence ASSERT.
  ASSERT_EQ(3u, seen.of.size());
  EXPECT_EQ((std::vector<std::string>{"one", "two", "err"}), seen.of[0]);
  EXPECT_EQ(std::vector<std::string>{"no break at the end"}, seen.of[1]);
  // The count together with the first and the last number shows that neither end of the long
  // output was cut off.
  ASSERT_EQ(200000u, seen.of[2].size());
  EXPECT_EQ("1", seen.of[2].front());
  EXPECT_EQ("200000", seen.of[2].back());
}

TEST(WindowsRunnerTest, ArgumentsArriveWhole) {
  // These are the cases that quoting can spoil. An empty argument vanishes unless quoted. `C:\my
  // dir\` needs quotes for its space, and its last backslash has to be doubled, as in `"C:\my
  // dir\\"`, or it would escape the closing quote. `%PATH%&(x)|^<y>` means something only to the
  // interpreter, which takes no part here.
  const std::vector<std::string> arguments = {"",
                                              "a b",
                                              "tab\there",
                                              R"(C:\my dir\)",
                                              R"(\\server\share\)",
                                              R"(say "hi")",
                                              R"(a\"b)",
                                              R"(\\")",
                                              "\"",
                                              "%PATH%&(x)|^<y>",
                                              "J\xc3\xbcrgen \xce\xb1\xce\xb2"};
  Program program = Child({"args"}, Program::Output::kLines);
  program.argv.insert(program.argv.end(), arguments.begin(), arguments.end());
  Lines seen;
  const ProgramResult result = SystemRunner().RunOne(program, nullptr, seen.Sink());
  EXPECT_EQ(0, result.exitCode);
  ASSERT_EQ(1u, seen.of.size());
  // The helper gives one line for each argument, so the empty one has to come back as an empty
  // line.
  EXPECT_EQ(arguments, seen.of[0]);
}

TEST(WindowsRunnerTest, CancellingEndsTheProgramAndWhatItStarted) {
  test::ScopedTempDir dir;
  const fs::path pidFile = dir.path() / "child.pid";
  Cancellation cancel;
  HANDLE grandchild = nullptr;
  const ProgramResult result =
      SystemRunner().RunOne(Child({"spawn", PathText(pidFile), "wait"}, Program::Output::kLines),
                            &cancel, [&](size_t, std::string_view line) {
                              if (line != "started") return;
                              // Opened before the request, while the process is still alive. The
                              // handle keeps standing for this process after its end, when the id
                              // alone could pass to another.
                              grandchild = OpenWrittenProcess(pidFile);
                              cancel.Request();
                            });
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(-1, result.exitCode);
  ASSERT_NE(nullptr, grandchild);
  // The handle is signalled once the process has ended, which may take a moment after the run
  // returns.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(grandchild, 10000));
  CloseHandle(grandchild);
}

TEST(WindowsRunnerTest, WhatAProgramLeavesRunningNeitherHoldsUpTheRunNorEndsWithIt) {
  test::ScopedTempDir dir;
  const fs::path pidFile = dir.path() / "child.pid";
  Lines seen;
  // What it leaves holds the write end of the output pipe, and sleeps for a minute.
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result = SystemRunner().RunOne(
      Child({"spawn", PathText(pidFile), "leave"}, Program::Output::kLines), nullptr, seen.Sink());
  // 30 seconds is well below the minute that the process left behind sleeps, so a run that waited
  // for the pipe to close would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(0, result.exitCode);
  ASSERT_EQ(1u, seen.of.size());
  EXPECT_EQ(std::vector<std::string>{"started"}, seen.of[0]);
  const HANDLE left = OpenWrittenProcess(pidFile);
  ASSERT_NE(nullptr, left);
  // A wait of zero only asks for the state: a timeout means that the process is still running, so
  // the end of the run did not take it along.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(left, 0));
  // Nothing else ends it before its sleep is over, so the test does.
  TerminateProcess(left, 1);
  CloseHandle(left);
}

#endif

}  // namespace
}  // namespace kolvane
