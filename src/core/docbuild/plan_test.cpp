/*
 * Checks how graphics named in a LaTeX log are planned: which file is meant, where its PDF goes,
 * and when the figure fails or is left to pdflatex. The first test looks at target names alone;
 * the others feed log text through ParseLatexLog into PlanFigures, together with the list of files
 * latex read. They need real files in temporary directories, because planning looks on disk for
 * the graphic and follows links to see whether the target lies inside the document.
 */
#include "docbuild/plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build_paths.h"
#include "docbuild/hook_protocol.h"
#include "docbuild/latex_log.h"
#include "docbuild/path_inside.h"
#include "fake_tex_runner.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// The extension as written in the document decides the name, since pdflatex converts a graphic
// named with ".eps" itself. Only the last extension is replaced, so "plot.v2.eps" keeps its ".v2";
// "scan.eps.gz" loses two, as ".gz" is dropped first.
TEST(PlanTest, TargetIsWherePdflatexLooks) {
  struct Case {
    const char* written;
    const char* resolved;
    const char* target;
  } cases[] = {
      {"bode", "figs//bode.eps", "figs/bode.pdf"},
      {"figs/bode.eps", "figs/bode.eps", "figs/bode-eps-converted-to.pdf"},
      {"plot", "plot.ps", "plot.pdf"},
      {"a.b/plot.v2", "a.b/plot.v2.eps", "a.b/plot.v2.pdf"},
      {"scan", "scan.eps.gz", "scan.pdf"},
      {"my figs/x y", "my figs/x y.eps", "my figs/x y.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // epsFirst stays at its default of false here; the "prepend" and ".eps before .pdf" cases of
    // the next test cover the other setting.
    EXPECT_EQ(c.target, TargetPdfFor(c.written, c.resolved));
  }
}

TEST(PlanTest, EachGraphicGetsItsPdfOrTheReasonItCannot) {
  KOLVANE_SKIP_ON_WINDOWS();
  struct Case {
    const char* name;
    std::string log;
    // Parallel lists with one entry for each planned figure; an empty failure means the figure can
    // be made.
    std::vector<std::string> displays, targets, failures;
  } cases[] = {
      {"beside the master, named without extension",
       test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a.pdf"},
       {""}},
      {"named with its extension: the file pdflatex's own conversion makes",
       test::HookPageLines(1, 5, "main.tex", "figs/a.eps", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a-eps-converted-to.pdf"},
       {""}},
      {"one graphic used twice is one figure",
       test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps") +
           test::HookPageLines(2, 9, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a.pdf"},
       {""}},
      // A log line cut short names a file that is not there: it must not become a PDF.
      {"a name cut in the log",
       test::HookPageLines(1, 5, "main.tex", "figs/a-rather-long-l", "figs/a-rather-long-l"),
       {"figs/a-rather-long-l"},
       {"figs/a-rather-long-l.pdf"},
       {"latex named a graphic file that is not there: {dir}/figs/a-rather-long-l"}},
      {"pdflatex takes the EPS first and converts it: epstopdf's own name",
       "kolvane:convert:pdf:update,prepend,\n" +
           test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a-eps-converted-to.pdf"},
       {""}},
      {"the document lists .eps before .pdf",
       "kolvane:convert:eps:,\n" + test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a-eps-converted-to.pdf"},
       {""}},
      {"epstopdf converts elsewhere",
       "kolvane:convert:eps:suffix=-conv,\n" +
           test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a-eps-converted-to.pdf"},
       {"pdflatex converts this EPS itself, and the document's epstopdf options (suffix=, "
        "outdir=) put the result where kolvane cannot know it; without them kolvane's PDF is "
        "used"}},
      {"epstopdf's options matter not where pdflatex takes the PDF",
       "kolvane:convert:pdf:outdir=x/,\n" +
           test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a.pdf"},
       {""}},
      // A line the document prints itself names a file latex never read.
      {"a graphic latex did not read",
       test::HookPageLines(1, 5, "main.tex", "figs/b", "figs/b.eps"),
       {"figs/b.eps"},
       {"figs/b.pdf"},
       {"latex did not read {dir}/figs/b.eps, which its log names as a graphic; nothing is made "
        "of it"}},
      {"a LaTeX error while the graphic was typeset",
       test::HookPageLines(1, 5, "main.tex", "figs/a", "figs/a.eps") +
           "kolvane:figure:figs/a.eps\n./main.tex:7: Undefined control sequence.\n" +
           test::HookPageLines(2, 7, "main.tex", "figs/a", "figs/a.eps"),
       {"figs/a.eps"},
       {"figs/a.pdf"},
       {"a LaTeX error in this figure (see above)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both graphics are in the document, so the case of figs/b.eps tests a file that is there but
    // was not read, and not one that is missing.
    test::EpsDocument doc({"figs/a.eps", "figs/b.eps"});
    const BuildPaths paths = BuildPathsFor(doc.master());
    LatexLog log = ParseLatexLog(c.log);
    for (LogError& error : log.errors) error.figure = fs::path(error.figure).generic_string();
    // Only figs/a.eps is listed as read by latex. PlanFigures looks for the file on disk before it
    // consults this list, so the name cut in the log gets the "not there" message and figs/b.eps
    // the "did not read" one.
    const std::vector<PlannedFigure> figures =
        PlanFigures(paths, log, {(doc.dir.path() / "figs/a.eps").string()});
    std::vector<std::string> displays, targets, failures;
    for (const PlannedFigure& figure : figures) {
      displays.push_back(figure.display);
      targets.push_back(RelativeText(figure.target, paths.dir));
      std::string failure = figure.failure;
      // The temporary directory differs from run to run, so its path is replaced by the {dir} that
      // the expected messages use.
      if (const size_t at = failure.find(paths.dir.string()); at != std::string::npos)
        failure.replace(at, paths.dir.string().size(), "{dir}");
      failures.push_back(failure);
    }
    // Comparing whole lists also checks the number of figures: a graphic used twice must give one
    // entry, because uses with the same target are gathered in one figure.
    EXPECT_EQ(c.displays, displays);
    EXPECT_EQ(c.targets, targets);
    EXPECT_EQ(c.failures, failures);
  }
}

// A graphic of the TeX tree (mwe's example-image): kolvane writes no PDF there. Without labels
// pdflatex's own conversion shows it; labels in force, or a log that does not say, need one.
TEST(PlanTest, AGraphicFoundElsewhereIsPdflatexsUnlessItHasLabels) {
  KOLVANE_SKIP_ON_WINDOWS();
  // The document has no logo.eps of its own, so the lookup beside the master fails and falls back
  // to the files latex read, where a path ending in "/logo.eps" matches.
  test::EpsDocument doc({});
  test::ScopedTempDir elsewhere("kolvane texmf");
  test::WriteFile(elsewhere.path() / "logo.eps", "%!PS\n");
  const BuildPaths paths = BuildPathsFor(doc.master());
  const std::string page = test::HookPageLines(1, 3, "main.tex", "logo", "logo.eps");
  const std::string labels(hook::kPageLabels);
  const std::string refused =
      "it lies outside the document, where kolvane writes no PDF, and psfrag replacements are "
      "in force for it: copy it into the document's folder";
  // One use with labels is enough to refuse the graphic, even when another has none: counts of 0
  // and 1 fail, 0 and 0 are left to pdflatex. The row without a count is refused too, as only a
  // known 0 shows that no labels are lost.
  const struct {
    std::string log;
    bool left;
    std::string failure;
  } cases[] = {
      {page + labels + "0\n", true, ""},
      {page + labels + "0\n" + page + labels + "0\n", true, ""},
      {page + labels + "2\n", false, refused},
      {page + labels + "0\n" + page + labels + "1\n", false, refused},
      {page, false, refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const auto figures =
        PlanFigures(paths, ParseLatexLog(c.log), {(elsewhere.path() / "logo.eps").string()});
    // Both uses in the longer logs must fall into one figure, and figures[0] is read below.
    ASSERT_EQ(1u, figures.size());
    EXPECT_EQ(elsewhere.path() / "logo.eps", figures[0].source);
    EXPECT_EQ(c.left, figures[0].leftToPdflatex);
    EXPECT_EQ(c.failure, figures[0].failure);
  }
}

// By its text, figs/a.pdf lies inside the document; only following the link shows that it would
// land elsewhere. The log gives no label count, so the figure fails instead of being left to
// pdflatex.
TEST(PlanTest, ALinkedDirectoryInsideTheDocumentLetsNoPdfOut) {
  KOLVANE_SKIP_ON_WINDOWS();
  test::EpsDocument doc({});
  test::ScopedTempDir elsewhere("kolvane elsewhere");
  test::WriteFile(elsewhere.path() / "a.eps", "%!PS\n");
  fs::create_directory_symlink(elsewhere.path(), doc.dir.path() / "figs");
  const BuildPaths paths = BuildPathsFor(doc.master());
  const LatexLog log = ParseLatexLog(test::HookPageLines(1, 3, "main.tex", "figs/a", "figs/a.eps"));
  // The path through the link, not the one it leads to: PlanFigures compares it with the source as
  // text, and the other spelling would fail as a file latex did not read.
  const auto figures = PlanFigures(paths, log, {(doc.dir.path() / "figs/a.eps").string()});
  ASSERT_EQ(1u, figures.size());
  EXPECT_EQ(
      "it lies outside the document, where kolvane writes no PDF, and psfrag replacements are "
      "in force for it: copy it into the document's folder",
      figures[0].failure);
}

/// A document of two graphics, both on their own page, and the canned tools for it.
}  // namespace
}  // namespace kolvane
