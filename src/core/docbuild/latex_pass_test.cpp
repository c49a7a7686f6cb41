/*
 * Checks how a LaTeX error is tied to the graphic that was being typeset. The test lays out a
 * document directory, a second directory holding a logo, and a recorder file, then writes a log
 * for each case and reads both back through ReadLatexOutput, so no latex runs. A message's text
 * and its figure are compared apart, since they can name one graphic differently: logo.eps in the
 * text, its full path in the figure.
 */
#include "docbuild/latex_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "docbuild/build_paths.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// A LaTeX error while a graphic was typeset names the figure as its report names the graphic,
// while its text keeps the name latex gave.
TEST(LatexPassTest, AnErrorInAFiguresLabelsCarriesTheFigure) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX paths; see WindowsBuildTest";
#endif
  test::ScopedTempDir dir("kolvane latex pass");
  test::ScopedTempDir elsewhere("kolvane texmf");
  test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}\n");
  fs::create_directories(dir.path() / "figs");
  test::WriteFile(dir.path() / "figs" / "a.eps", "%!PS\n");
  test::WriteFile(elsewhere.path() / "logo.eps", "%!PS\n");
  const BuildPaths paths = BuildPathsFor((dir.path() / "main.tex").string());
  fs::create_directories(paths.work);
  // kpathsea found the logo elsewhere; only the recorder tells where.
  test::WriteFile(paths.recorder, "PWD " + dir.str() + "\nINPUT " +
                                      (elsewhere.path() / "logo.eps").string() + "\n");
  const struct {
    const char* name;
    std::string log;
    std::string text, figure;
  } cases[] = {
      {"a graphic of the document",
       "kolvane:figure:./figs/a.eps\n./main.tex:7: Undefined control sequence.\n",
       "main.tex:7: Undefined control sequence. (figure figs/a.eps)", "figs/a.eps"},
      {"a graphic found elsewhere", "kolvane:figure:logo.eps\n./main.tex:9: Missing $ inserted.\n",
       "main.tex:9: Missing $ inserted. (figure logo.eps)",
       (elsewhere.path() / "logo.eps").string()},
      {"no graphic being typeset", "./main.tex:3: Undefined control sequence.\n",
       "main.tex:3: Undefined control sequence.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the log while the recorder file stays, so its logo.eps line is there in
    // all three and must not leak into the other two.
    test::WriteFile(paths.log, c.log);
    const LatexPass pass = ReadLatexOutput(paths, {});
    ASSERT_TRUE(pass.logRead);
    // Fatal, as the checks below index messages[0].
    ASSERT_FALSE(pass.messages.empty());
    EXPECT_EQ(BuildMessage::Kind::kLatexError, pass.messages[0].kind);
    EXPECT_EQ(c.text, pass.messages[0].text);
    EXPECT_EQ(c.figure, pass.messages[0].figure);
  }
}

}  // namespace
}  // namespace kolvane
