/*
 * Compares the commands as plain text first, then really runs them in temporary directories. The
 * running tests use directory names that contain shell syntax: if a shell parsed such a name,
 * touch would leave a file whose name starts with "pwned", and the tests search for those files
 * afterwards. They change the current directory, and one also PATH, for the whole process, so
 * these are put back after each run.
 */
#include "run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "generate.h"
#include "test_support.h"

namespace kolvane {
namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const std::vector<RunCommand>& commands) {
  Lines lines;
  for (const auto& c : commands) lines.push_back(c.line);
  return lines;
}

// An empty drive command still leaves its blank, hence " C:". The drive is the first character of
// the path plus a colon, so "/my docs/a b/gen" gives "cd /:" on Unix.
TEST(RunCommandsTest, Lines) {
  struct Case {
    const char* what;
    const TargetVocabulary* target;
    std::string masterDir;
    Lines lines;
  } cases[] = {
      {"windows", &kWindowsVocabulary, "C:/doc",
       {" C:", "cd \"C:\\doc\\gen\"", "\"C:\\doc\\gen\\runme\""}},
      {"unix", &kUnixVocabulary, "C:/doc", {"cd C:", "cd \"C:/doc/gen\"", "\"C:/doc/gen/runme\""}},
      {"blanks", &kUnixVocabulary, "/my docs/a b",
       {"cd /:", "cd \"/my docs/a b/gen\"", "\"/my docs/a b/gen/runme\""}},
      {"nothing loaded, windows", &kWindowsVocabulary, "", {" \\:", "cd \"\\gen\"", "\"\\gen\\runme\""}},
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

// RunCommands works everything out from the state on each call, so no line of the old vocabulary
// survives the switch.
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
  // The script text stays `cd "$1"`; the directory is a separate argument and keeps its $(x) as
  // written.
  EXPECT_EQ((Lines{"/bin/sh", "-c", "cd \"$1\"", "sh", "/a$(x)b/gen"}), commands[1].argv);
  EXPECT_EQ((Lines{"/bin/sh", "/a$(x)b/gen/runme"}), commands[2].argv);
}

TEST(RunConversionTest, HostileMasterDirectoryRunsOnlyTheScript) {
  namespace fs = std::filesystem;
  test::ScopedTempDir top("kolvane run");
  for (const std::string name : {"a$(touch pwned)b", "c`touch pwned2`d", "e\"; touch pwned3; \"f"}) {
    SCOPED_TRACE(name);
    const fs::path master = top.path() / name;
    fs::create_directories(master / "gen");
    // The script records where it ran; it is the only command that may write anything.
    test::WriteFile(master / "gen" / "runme", "pwd > \"$0.ran\"\n");
    ToolState state = InitialToolState();
    ApplyVocabulary(state, kUnixVocabulary);
    state.MasterDir = master.string();
    const auto home = fs::current_path();
    // touch is given a relative name, so its file would land in the directory the command runs in;
    // starting from `top` keeps that among the places searched below.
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
}


TEST(RunConversionTest, GeneratedScriptsInAHostileDirectoryRunNoInjectedCommand) {
  namespace fs = std::filesystem;
  test::ScopedTempDir top("kolvane chain");
  // Only touch is on PATH: an injected command would run, the TeX tools cannot.
  const fs::path bin = top.path() / "bin";
  fs::create_directory(bin);
  fs::create_symlink("/usr/bin/touch", bin / "touch");
  // Copied, since setenv may invalidate the pointer that getenv returned.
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
    // Without saved scripts there would be nothing to run, and the search below would pass without
    // proving anything.
    ASSERT_TRUE(Generate(state, memos, "fig`touch pwned`", nullptr).saved);
    const auto home = fs::current_path();
    fs::current_path(top.path());
    // RunAndWait hands on `environ`, so the commands see this PATH; /bin/sh itself is started by
    // its full path.
    setenv("PATH", bin.c_str(), 1);
    RunConversion(state);
    setenv("PATH", savedPath.c_str(), 1);
    fs::current_path(home);
    // Whole file names are compared, so a directory such as "a$(touch pwned)b" is no match.
    for (const auto& entry : fs::recursive_directory_iterator(top.path()))
      EXPECT_NE("pwned", entry.path().filename()) << entry.path();
  }
}

}  // namespace
}  // namespace kolvane
