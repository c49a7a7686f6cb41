/*
 * Pins the literal words each writer of ToolState puts in, and checks that the writers stay out of
 * each other's fields. The last test covers ReadStartDir, both for a readable directory and,
 * outside Windows, for one removed under the process.
 */
#include "generate/tool_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace kolvane {
namespace {

TEST(ToolStateTest, StartsWithTheWindowsVocabulary) {
  const ToolState state = InitialToolState();
  EXPECT_EQ("gen", state.GenDirName);
  EXPECT_EQ(1, state.TargetSystem);
  EXPECT_EQ(".bat", state.ScriptExt);
  EXPECT_EQ("cd", state.ChDirCmd);
  EXPECT_EQ("", state.DriveCmd);
  EXPECT_EQ("move", state.MoveCmd);
  EXPECT_EQ("copy", state.CopyCmd);
  EXPECT_EQ("del", state.DeleteCmd);
  EXPECT_EQ("\\", state.PathSep);
  EXPECT_EQ("perl", state.PerlCmd);
  EXPECT_EQ("ps2eps", state.Ps2epsCmd);
  EXPECT_EQ("utils", state.UtilsDirName);
  EXPECT_EQ("", state.MasterDir);
  EXPECT_EQ("", state.OutputName);
}

// Goes from Windows to Unix and back. The final comparison covers every field, so a field changed
// outside the column, or one not restored, fails here.
TEST(ToolStateTest, TargetsSwitchOnlyTheirColumn) {
  ToolState state = InitialToolState();
  state.MasterDir = "/m";
  AssignGenerateFields(state, "out");
  const ToolState before = state;
  ApplyVocabulary(state, kUnixVocabulary);
  EXPECT_EQ(2, state.TargetSystem);
  EXPECT_EQ("", state.ScriptExt);
  EXPECT_EQ("cd", state.DriveCmd);
  EXPECT_EQ("mv", state.MoveCmd);
  EXPECT_EQ("cp -f", state.CopyCmd);
  EXPECT_EQ("rm", state.DeleteCmd);
  EXPECT_EQ("/", state.PathSep);
  EXPECT_EQ("ps2eps", state.Ps2epsCmd);
  EXPECT_EQ("/m", state.MasterDir);
  ApplyVocabulary(state, kWindowsVocabulary);
  EXPECT_EQ(before, state);
}

// Starts from a blank state, so the values can come from AssignGenerateFields alone.
TEST(ToolStateTest, GenerateFields) {
  ToolState state;
  AssignGenerateFields(state, "my figs");
  EXPECT_EQ("my figs", state.OutputName);
  EXPECT_EQ(" --nocompress ", state.EpstopdfOptions);
  EXPECT_EQ("bbox.exe", state.BboxExeName);
  EXPECT_EQ("runme", state.RunScriptName);
  EXPECT_EQ("clean", state.CleanScriptName);
  EXPECT_EQ("cleanpdf", state.CleanPdfScriptName);
  EXPECT_EQ("dvips", state.DvipsCmd);
  EXPECT_EQ("psselect", state.PsselectCmd);
  EXPECT_EQ("epstopdf", state.EpstopdfCmd);
  EXPECT_EQ("latex", state.LatexCmd);
}

TEST(ToolStateTest, StartDirIsTheCurrentDirectoryUnlessItIsGone) {
  std::string dir;
  ASSERT_TRUE(ReadStartDir(dir));
  EXPECT_EQ(std::filesystem::current_path().string(), dir);

#ifdef _WIN32
  GTEST_SKIP() << "Windows does not remove the current directory of a process";
#else
  // The current directory belongs to the whole process, so it is noted here and restored below;
  // otherwise later tests would run in a directory that is gone.
  const auto home = std::filesystem::current_path();
  {
    test::ScopedTempDir gone;
    std::filesystem::current_path(gone.path());
    std::filesystem::remove(gone.path());
    EXPECT_FALSE(ReadStartDir(dir));
    // `dir` still held the path from the first read, so an empty text proves that failure clears
    // it.
    EXPECT_EQ("", dir);
  }
  std::filesystem::current_path(home);
#endif
}

}  // namespace
}  // namespace kolvane
