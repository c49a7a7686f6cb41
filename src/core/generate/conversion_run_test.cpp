/*
 * Checks the "Run!" side of the generator: the command lines built from the tool state, their
 * execution, the test for a script to run, and the reading of what a run leaves and prints. The
 * command tests set a state's vocabulary and master directory and compare what RunCommands derives
 * from them, without starting anything. The RunConversion tests do start shells, in directories
 * whose names contain shell syntax, and look for files that only a misread name could create. The
 * rest feed files with chosen write times, or lines of tool output, to MissingPdfs,
 * ConversionProgress and IsLatexErrorLine.
 */
#include "generate/conversion_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "generate/generate.h"
#include "platform/disk.h"
#include "test_support.h"

namespace kolvane {
namespace {

using Lines = std::vector<std::string>;

// Keeps only the `line` of each command; `argv`, `interpreterLine` and `directory` are compared in
// tests of their own.
Lines LinesOf(const std::vector<RunCommand>& commands) {
  Lines lines;
  for (const auto& c : commands) lines.push_back(c.line);
  return lines;
}

// The drive is the first character of the working directory plus a colon, whatever that character
// is: "C:/doc" gives "C:", "/my docs/a b" gives "/:". With an empty master directory the working
// directory is the separator and "gen", so the separator itself becomes the drive. The Windows
// drive line starts with a blank because its drive command is empty and the blank after it stays.
TEST(RunCommandsTest, Lines) {
  struct Case {
    const char* what;
    const TargetVocabulary* target;
    std::string masterDir;
    Lines lines;
  } cases[] = {
      {"windows",
       &kWindowsVocabulary,
       "C:/doc",
       {" C:", "cd \"C:\\doc\\gen\"", "\"C:\\doc\\gen\\runme\""}},
      {"unix", &kUnixVocabulary, "C:/doc", {"cd C:", "cd \"C:/doc/gen\"", "\"C:/doc/gen/runme\""}},
      {"blanks",
       &kUnixVocabulary,
       "/my docs/a b",
       {"cd /:", "cd \"/my docs/a b/gen\"", "\"/my docs/a b/gen/runme\""}},
      {"nothing loaded, windows",
       &kWindowsVocabulary,
       "",
       {" \\:", "cd \"\\gen\"", "\"\\gen\\runme\""}},
      {"nothing loaded, unix", &kUnixVocabulary, "", {"cd /:", "cd \"/gen\"", "\"/gen/runme\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolState state = InitialToolState();
    ApplyVocabulary(state, *c.target);
    state.MasterDir = c.masterDir;
    EXPECT_EQ(c.lines, LinesOf(RunCommands(state)));
  }
}

// RunCommands works everything out from the state on each call, so a new vocabulary shows in the
// next call without any refresh. The first list comes from the initial state, which has the
// Windows vocabulary.
TEST(RunCommandsTest, SwitchingTheTargetChangesTheCommandsAtOnce) {
  ToolState state = InitialToolState();
  state.MasterDir = "C:/doc";
  const Lines windows = LinesOf(RunCommands(state));
  ApplyVocabulary(state, kUnixVocabulary);
  EXPECT_NE(windows, LinesOf(RunCommands(state)));
  EXPECT_EQ("cd C:", RunCommands(state)[0].line);
}

TEST(RunCommandsTest, PathsReachTheShellAsArguments) {
  ToolState state = InitialToolState();
  ApplyVocabulary(state, kUnixVocabulary);
  state.MasterDir = "/a$(x)b";
  const auto commands = RunCommands(state);
  // The word after the "-c" text becomes $0, so "sh" has to stand before the directory for it to
  // arrive as $1. The shell doesn't expand the value of "$1" again, which keeps "$(x)" literal.
  EXPECT_EQ((Lines{"/bin/sh", "-c", "cd \"$1\"", "sh", "/a$(x)b/gen"}), commands[1].argv);
  EXPECT_EQ((Lines{"/bin/sh", "/a$(x)b/gen/runme"}), commands[2].argv);
}

TEST(RunCommandsTest, WindowsInterpreterLinesHoldNoPath) {
  ToolState state = InitialToolState();
  state.MasterDir = "C:/a&b %PATH% (x)";
  const auto commands = RunCommands(state);
  // Passed through HostPath as RunCommands does with its own directory, so the comparison holds on
  // whichever host the test runs.
  const std::string dir = HostPath("C:\\a&b %PATH% (x)\\gen");
  EXPECT_EQ(" C:", commands[0].interpreterLine);
  EXPECT_EQ("", commands[0].directory);
  EXPECT_EQ("cd \".\"", commands[1].interpreterLine);
  EXPECT_EQ(dir, commands[1].directory);
  EXPECT_EQ("\".\\runme\"", commands[2].interpreterLine);
  EXPECT_EQ(dir, commands[2].directory);
  // The drive line carries its one character unquoted: cmd's operators are escaped.
  for (const auto& [masterDir, line] :
       {std::pair{"&doc", " ^&:"}, {"(doc", " ^(:"}, {"^doc", " ^^:"}, {"%doc", " %:"}}) {
    // The first character of the master directory becomes the drive character: "&doc" gives "^&:".
    // The percent sign is not among the characters CmdLiteral escapes and stays as it is.
    state.MasterDir = masterDir;
    EXPECT_EQ(line, RunCommands(state)[0].interpreterLine) << masterDir;
  }
}

// Each name would run touch if a shell parsed it: by "$( )", by backquotes, or by closing the
// double quotes and adding a command after a semicolon.
TEST(RunConversionTest, HostileMasterDirectoryRunsOnlyTheScript) {
#ifdef _WIN32
  GTEST_SKIP() << "runs the script under /bin/sh; the Windows form is WindowsRunTest";
#else
  namespace fs = std::filesystem;
  test::ScopedTempDir top("kolvane run");
  for (const std::string name :
       {"a$(touch pwned)b", "c`touch pwned2`d", "e\"; touch pwned3; \"f"}) {
    SCOPED_TRACE(name);
    const fs::path master = top.path() / name;
    fs::create_directories(master / "gen");
    // The script records where it ran; it is the only command that may write anything.
    test::WriteFile(master / "gen" / "runme", "pwd > \"$0.ran\"\n");
    ToolState state = InitialToolState();
    ApplyVocabulary(state, kUnixVocabulary);
    state.MasterDir = master.string();
    const auto home = fs::current_path();
    // The shells inherit this directory, so a stray touch with a relative name would leave its
    // file here. The checks below also cover the master and working directories, in case a shell
    // had changed into one of them first.
    fs::current_path(top.path());
    RunConversion(state);
    fs::current_path(home);
    EXPECT_TRUE(fs::exists(master / "gen" / "runme.ran"));
    for (const char* victim : {"pwned", "pwned2", "pwned3"}) {
      EXPECT_FALSE(fs::exists(top.path() / victim)) << victim;
      EXPECT_FALSE(fs::exists(master / victim)) << victim;
      EXPECT_FALSE(fs::exists(master / "gen" / victim)) << victim;
    }
  }
#endif
}

// Goes through Generate as well, so the names also pass through the text of the written scripts:
// the directory, the utilities' path, the figure and the output name each carry a touch command.
TEST(RunConversionTest, GeneratedScriptsInAHostileDirectoryRunNoInjectedCommand) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, /usr/bin/touch and /bin/sh; the Windows form is "
                  "WindowsRunTest";
#else
  namespace fs = std::filesystem;
  test::ScopedTempDir top("kolvane chain");
  // Only touch is on PATH: an injected command would run, the TeX tools cannot.
  const fs::path bin = top.path() / "bin";
  fs::create_directory(bin);
  fs::create_symlink("/usr/bin/touch", bin / "touch");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const std::string name : {"a$(touch pwned)b", "c`touch pwned`d", "e\"$(touch pwned)\"f"}) {
    SCOPED_TRACE(name);
    const fs::path master = top.path() / name;
    fs::create_directories(master);
    ToolState state = InitialToolState();
    ApplyVocabulary(state, kUnixVocabulary);
    state.MasterDir = master.string();
    state.StartDir = master.string();
    Memos memos;
    memos.MemMasterFile.SetText("\\begin{document}\n\\includegraphics{$(touch pwned)}\n");
    // Asserted before the current directory and PATH are changed: a failure leaves the test here,
    // with nothing to restore.
    ASSERT_TRUE(Generate(state, memos, "fig`touch pwned`", nullptr).saved);
    const auto home = fs::current_path();
    fs::current_path(top.path());
    setenv("PATH", bin.c_str(), 1);
    RunConversion(state);
    setenv("PATH", savedPath.c_str(), 1);
    fs::current_path(home);
    // Whole file names are compared, since the output name legitimately contains "pwned" as a
    // part.
    for (const auto& entry : fs::recursive_directory_iterator(top.path()))
      EXPECT_NE("pwned", entry.path().filename()) << entry.path();
  }
#endif
}

// One directory is taken through successive states, so the order of the steps matters.
TEST(RunScriptExistsTest, OnlyTheScriptTheScriptLineNames) {
  namespace fs = std::filesystem;
  test::ScopedTempDir dir("kolvane script");
  ToolState state = InitialToolState();
  ApplyVocabulary(state, kUnixVocabulary);
  state.MasterDir = dir.str();
  EXPECT_FALSE(RunScriptExists(state));  // no working directory
  fs::create_directories(dir.path() / "gen" / "runme");
  EXPECT_FALSE(RunScriptExists(state));  // a directory of that name
  fs::remove(dir.path() / "gen" / "runme");
  test::WriteFile(dir.path() / "gen" / "runme.bat", "");
#ifdef _WIN32
  EXPECT_TRUE(RunScriptExists(state));
#else
  EXPECT_FALSE(RunScriptExists(state));  // the shell runs "runme" only
#endif
  test::WriteFile(dir.path() / "gen" / "runme", "");
  EXPECT_TRUE(RunScriptExists(state));
  ApplyVocabulary(state, kWindowsVocabulary);  // the same file through "\\" separators
  EXPECT_TRUE(RunScriptExists(state));
}

TEST(MissingPdfsTest, MissingAndStaleInTheOrderOfTheNames) {
  namespace fs = std::filesystem;
  test::ScopedTempDir dir("kolvane pdfs");
  fs::create_directory(dir.path() / "plots");
  const auto start = fs::file_time_type::clock::now();
  // The file system's clock may lag behind the one read above: times are set outright.
  const auto write = [&](const fs::path& pdf, fs::file_time_type when) {
    test::WriteFile(pdf, "%PDF");
    // Set after the write, which would otherwise stamp the file with the current time.
    fs::last_write_time(pdf, when);
  };
  write(dir.path() / "fig1.pdf", start + std::chrono::seconds(1));
  write(dir.path() / "plots" / "fig2.pdf", start - std::chrono::hours(1));
  // Written at once after the start, in a file system that keeps whole seconds (as the C
  // runtime's stat on Windows reads every time) or even seconds (FAT).
  write(dir.path() / "plots" / "fig4.pdf", std::chrono::floor<std::chrono::seconds>(start));
  // Between one and two seconds early, still within kWriteTimeSlack. With a start at 10.7 s the
  // limit is 8.7 s: fig4 carries 10 s and this one 9 s, so neither is reported.
  write(dir.path() / "fig5.pdf",
        std::chrono::floor<std::chrono::seconds>(start) - std::chrono::seconds(1));
  EXPECT_EQ((Lines{dir.str() + "/fig3.pdf", dir.str() + "/plots/fig2.pdf"}),
            MissingPdfs(dir.str(), {"fig3", "fig1", "plots/fig2", "plots\\fig4", "fig5"}, start));
  EXPECT_EQ(Lines{}, MissingPdfs(dir.str(), {}, start));
}

/// The announcements of ps2eps as the example paper's run prints them, among the other lines.
TEST(ConversionProgressTest, FollowsTheFiguresLastToFirst) {
  // With three figures, announcing index 2, 1 and 0 gives 0, 100/3 = 33 and 200/3 = 66. The last
  // figure is still being converted when announced, so the gauge doesn't reach 100 here.
  ConversionProgress progress({"fig1", "plots/fig2", "fig3"});
  EXPECT_EQ("", progress.Figure());
  EXPECT_EQ(0, progress.Percent());
  struct Step {
    const char* line;
    bool announces;
    const char* figure;
    int percent;
  } steps[] = {
      {"Output written on figures.dvi (3 pages, 2836 bytes).", false, "", 0},
      {"[3] Wrote 1 pages, 111721 bytes", false, "", 0},
      {"Input files: /p/gen/fig3.ps", false, "", 0},
      {"Processing: /p/gen/fig3.ps", true, "fig3", 0},
      {"Creating output file /p/gen/fig3.eps ... ready.", false, "fig3", 0},
      {"Processing: /p/gen/fig2.ps", true, "plots/fig2", 33},
      {"Processing: /p/gen/fig1.ps", true, "fig1", 66},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(step.announces, progress.ReadLine(step.line));
    EXPECT_EQ(step.figure, progress.Figure());
    EXPECT_EQ(step.percent, progress.Percent());
  }
}

// ReadLine searches only below the last matched index. After "b" (index 1) just "a" is left, so a
// second "d" changes the figure shown but not the share, which stays (4 - 1 - 1) * 100 / 4 = 50.
TEST(ConversionProgressTest, SkippedUnknownAndRepeatedFigures) {
  ConversionProgress progress({"a", "b", "c", "d"});
  EXPECT_TRUE(progress.ReadLine("Processing: /g/d.ps"));
  // "c" was left out of the script: it counts as done with "b".
  EXPECT_TRUE(progress.ReadLine("Processing: C:\\doc\\gen\\b.ps"));
  EXPECT_EQ("b", progress.Figure());
  EXPECT_EQ(50, progress.Percent());
  // A figure already passed, or none of the document's, shows by its base name alone.
  EXPECT_TRUE(progress.ReadLine("Processing: /g/d.ps"));
  EXPECT_EQ("d", progress.Figure());
  EXPECT_TRUE(progress.ReadLine("Processing: /g/other.ps"));
  EXPECT_EQ("other", progress.Figure());
  EXPECT_EQ(50, progress.Percent());
  EXPECT_TRUE(progress.ReadLine("Processing: /g/a.ps"));
  EXPECT_EQ(75, progress.Percent());

  // Without names no announcement can match, and Percent returns 0 before it would divide by their
  // count.
  ConversionProgress unknown({});
  EXPECT_TRUE(unknown.ReadLine("Processing: /g/fig9.ps"));
  EXPECT_EQ("fig9", unknown.Figure());
  EXPECT_EQ(0, unknown.Percent());
}

// The source line form needs at least one digit directly after "l.", then a blank or the end of
// the line: "l.12" passes, "l.5x" and "l. 5 x" don't.
TEST(IsLatexErrorLineTest, MessageAndSourceLine) {
  struct Case {
    const char* line;
    bool error;
  } cases[] = {
      {"! Undefined control sequence.", true},
      {"! LaTeX Error: File `missing.sty' not found.", true},
      {"l.5 \\includegraphics{fig1}\\foo", true},
      {"l.12", true},
      {"!", false},
      {" ! indented", false},
      {"l.", false},
      {"l. 5 x", false},
      {"l.5x", false},
      {"line 5", false},
      {"Output written on figures.dvi (3 pages, 2836 bytes).", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.error, IsLatexErrorLine(c.line));
  }
}

}  // namespace
}  // namespace kolvane
