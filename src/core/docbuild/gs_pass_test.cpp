/*
 * Runs the Ghostscript pass against a fake runner and checks the command lines it builds, the
 * files it names and what it reports for each page. Every test that runs the pass uses the Pass
 * fixture, which sets up a pages directory and canned tool output for two pages, and lets a test
 * adjust the runner before calling Run. The runner records its calls, so the number of runs shows
 * whether a group was tried again. Output names carry the number of the group's attempt, counted
 * across rounds, which is how the expected file names come about.
 */
#include "docbuild/gs_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build_paths.h"
#include "docbuild/ink_cut.h"
#include "docbuild/pdf_info.h"
#include "fake_tex_runner.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// A build directory with its pages directory, and canned tools for two graphics of 100 by 50.
struct Pass {
  Pass() {
    fs::create_directories(paths.pages);
    runner.postscript = test::FakePostScript(2);
    runner.pagePdfs = {test::FakePagePdf(100, 50, "a"), test::FakePagePdf(100, 50, "b")};
  }
  // The groups may leave pages out, but the PostScript has both pages in every test, so the result
  // has two entries whatever the groups are.
  GsPass Run(const PageGroups& groups, int jobs, const Cancellation* cancel = nullptr) {
    const TexTools tools{paths, runner, false, cancel};
    postscript = runner.postscript;
    return RunGsPass(tools, SplitPostScript(postscript), groups, jobs);
  }
  std::string Pages(const std::string& name) const { return (paths.pages / name).string(); }

  // The order matters: paths is built from dir, so dir must be declared first. It is then also
  // destroyed last, after everything that refers to the directory.
  test::ScopedTempDir dir{"kolvane gs pass"};
  BuildPaths paths = BuildPathsFor((dir.path() / "main.tex").string());
  test::FakeTexRunner runner;
  std::string postscript;
};

TEST(GsPassTest, EachGroupIsMeasuredAndWrittenAtOnceOnPagesGrownPastTheirGraphic) {
  KOLVANE_SKIP_ON_WINDOWS();
  Pass pass;
  // Boxes as measured from each graphic's own corner; the second sticks out of its 100 by 50
  // graphic on the left and right, as a label may.
  pass.runner.inkBoxes = {{1, 2, 99, 48}, {-10, 0, 120, 50}};
  const GsPass result = pass.Run({{0, 1}}, 2);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ("", result.error);

  // One group makes two runs. All measuring runs come before all writing ones, so with a single
  // group call 0 measures and call 1 writes.
  ASSERT_EQ(2u, pass.runner.calls.size());
  const Program& measure = pass.runner.calls[0];
  const Program& write = pass.runner.calls[1];
  EXPECT_EQ((std::vector<std::string>{"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                      "-dNOPLATFONTS", "-sDEVICE=bbox", "chunk0.ps"}),
            measure.argv);
  // Joining an empty name to a path leaves a closing slash, which the working directory lacks.
  EXPECT_EQ(pass.Pages(""), measure.workingDir + "/");
  EXPECT_EQ(measure.workingDir, write.workingDir);
  // The bbox device's lines go to the pass itself, which reads the boxes from them, while the
  // writing run has a log file.
  EXPECT_EQ(Program::Output::kLines, measure.output);
  EXPECT_EQ((std::vector<std::string>{
                "gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dNOPLATFONTS", "-sDEVICE=pdfwrite",
                "-dCompatibilityLevel=1.5", "-dAutoRotatePages=/None", "-dOmitInfoDate", "-dOmitID",
                "-dOmitXMP", "-dWriteObjStms=false", "-dWriteXRefStm=false",
                "-dParseDSCComments=false", "-sOutputFile=0-%d.pdf", "chunk0.ps"}),
            write.argv);
  EXPECT_EQ(pass.Pages("gs0.out"), write.outputFile);
  // PostScript may write its temporary files in the build's own directory alone.
  for (const Program& run : pass.runner.calls) EXPECT_EQ("TMPDIR=tmp", run.environment.back());

  // Each page's set-up grows it by the measuring margin on every side.
  const std::string chunk = test::ReadFile(pass.Pages("chunk0.ps"));
  EXPECT_EQ(chunk.find("%%Page: 1 1\nuserdict/kolvane@margins[2000.00 2000.00 2000.00 2000.00]put"),
            chunk.find("%%Page: 1 1\n"));
  EXPECT_NE(
      std::string::npos,
      chunk.find("%%Page: 2 2\nuserdict/kolvane@margins[2000.00 2000.00 2000.00 2000.00]put"));

  ASSERT_EQ(2u, result.pages.size());
  // The first number is the attempt, from 0, and the second the page's place in its group, from 1.
  EXPECT_EQ(fs::path(pass.Pages("0-1.pdf")), result.pages[0].pdf);
  EXPECT_EQ(fs::path(pass.Pages("0-2.pdf")), result.pages[1].pdf);
  // Ink is given on the grown page, so both corners move by the margin of 2000: 1 becomes 2001,
  // and the second page's -10 becomes 1990.
  EXPECT_EQ((Box{2001, 2002, 2099, 2048}), result.pages[0].ink);
  EXPECT_EQ((Box{1990, 2000, 2120, 2050}), result.pages[1].ink);
  // A margin on either side of the 100 wide graphic makes 100 + 2 * 2000 = 4100.
  EXPECT_EQ(100 + 2 * kMeasuringMargin, InspectPdf(test::ReadFile(result.pages[1].pdf)).width);
  EXPECT_EQ("", result.pages[0].failure);
}

TEST(GsPassTest, AGroupThatFailsIsTriedAgainPageByPageAndOnlyThePageAtFaultFails) {
  KOLVANE_SKIP_ON_WINDOWS();
  struct Case {
    const char* name;
    PageGroups groups;
    // These count pages from 1, unlike the groups, which count from 0: a 1 here spoils the page at
    // index 0.
    std::vector<size_t> withErrors, shownTwice;
    int gsExit;
    // Each attempt at a group costs two runs. A failed group of two takes 2, then 2 for each page
    // alone, which makes 6; two groups of one page take 4, as a page that fails alone is final.
    size_t runs;
    std::vector<std::string> failures;  // {pages} for the pages directory
    std::vector<std::string> pdfs;
  } cases[] = {
      {"a PostScript error in a group of two",
       {{0, 1}},
       {1},
       {},
       0,
       6,
       {"Ghostscript failed on its PostScript; see {pages}/gs1.out", ""},
       {"", "2-1.pdf"}},
      {"a page of its own in a group of two",
       {{0, 1}},
       {},
       {1},
       0,
       6,
       {"it shows a page of its own (its PostScript calls showpage)", ""},
       {"", "2-1.pdf"}},
      {"a group of one page is not tried again",
       {{0}, {1}},
       {},
       {},
       1,
       4,
       {"Ghostscript failed on its PostScript; see {pages}/gs0.out",
        "Ghostscript failed on its PostScript; see {pages}/gs1.out"},
       {"", ""}},
      {"a page left out", {{1}}, {}, {}, 0, 2, {"", ""}, {"", "0-1.pdf"}},
  };
  // After a failed attempt 0, the pages are tried as attempts 1 and 2, so the first page's log is
  // gs1.out and the second page's PDF is 2-1.pdf. In the last case page 1 is alone in attempt 0
  // and becomes 0-1.pdf; page 0 was in no group and has neither PDF nor failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pass pass;
    pass.runner.pagesWithErrors = c.withErrors;
    pass.runner.pagesShownTwice = c.shownTwice;
    pass.runner.gsExit = c.gsExit;
    const GsPass result = pass.Run(c.groups, 1);
    EXPECT_EQ("", result.error);
    EXPECT_EQ(c.runs, pass.runner.calls.size());
    std::vector<std::string> failures, pdfs;
    for (const DrawnPage& page : result.pages) {
      std::string failure = page.failure;
      // The temporary directory's path is put back to {pages}, so that the table can hold fixed
      // texts.
      if (const size_t at = failure.find(pass.paths.pages.string()); at != std::string::npos)
        failure.replace(at, pass.paths.pages.string().size(), "{pages}");
      failures.push_back(failure);
      pdfs.push_back(page.pdf.empty() ? "" : page.pdf.filename().string());
    }
    EXPECT_EQ(c.failures, failures);
    EXPECT_EQ(c.pdfs, pdfs);
  }
}

TEST(GsPassTest, APassThatCannotGoOnSaysWhyOrThatItWasCancelled) {
  KOLVANE_SKIP_ON_WINDOWS();
  {
    Pass pass;
    Cancellation cancel;
    // Requested before the pass starts. As the caller asked for it, the stopped runs count as a
    // cancelled pass and not as pages that ran out of time, and none is tried again.
    cancel.Request();
    const GsPass result = pass.Run({{0}, {1}}, 4, &cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ("", result.error);
    EXPECT_TRUE(result.pages[0].pdf.empty());
  }
  {
    Pass pass;
    // Without the directory the first chunk cannot be written. Chunks are written before any
    // program starts, hence no calls, and the pass ends with the write error instead of blaming a
    // page.
    fs::remove_all(pass.paths.pages);
    const GsPass result = pass.Run({{0}, {1}}, 4);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ("Cannot create file \"" + pass.Pages("chunk0.ps") + "\": No such file or directory",
              result.error);
    EXPECT_TRUE(pass.runner.calls.empty());
  }
  {
    // Nothing to convert: no Ghostscript.
    Pass pass;
    const GsPass result = pass.Run({}, 4);
    EXPECT_EQ("", result.error);
    EXPECT_TRUE(pass.runner.calls.empty());
    // The list is sized by the PostScript's pages, not by the groups, so callers can index it by
    // page even when nothing was converted.
    EXPECT_EQ(2u, result.pages.size());
  }
}

TEST(GsPassTest, GhostscriptGetsNoPathOfTheDocument) {
  // A `%` of a directory's name would be a format to Ghostscript, and a long path more than its
  // command line takes: it runs in the pages directory on names relative to it.
  EXPECT_EQ("3-%d.pdf", OutputPattern(3));
}

}  // namespace
}  // namespace kolvane
