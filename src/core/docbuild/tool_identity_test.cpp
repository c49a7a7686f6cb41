/*
 * Checks that a changed program file changes its identity, and that only the tools that convert
 * pages change the conversion key. Small text files stand in for the programs and are looked up
 * but not started, so their content matters only through its length and the time of writing.
 */
#include "docbuild/tool_identity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// A directory of stand-in programs, alone on PATH while it lives.
struct ToolDir {
  /// Writes the program `name` with `text` as its content.
  fs::path Put(const std::string& name, const std::string& text) {
#ifdef _WIN32
    const fs::path program = dir.path() / (name + ".exe");
#else
    const fs::path program = dir.path() / name;
#endif
    test::WriteFile(program, text);
    // Gives the owner the execute permission, so that the file can pass for a program when PATH is
    // searched.
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }
  // Must stay before `path`, whose initializer reads it: members are built in the order of their
  // declaration.
  test::ScopedTempDir dir{"kolvane tools"};
  test::ScopedPath path{dir.str()};
};

TEST(ToolIdentityTest, APathSizeOrTimeOfItsOwnTellsAnotherProgram) {
  ToolDir tools;
  EXPECT_EQ(ToolIdentity(), IdentifyTool("latex")) << "none on PATH";
  const fs::path latex = tools.Put("latex", "#!/bin/sh\n");
  const ToolIdentity first = IdentifyTool("latex");
  EXPECT_TRUE(fs::equivalent(latex, FsPath(first.path))) << first.path;
  EXPECT_TRUE(FsPath(first.path).is_absolute());
  EXPECT_EQ(10u, first.size);
  EXPECT_EQ(first, IdentifyTool("latex"));

  // Grows the file from 10 to 17 bytes, so the identities differ even if both writes fall on the
  // same clock tick.
  tools.Put("latex", "#!/bin/sh\nexit 1\n");
  const ToolIdentity longer = IdentifyTool("latex");
  EXPECT_NE(first, longer);
  // Sets the time back explicitly, since rewriting the file might leave the time unchanged on a
  // coarse clock.
  fs::last_write_time(latex, fs::last_write_time(latex) - std::chrono::hours(1));
  EXPECT_NE(longer, IdentifyTool("latex")) << "the same size, another time";
}

TEST(ToolIdentityTest, PagesDependOnDvipsAndGhostscriptNotOnLatex) {
  ToolDir tools;
  for (const char* tool : {"latex", "dvips", "gs"}) tools.Put(tool, "one");
  const struct {
    const char* tool;
    bool changesPages;
    ToolIdentity TexToolIdentities::*role;
  } cases[] = {{"latex", false, &TexToolIdentities::latex},
               {"dvips", true, &TexToolIdentities::dvips},
               {"gs", true, &TexToolIdentities::ghostscript}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    // Taken anew in each turn, because the tools changed by earlier cases stay changed.
    const std::string before = ConversionToolsKey(IdentifyTexTools());
    tools.Put(c.tool, "another");
    EXPECT_EQ(c.changesPages, ConversionToolsKey(IdentifyTexTools()) != before);
    // Would catch two tools swapped in the list that IdentifyTexTools returns.
    EXPECT_EQ(IdentifyTool(c.tool), IdentifyTexTools().*c.role);
  }
}

}  // namespace
}  // namespace kolvane
