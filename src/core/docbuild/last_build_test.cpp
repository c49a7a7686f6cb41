/*
 * Builds a small document twice with canned tools, then asks for the inputs of its last build. The
 * second build must find everything up to date and report the first one's figures without calling
 * a tool, which shows that the answers come from the build directory. The other test asks about a
 * document that was never built.
 */
#include "docbuild/last_build.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "docbuild/build.h"
#include "fake_tex_runner.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// A document of two graphics, one in a chapter, built once with canned tools.
struct BuiltDocument {
  // The canned log, PostScript and page PDFs have to agree on two pages in the same order: a.eps
  // from main.tex, then chap/b.eps from the chapter.
  BuiltDocument() {
    test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}\n");
    fs::create_directories(dir.path() / "chap");
    test::WriteFile(dir.path() / "chap" / "one.tex", "\\includegraphics{chap/b}\n");
    for (const char* graphic : {"a.eps", "chap/b.eps"})
      test::WriteFile(dir.path() / graphic, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n");
    tools.latexLog = test::HookPageLines(1, 4, "./main.tex", "a", "a.eps") +
                     test::HookPageLines(2, 9, "./chap/one.tex", "chap/b", "chap/b.eps");
    // The graphics are listed relative to the PWD line, yet the test below expects their absolute
    // paths back.
    tools.recorder = "PWD " + dir.str() + "\nINPUT " + master() + "\nINPUT " + dir.str() +
                     "/chap/one.tex\nINPUT a.eps\nINPUT chap/b.eps\n";
    tools.postscript = test::FakePostScript(2);
    tools.pagePdfs = {test::FakePagePdf(100, 50, "a"), test::FakePagePdf(100, 50, "b")};
  }
  // Options and tools are the same on each call, so the second build has no changed setting that
  // would make it run again.
  BuildResult Build() {
    BuildOptions options;
    options.master = master();
    options.jobs = 1;
    return kolvane::Build(options, {}, tools);
  }
  std::string master() const { return (dir.path() / "main.tex").string(); }
  test::ScopedTempDir dir{"kolvane last build"};
  test::FakeTexRunner tools;
};

TEST(LastBuildTest, AnUpToDateBuildsFiguresAndInputsAreReadBackWithoutATool) {
  KOLVANE_SKIP_ON_WINDOWS();
  BuiltDocument doc;
  const BuildResult first = doc.Build();
  ASSERT_TRUE(first.ok);
  // Forgets the first build's calls, so that one found below can only come from the second.
  doc.tools.calls.clear();
  const BuildResult again = doc.Build();
  ASSERT_TRUE(again.upToDate);
  EXPECT_TRUE(doc.tools.calls.empty());

  // The up-to-date build reports the figures of the one before, each unchanged.
  ASSERT_EQ(first.figures.size(), again.figures.size());
  for (size_t i = 0; i < again.figures.size(); ++i) {
    const FigureReport& report = again.figures[i];
    SCOPED_TRACE(report.graphic);
    EXPECT_EQ(first.figures[i].sourceFile, report.sourceFile);
    EXPECT_EQ(first.figures[i].line, report.line);
    EXPECT_EQ(first.figures[i].graphic, report.graphic);
    EXPECT_EQ(first.figures[i].pdf, report.pdf);
    EXPECT_EQ(FigureOutcome::kUnchanged, report.outcome);
  }

  const std::string d = doc.dir.str();
  const std::vector<std::string> inputs = LastBuildInputs(doc.master());
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(doc.master(), inputs.front());
  for (const std::string& file : {d + "/chap/one.tex", d + "/a.eps", d + "/chap/b.eps"})
    EXPECT_NE(inputs.end(), std::find(inputs.begin(), inputs.end(), file)) << file;
  // The recorder names the master too, so it could come up a second time behind the entry put in
  // front.
  EXPECT_EQ(1, std::count(inputs.begin(), inputs.end(), doc.master()));
}

// Neither a state nor a recorder file exists here, and that must not count as a failure: the list
// still holds the master.
TEST(LastBuildTest, WithoutABuildThereIsOnlyTheMasterFile) {
  test::ScopedTempDir dir("kolvane last build");
  const std::string master = (dir.path() / "main.tex").string();
  test::WriteFile(master, "\\documentclass{article}\n");
  const std::vector<std::string> inputs = LastBuildInputs(master);
  ASSERT_EQ(1u, inputs.size());
  // The master comes back as BuildPathsFor spells it, so the two are compared as normalized paths
  // and not as text.
  EXPECT_EQ(fs::path(master).lexically_normal(), fs::path(inputs.front()));
}

}  // namespace
}  // namespace kolvane
