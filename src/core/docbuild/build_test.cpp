// Build, its stages in turn, through canned TeX tools: what is written and kept, what the state
// remembers, and what bad input gets.
#include "docbuild/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build.h"
#include "docbuild/build_origin.h"
#include "docbuild/build_paths.h"
#include "docbuild/build_state.h"
#include "docbuild/path_inside.h"
#include "docbuild/plan.h"
#include "docbuild/tex_tools.h"
#include "docbuild/typeset.h"
#include "fake_tex_runner.h"
#include "platform/file_lock.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// A document with two graphics and the canned output of the TeX tools that belongs to it: latex's
// log, the recorder's list, dvips's PostScript and a PDF for each page. Log, PostScript and
// pagePdfs go by the same page numbers, so a test that wants a third figure adds to all of them.
// Tests change single members of `tools` before calling Build to make one stage behave
// differently.
struct TwoFigureBuild {
  TwoFigureBuild() {
    tools.latexLog = test::HookPageLines(1, 4, "./main.tex", "a", "a.eps") +
                     test::HookPageLines(2, 9, "./chap/one.tex", "chap/b", "chap/b.eps");
    // The form of TeX's -recorder file: PWD is the directory the relative INPUT names are taken
    // from. chap/one.tex is not listed, so a test about an edit of that file has to add its line
    // first.
    tools.recorder = "PWD " + doc.dir.str() + "\nINPUT " + doc.master() + "\nINPUT a.eps\n" +
                     "INPUT chap/b.eps\n";
    tools.postscript = test::FakePostScript(2);
    tools.pagePdfs = {test::FakePagePdf(100, 50, "a"), test::FakePagePdf(100, 50, "b")};
  }
  // Four Ghostscript runs: each page in a group of its own, measured and written at once.
  BuildResult Build(bool force = false, int jobs = 4) {
    BuildOptions options;
    options.master = doc.master();
    options.jobs = jobs;
    options.force = force;
    BuildEvents events;
    // The lists of messages and reasons are emptied here and the calls below, so what a test reads
    // afterwards belongs to the latest build alone.
    messages.clear();
    explained.clear();
    // Reasons for running a tool go to a list of their own, which lets tests compare `messages` as
    // a whole.
    events.message = [this](const BuildMessage& message) {
      (message.kind == BuildMessage::Kind::kExplain ? explained : messages).push_back(message.text);
    };
    tools.calls.clear();
    // Qualified, because inside the struct the plain name finds this member function.
    return kolvane::Build(options, events, tools);
  }
  // Reads the saved state through ParseState with the document's directory, so its paths come out
  // absolute. EXPECT_TRUE is used since GoogleTest's ASSERT macros need a function that returns
  // void.
  BuildState State() const {
    BuildState state;
    EXPECT_TRUE(ParseState(test::ReadFile(doc.dir.path() / "main.kolvane" / "state"), doc.dir.str(),
                           state));
    return state;
  }
  test::EpsDocument doc{{"a.eps", "chap/b.eps"}};
  test::FakeTexRunner tools;
  std::vector<std::string> messages;
  std::vector<std::string> explained;  // why each tool ran
};

// The outcomes in report order, so that one expectation covers which figure was made, kept,
// unchanged or failed.
std::vector<FigureOutcome> OutcomesOf(const BuildResult& result) {
  std::vector<FigureOutcome> outcomes;
  for (const FigureReport& figure : result.figures) outcomes.push_back(figure.outcome);
  return outcomes;
}

TEST(BuildStagesTest, WritesEachPdfReportsEachFigureAndRemembersWhatItSaw) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  const BuildResult result = build.Build();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(2, result.made);
  // gs twice per chunk: what each page draws, then the page as a PDF.
  EXPECT_EQ((std::vector<std::string>{"latex", "dvips", "gs", "gs", "gs", "gs"}),
            build.tools.Names());
  EXPECT_TRUE(build.messages.empty());
  ASSERT_EQ(2u, result.figures.size());
  const FigureReport& second = result.figures[1];
  // The log names ./chap/one.tex; the report drops the "./".
  EXPECT_EQ("chap/one.tex", second.sourceFile);
  EXPECT_EQ(9, second.line);
  EXPECT_EQ("chap/b.eps", second.graphic);
  EXPECT_EQ("chap/b.pdf", second.pdf);
  EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[1]),
            test::ReadFile(build.doc.dir.path() / "chap/b.pdf"));
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kMade, FigureOutcome::kMade}),
            OutcomesOf(result));

  const BuildState state = build.State();
  EXPECT_TRUE(state.complete);
  EXPECT_EQ(2, state.figures);
  std::vector<std::string> outputs;
  for (const FileStamp& stamp : state.outputs) outputs.push_back(stamp.path);
  // The companion's data beside the master is kolvane's as the PDFs are.
  EXPECT_EQ((std::vector<std::string>{(build.doc.dir.path() / "a.pdf").string(),
                                      (build.doc.dir.path() / "chap/b.pdf").string(),
                                      (build.doc.dir.path() / "main-kolvane.tex").string()}),
            outputs);
  EXPECT_EQ(test::ReadFile(build.doc.dir.path() / "main.kolvane/figures.tex"),
            test::ReadFile(build.doc.dir.path() / "main-kolvane.tex"));

  // Nothing changed: no tool runs.
  const BuildResult again = build.Build();
  // The state saved by the first run matches tools, inputs and outputs, so the second build ends
  // before it starts latex.
  EXPECT_TRUE(again.upToDate);
  EXPECT_TRUE(build.tools.calls.empty());
}

// Each group of pages takes two runs, so two jobs convert both pages in one group.
TEST(BuildStagesTest, JobsBoundTheGhostscriptRunsAtOnce) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // Two jobs at two runs a group make one group, hence two gs calls; the default of four jobs
  // makes two groups and four calls.
  EXPECT_TRUE(build.Build(false, 2).ok);
  EXPECT_EQ((std::vector<std::string>{"latex", "dvips", "gs", "gs"}), build.tools.Names());
}

TEST(BuildStagesTest, AGraphicThatFailsOrShowsAPageOfItsOwnSpoilsOnlyItsFigure) {
  KOLVANE_SKIP_ON_WINDOWS();
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error ? "a PostScript error" : "a page of its own");
    TwoFigureBuild build;
    // The first graphic calls showpage itself, so that Ghostscript draws a page more in the
    // chunk of both pages; or its PostScript stops Ghostscript there.
    (error ? build.tools.pagesWithErrors : build.tools.pagesShownTwice) = {1};
    // One job puts both pages in one chunk, so the trouble of the first page arises in a run that
    // also carries the second. The second PDF must still come out as usual.
    const BuildResult result = build.Build(false, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kFailed, FigureOutcome::kMade}),
              OutcomesOf(result));
    const std::string log = (build.doc.dir.path() / "main.kolvane/pages/gs1.out").string();
    // The message on a PostScript error points to Ghostscript's output; the one on an extra page
    // gives the cause itself and names no log.
    EXPECT_EQ(std::vector<std::string>{error ? "a.eps: not made: Ghostscript failed on its "
                                               "PostScript; see " +
                                                   log
                                             : "a.eps: not made: it shows a page of its own (its "
                                               "PostScript calls showpage)"},
              build.messages);
    EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[1]),
              test::ReadFile(build.doc.dir.path() / "chap/b.pdf"));
  }
}

TEST(BuildStagesTest, AnEditSavedWhileTheToolsRunIsBuiltNextTime) {
  KOLVANE_SKIP_ON_WINDOWS();
  // Saved by an editor, or copied in by rsync -a or a sync client with a time of long ago.
  for (const bool oldTime : {false, true}) {
    SCOPED_TRACE(oldTime ? "copied in with an old time" : "saved");
    TwoFigureBuild build;
    // The callback runs within the fake latex call, after the build has begun and before it ends,
    // which is when an edit could slip in between reading and stamping.
    build.tools.whileLatexRuns = [&build, oldTime] {
      const auto before = fs::last_write_time(build.doc.master());
      test::WriteFile(build.doc.master(), "\\documentclass{article}\n% saved meanwhile\n");
      // The time set is a day before the one the file had, so a check that merely asks whether the
      // file is newer than the build would miss this edit.
      if (oldTime) fs::last_write_time(build.doc.master(), before - std::chrono::hours(24));
    };
    ASSERT_TRUE(build.Build().ok);
    // The figures were made, so the result is ok, but latex may have read the text from before the
    // edit. A complete state would let the next build skip it.
    EXPECT_FALSE(build.State().complete);
    build.tools.whileLatexRuns = nullptr;
    build.Build();
    // The build after the edit runs latex again; the one after that finds nothing changed and
    // starts no tool.
    EXPECT_EQ("latex", build.tools.Names().front());
    build.Build();
    EXPECT_TRUE(build.tools.calls.empty());
  }
}

/// A build directory made here, as a build leaves it, so that what a test puts in it stays.
void OwnBuildDirectory(const fs::path& work) {
  fs::create_directories(work);
  std::string error;
  // A failing ASSERT leaves this helper alone, not the test that called it.
  ASSERT_TRUE(MarkMadeHere(work, error)) << error;
}

TEST(BuildStagesTest, AStateThatCannotBeSavedFailsTheBuild) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  OwnBuildDirectory(build.doc.dir.path() / "main.kolvane");
  // A directory with something in it stands under the state file's name, so no file can be put
  // there.
  fs::create_directories(build.doc.dir.path() / "main.kolvane" / "state" / "in the way");
  const BuildResult result = build.Build();
  // The PDFs are made before the state is saved, so both count as made while the build as a whole
  // fails.
  EXPECT_EQ(2, result.made);
  EXPECT_FALSE(result.ok);
  ASSERT_FALSE(build.messages.empty());
  EXPECT_NE(std::string::npos, build.messages.back().find("state")) << build.messages.back();
}

TEST(BuildStagesTest, AFileOfTheBuildThatCannotBeWrittenIsNamed) {
  KOLVANE_SKIP_ON_WINDOWS();
  for (const char* file : {"dvips.out", "page-index", "boxes", "figures.tex"}) {
    SCOPED_TRACE(file);
    TwoFigureBuild build;
    OwnBuildDirectory(build.doc.dir.path() / "main.kolvane");
    const fs::path inTheWay = build.doc.dir.path() / "main.kolvane" / file;
    fs::create_directories(inTheWay);
    // With a file inside, the directory cannot be cleared away by a plain remove.
    test::WriteFile(inTheWay / "held", "");
    const BuildResult result = build.Build();
    // Both figures are made and the message below is the single one: a side file that cannot be
    // written is named without stopping the figures.
    EXPECT_EQ(2, result.made);
    EXPECT_EQ(std::vector<std::string>{"Cannot create file \"" + inTheWay.string() +
                                       "\": Is a directory"},
              build.messages);
  }
}

TEST(BuildStagesTest, AMissingSetupIsNamed) {
  KOLVANE_SKIP_ON_WINDOWS();
  struct Case {
    const char* name;
    const char* texinputs;  // nullptr: not set
    std::string log;
    std::string message;
  } cases[] = {
      {"no preview package", nullptr,
       "kolvane:convert:pdf:,\n! LaTeX Error: File `preview.sty' not found.\n! Emergency stop.\n",
       "latex cannot find the preview package, which kolvane build needs (Debian: "
       "preview-latex-style)"},
      {"a TEXINPUTS without TeX's own path", "/nowhere", "**\\input{x}\n! Emergency stop.\n",
       "latex cannot find the files it needs: TEXINPUTS=/nowhere leaves out TeX's own search path "
       "(end it with ':' to keep it)"},
      {"a TEXINPUTS that keeps it", "/somewhere:", "**\\input{x}\n! Emergency stop.\n",
       "latex stopped before the end of the document; later figures were not found"},
  };
  // In a TeX search path an empty element, as after the final ':' of "/somewhere:", stands for the
  // default path. That is why the last two cases share one log and still get different messages:
  // "/nowhere" lacks the default path, "/somewhere:" keeps it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    // The canned log is replaced as a whole, so no page lines reach the build and the message has
    // to come from the error text and TEXINPUTS.
    build.tools.latexLog = c.log;
#ifndef _WIN32
    if (c.texinputs != nullptr) ::setenv("TEXINPUTS", c.texinputs, 1);
#endif
    const BuildResult result = build.Build();
#ifndef _WIN32
    ::unsetenv("TEXINPUTS");
#endif
    EXPECT_FALSE(result.ok);
    // Looks for the message among the others instead of comparing the list, so further messages do
    // not fail the test.
    EXPECT_NE(build.messages.end(),
              std::find(build.messages.begin(), build.messages.end(), c.message))
        << ::testing::PrintToString(build.messages);
  }
}

TEST(BuildStagesTest, ALabelBeyondTheGraphicGrowsItsPdf) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // The first page's ink runs from x = -10 to 120 on a graphic 100 wide: 10 too far left and 20
  // too far right. The PDF expected at the end grows by 10.5 and 20.5, half a unit more on these
  // two sides, and by 0 above and below, where the ink stays within 0 to 50. The second box equals
  // its graphic.
  build.tools.inkBoxes = {{-10, 0, 120, 50}, {0, 0, 100, 50}};
  const BuildResult result = build.Build();
  EXPECT_TRUE(result.ok) << (build.messages.empty() ? "" : build.messages.front());
  // Measured and written on the same page grown far past the graphic, then cut to the ink.
  const std::string chunk =
      test::ReadFile(build.doc.dir.path() / "main.kolvane" / "pages" / "chunk0.ps");
  EXPECT_NE(std::string::npos,
            chunk.find("userdict/kolvane@margins[2000.00 2000.00 2000.00 2000.00]put"));
  EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[0], {10.5, 0, 20.5, 0}),
            test::ReadFile(build.doc.dir.path() / "a.pdf"));
}

TEST(BuildStagesTest, APageDrawnAtAnotherSizeOrNotAsGhostscriptWritesIsNotDelivered) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // The page is 300 wide, where this graphic's page is 100 wide in the other tests.
  build.tools.pagePdfs[0] = test::FakePagePdf(300, 50, "a graphic that sets its page size");
  // Grown as pdfwrite grows it, but with no cross-reference table to find its page by.
  build.tools.pagePdfs[1] = "%PDF-1.5\n3 0 obj\n<</Type/Page/MediaBox[0 0 4100 4050]>>\nendobj\n";
  const BuildResult result = build.Build();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(std::vector<std::string>{"its page was not drawn at the graphic's size (does it set "
                                     "a page size?)"},
            result.figures[0].messages);
  EXPECT_EQ(std::vector<std::string>{"its PDF is not laid out as Ghostscript writes one"},
            result.figures[1].messages);
  // A page that is refused leaves no file under the figure's name.
  EXPECT_FALSE(fs::exists(build.doc.dir.path() / "a.pdf"));
}

// Each figure names the bitmap fonts its own page selects (dvips's Fa, Fb), not a word that
// merely begins so.
TEST(BuildStagesTest, LabelsInBitmapFontsAreNamedWithTheFix) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // Page 1 selects Fa and page 2 selects Fb. The text (Fax Fa1) on page 2 has Fa just as the start
  // of longer words, so page 2 must not be charged with ecrm1000.
  build.tools.postscript =
      "%!PS-Adobe-2.0\n%%Pages: 2\n%DVIPSBitmapFont: Fa ecrm1000 10 3\n%DVIPSBitmapFont: Fb "
      "ecti1000 10 1\n%%EndProlog\n"
      "%%Page: 1 1\n1 0 bop 10 20 a Fa(x)p eop\nshowpage\n"
      "%%Page: 2 2\n2 1 bop 10 20 a Fb(y)p 30 40 a(Fax Fa1)show eop\nshowpage\n";
  // Bitmap fonts end up in a PDF as Type 3 fonts, so both page PDFs carry that mark along with the
  // font comments in the PostScript.
  build.tools.pagePdfs[0] = test::FakePagePdf(100, 50, "/Type/Font/Subtype/Type3 a");
  build.tools.pagePdfs[1] = test::FakePagePdf(100, 50, "/Type/Font/Subtype/Type3 b");
  const BuildResult result = build.Build();
  // Blurred labels are a warning: the build stays ok, and the text appears among the messages as
  // well as in the figure's own report.
  EXPECT_TRUE(result.ok);
  const auto warning = [](const std::string& figure, const std::string& fonts) {
    return figure + ": its labels are set in bitmap fonts (" + fonts +
           "), which print blurred; install their Type 1 versions (Debian: cm-super) and build "
           "again";
  };
  EXPECT_EQ(
      (std::vector<std::string>{warning("a.eps", "ecrm1000"), warning("chap/b.eps", "ecti1000")}),
      build.messages);
  EXPECT_EQ(std::vector<std::string>{warning("a.eps", "ecrm1000")}, result.figures[0].messages);
}

TEST(BuildStagesTest, AnEditConvertsOnlyThePagesWhosePostScriptChanged) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // The dated header takes the place of the first line, so the pages behind it keep their text and
  // the date is the one thing that differs between runs of dvips.
  const std::string dated = "%!PS-Adobe-2.0\n%%CreationDate: Sun Dec 20 15:07:42 2026\n";
  build.tools.postscript.replace(0, std::string("%!PS-Adobe-2.0\n").size(), dated);
  ASSERT_TRUE(build.Build().ok);
  // dvips dates every run; the second graphic's drawing changes: its page's PostScript does,
  // the first one's not.
  build.tools.postscript.replace(dated.size() - 8, 2, "43");
  // `dated` ends in "42 2026\n", eight characters, so size - 8 is where the seconds begin and 42
  // becomes 43. This check guards that arithmetic, since a wrong offset would alter something
  // other than the date.
  ASSERT_NE(std::string::npos, build.tools.postscript.find("15:07:43 2026"));
  // The new text has no %%BoundingBox line, and latex is among the tools expected below; the next
  // test covers an edit that keeps the box.
  test::WriteFile(build.doc.dir.path() / "chap/b.eps", "%!PS-Adobe-3.0 EPSF-3.0\n% edited\n");
  const std::string ps = build.tools.postscript;
  const size_t second = ps.find("%%Page: 2 2\n");
  // Puts a line inside page 2 by joining the text before its %%Page comment, the comment with the
  // new line, and the rest. Page 1 lies wholly in the first part and stays as it was.
  build.tools.postscript = ps.substr(0, second) + "%%Page: 2 2\n% edited\n" +
                           ps.substr(second + std::string("%%Page: 2 2\n").size());
  build.tools.pagePdfs[1] = test::FakePagePdf(100, 50, "b edited");
  const BuildResult result = build.Build();
  EXPECT_TRUE(result.ok);
  // Two gs runs are one group, for page 2. The PostScript of page 1 is the same apart from the
  // date outside it, so nothing is converted for it and its figure is reported as unchanged.
  EXPECT_EQ((std::vector<std::string>{"latex", "dvips", "gs", "gs"}), build.tools.Names());
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kUnchanged, FigureOutcome::kMade}),
            OutcomesOf(result));
  EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[1]),
            test::ReadFile(build.doc.dir.path() / "chap/b.pdf"));
}

TEST(BuildStagesTest, AnEditOfADrawingThatKeepsItsBoxRunsNoLatex) {
  KOLVANE_SKIP_ON_WINDOWS();
  struct Case {
    const char* name;
    std::string edited;  // the second graphic's new text
    std::vector<std::string> tools;
    const char* latex;  // why latex ran or did not, as --explain says
    const char* dvips;
  } cases[] = {
      {"the same box",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n% moved a line\n",
       {"dvips", "gs", "gs", "gs", "gs"},
       "latex not run: its last run still holds; chap/b.eps changed",
       "dvips runs over the whole DVI: the last conversion's pages cannot stand in for the "
       "others"},
      {"another box",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 50\n",
       {"latex", "dvips", "gs", "gs", "gs", "gs"},
       "latex runs: chap/b.eps changed",
       "dvips runs over the whole DVI: latex wrote it"},
      {"a box at the end",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n",
       {"latex", "dvips", "gs", "gs", "gs", "gs"},
       "latex runs: chap/b.eps changed",
       "dvips runs over the whole DVI: latex wrote it"},
  };
  // The edits differ in their box: 0 0 100 50 is kept, then the width grows to 120, then (atend)
  // says that the values stand at the end of the file. latex lays the page out by the box, so its
  // last run still holds in the first case and not in the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    ASSERT_TRUE(build.Build().ok);
    // The page cache would hide what ran: it goes.
    fs::remove_all(build.doc.dir.path() / "main.kolvane" / "page-cache");
    test::WriteFile(build.doc.dir.path() / "chap/b.eps", c.edited);
    EXPECT_TRUE(build.Build().ok);
    EXPECT_EQ(c.tools, build.tools.Names());
    // With the cache gone, page 1 could not be filled in from anywhere, so dvips goes over the
    // whole DVI even where one drawing changed, and Ghostscript converts both pages.
    EXPECT_EQ((std::vector<std::string>{c.latex, c.dvips,
                                        "Ghostscript runs for 2 pages: their PostScript changed"}),
              build.explained);
  }
  // A .tex file that changed needs latex, whatever the graphics did.
  TwoFigureBuild build;
  // The file has to be in the recorder's list and on disk before the first build, so that the
  // state holds a stamp of it for the later edit to break.
  build.tools.recorder += "INPUT " + (build.doc.dir.path() / "chap/one.tex").string() + "\n";
  test::WriteFile(build.doc.dir.path() / "chap/one.tex", "one");
  ASSERT_TRUE(build.Build().ok);
  test::WriteFile(build.doc.dir.path() / "chap/b.eps",
                  "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n% moved\n");
  // Both files change now. The graphic keeps its box and by itself would not need latex, so the
  // latex run comes from this edit.
  test::WriteFile(build.doc.dir.path() / "chap/one.tex", "one, edited");
  EXPECT_TRUE(build.Build().ok);
  ASSERT_FALSE(build.tools.calls.empty());
  EXPECT_EQ("latex", build.tools.Names().front());
}

TEST(BuildStagesTest, AnEditOfADrawingRunsDvipsAndGhostscriptOnItsPageAlone) {
  KOLVANE_SKIP_ON_WINDOWS();
  const struct {
    const char* name;
    // Applied to the build directory between two builds; apart from the first case, it takes away
    // one thing that running dvips over a single page relies on.
    std::function<void(const fs::path& work)> meddle;
    bool alone;  // dvips over the edited page alone
    std::vector<std::string> tools;
  } cases[] = {
      {"as the last build left it", [](const fs::path&) {}, true, {"dvips", "gs", "gs"}},
      {"a page index cut short",
       [](const fs::path& work) {
         // Without its last four bytes the index must not be used, so dvips runs over the whole
         // DVI. The first page's cached PDF is still good, hence two gs runs and not four.
         const std::string index = test::ReadFile(work / "page-index");
         test::WriteFile(work / "page-index", index.substr(0, index.size() - 4));
       },
       false,
       {"dvips", "gs", "gs"}},
      {"a page index of another DVI",
       [](const fs::path& work) { test::WriteFile(work / "main.dvi", "another dvi"); },
       false,
       {"dvips", "gs", "gs"}},
      {"the other page gone from the cache",
       [](const fs::path& work) {
         // Once the cached pages are removed there is no earlier result for page 1, so both pages
         // are converted: two groups of two gs runs.
         for (const auto& entry : fs::directory_iterator(work / "page-cache"))
           fs::remove(entry.path());
       },
       false,
       {"dvips", "gs", "gs", "gs", "gs"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    ASSERT_TRUE(build.Build().ok);
    const fs::path work = build.doc.dir.path() / "main.kolvane";
    c.meddle(work);
    test::WriteFile(build.doc.dir.path() / "chap/b.eps",
                    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n% moved a line\n");
    // dvips copies the graphic into its page.
    std::string& ps = build.tools.postscript;
    // "%%Page: 2 2\n" is 12 characters long, so the line goes in right behind it, inside page 2,
    // and page 1 keeps its text.
    ps.insert(ps.find("%%Page: 2 2\n") + 12, "% moved a line\n");
    const BuildResult result = build.Build();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(c.tools, build.tools.Names());
    if (c.alone) {
      EXPECT_EQ((std::vector<std::string>{
                    "latex not run: its last run still holds; chap/b.eps changed",
                    "dvips runs over page 2: only its drawing changed",
                    "Ghostscript runs for 1 page: its PostScript changed; 1 taken from the page "
                    "cache"}),
                build.explained);
    }
    // latex was skipped, so the first call is dvips. In its page options a number after "=" counts
    // pages by their place in the DVI, not by the number TeX gave them; "=2" is the second page.
    const std::vector<std::string>& dvips = build.tools.calls.front().argv;
    EXPECT_EQ(c.alone, std::find(dvips.begin(), dvips.end(), "=2") != dvips.end());
    // Whichever way a case took, both PDFs have to be right at the end, the one taken from the
    // cache included.
    EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[0]),
              test::ReadFile(build.doc.dir.path() / "a.pdf"));
    EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[1]),
              test::ReadFile(build.doc.dir.path() / "chap/b.pdf"));
  }
}

TEST(BuildStagesTest, AnotherToolOnPathBuildsAgainAndSoDoesTheOneBefore) {
  KOLVANE_SKIP_ON_WINDOWS();
  // dvips once, then two gs runs for each of the two pages.
  const std::vector<std::string> everyPage = {"dvips", "gs", "gs", "gs", "gs"};
  const struct {
    const char* name;
    const char* tool;                         // put first on PATH after a good build
    bool fails;                               // on every call
    bool drawingEdited;                       // as well, keeping its box
    std::vector<std::string> runs, runsBack;  // the tools started with it, then without it
    const char* why;                          // what --explain says of latex with it
  } cases[] = {
      // The pages' PostScript is as it was: they come from the cache.
      {"latex",
       "latex",
       false,
       false,
       {"latex", "dvips"},
       {"latex", "dvips"},
       "latex runs: the latex on PATH changed"},
      {"dvips", "dvips", false, false, everyPage, everyPage,
       "latex not run: its last run still holds; the dvips on PATH changed"},
      // The other page is not kept as the dvips before made it.
      {"dvips, with a drawing edited", "dvips", false, true, everyPage, everyPage,
       "latex not run: its last run still holds; the dvips on PATH changed"},
      // Nothing comes from the earlier Ghostscript's cache; the build that failed is not
      // complete, so the one after runs latex again.
      {"a Ghostscript that fails",
       "gs",
       true,
       false,
       everyPage,
       {"latex", "dvips", "gs", "gs", "gs", "gs"},
       "latex not run: its last run still holds; the Ghostscript on PATH changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    ASSERT_TRUE(build.Build().ok);
    const std::string delivered = test::ReadFile(build.doc.dir.path() / "a.pdf");
    if (c.drawingEdited) {
      test::WriteFile(build.doc.dir.path() / "chap/b.eps",
                      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n% moved a line\n");
      std::string& ps = build.tools.postscript;
      ps.insert(ps.find("%%Page: 2 2\n") + 12, "% moved a line\n");
    }
    {
      test::ScopedTempDir bin("kolvane other tools");
      // The script would fail if it were started. The builds with it succeed all the same, since
      // the fake runner answers for the tools: the script changes which file PATH finds, not what
      // a run gives.
      test::WriteFile(bin.path() / c.tool, "#!/bin/sh\nexit 1\n");
      // The file has to be executable to be found on PATH as a program.
      fs::permissions(bin.path() / c.tool, fs::perms::owner_all);
      // Placed before the earlier PATH, so it is found first. Both the changed PATH and the
      // directory end with this block, after which the former tool is found again.
      test::ScopedPath path(bin.str() + ":" + EnvironmentText("PATH"));
      build.tools.gsExit = c.fails ? 1 : 0;
      const BuildResult result = build.Build();
      EXPECT_FALSE(result.upToDate);
      EXPECT_EQ(c.runs, build.tools.Names());
      ASSERT_FALSE(build.explained.empty());
      EXPECT_EQ(c.why, build.explained.front());
      // The comparison gives 0 or 1 as the index: where latex ran first, dvips is the second call,
      // otherwise the first.
      const std::vector<std::string>& dvips = build.tools.calls.at(c.runs.front() == "latex").argv;
      EXPECT_EQ(dvips.end(), std::find(dvips.begin(), dvips.end(), "=2")) << "every page";
      if (c.fails) {
        const std::string pages = (build.doc.dir.path() / "main.kolvane" / "pages").string();
        EXPECT_EQ(0, result.made);
        EXPECT_EQ(
            (std::vector<std::string>{
                "a.eps: not made: Ghostscript failed on its PostScript; see " + pages + "/gs0.out",
                "chap/b.eps: not made: Ghostscript failed on its PostScript; see " + pages +
                    "/gs1.out"}),
            build.messages);
      } else {
        EXPECT_TRUE(result.ok);
        // The state now records this tool, so a further build with the same PATH has nothing to
        // do.
        EXPECT_TRUE(build.Build().upToDate);
      }
    }
    build.tools.gsExit = 0;
    // Going back is a change like going forth, because the state now holds the other tool's
    // identity. Afterwards a.pdf must have the bytes it had before the detour.
    const BuildResult back = build.Build();
    EXPECT_FALSE(back.upToDate);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(c.runsBack, build.tools.Names());
    EXPECT_TRUE(build.Build().upToDate);
    EXPECT_EQ(delivered, test::ReadFile(build.doc.dir.path() / "a.pdf"));
  }
}

TEST(BuildStagesTest, LinesTheDocumentPrintsNameNoFileToWrite) {
  KOLVANE_SKIP_ON_WINDOWS();
  // A victim beside the document: an EPS with a PDF of kolvane's own beside it, which a forged
  // log line would have rewritten.
  test::ScopedTempDir outside("kolvane victims");
  test::WriteFile(outside.path() / "thesis.eps", "%!PS-Adobe-3.0 EPSF-3.0\n");
  const std::string victim = test::FakePagePdf(100, 50, "the victim's");
  test::WriteFile(outside.path() / "thesis.pdf", victim);
  // The way from the temporary directory to the other directory; with "../" before it, it leads
  // there from a document directory that lies in the temporary directory.
  const std::string up = fs::relative(outside.path(), fs::temp_directory_path()).string();
  // One file in three spellings: relative with backslashes, relative with slashes, and absolute.
  for (const std::string& name : {"..\\" + up + "\\thesis.eps", "../" + up + "/thesis.eps",
                                  (outside.path() / "thesis.eps").string()}) {
    SCOPED_TRACE(name);
    TwoFigureBuild build;
    // The document prints a third page's lines itself: \typeout can write any line.
    build.tools.latexLog += test::HookPageLines(3, 12, "main.tex", name, name);
    build.tools.postscript = test::FakePostScript(3);
    build.tools.pagePdfs.push_back(test::FakePagePdf(100, 50, "forged"));
    // Forced, so that the rule which keeps PDFs of others cannot be what leaves thesis.pdf as it
    // is.
    const BuildResult result = build.Build(true);
    EXPECT_FALSE(result.ok);
    // The two real figures are made; the build fails because of the third, printed one.
    EXPECT_EQ(2, result.made);
    EXPECT_EQ(victim, test::ReadFile(outside.path() / "thesis.pdf"));
    // The EPS and its PDF are the two entries: no other file was put beside them.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()));
  }
}

TEST(BuildStagesTest, AStateFileThatCameWithTheDocumentRemovesNothingButKolvanesPdfs) {
  KOLVANE_SKIP_ON_WINDOWS();
  test::ScopedTempDir outside("kolvane victims");
  test::WriteFile(outside.path() / "victim.pdf", "%PDF a user's own");
  test::WriteFile(outside.path() / ".bashrc", "alias ls='ls -F'\n");
  TwoFigureBuild build;
  test::WriteFile(build.doc.dir.path() / "notes.pdf", "%PDF someone's notes");
  // The shipped state records each file exactly as it is, so its stamp holds.
  BuildState shipped;
  // The first two lie outside the document, one of them not even a PDF. notes.pdf lies inside and
  // is named like a figure's PDF, so its place and name do not tell it from kolvane's own.
  for (const fs::path& file : {outside.path() / "victim.pdf", outside.path() / ".bashrc",
                               build.doc.dir.path() / "notes.pdf"}) {
    FileStamp stamp;
    ASSERT_TRUE(StampFile(file.string(), stamp));
    shipped.outputs.push_back(stamp);
  }
  // Made without MarkMadeHere, as a directory that came along with the document would be.
  fs::create_directory(build.doc.dir.path() / "main.kolvane");
  test::WriteFile(build.doc.dir.path() / "main.kolvane" / "state",
                  SerializeState(shipped, build.doc.dir.str()));
  std::vector<std::string> said;
  // Leaving such files alone is no failure: the call succeeds and says nothing.
  EXPECT_TRUE(CleanBuildPdfs(build.doc.master(),
                             [&said](const std::string& line) { said.push_back(line); }));
  EXPECT_TRUE(said.empty());
  for (const fs::path& file : {outside.path() / "victim.pdf", outside.path() / ".bashrc",
                               build.doc.dir.path() / "notes.pdf"})
    EXPECT_TRUE(fs::exists(file)) << file;

  // A build does not carry such lines on; its own PDFs it removes.
  test::WriteFile(build.doc.dir.path() / "main.kolvane" / "state",
                  SerializeState(shipped, build.doc.dir.str()));
  ASSERT_TRUE(build.Build().ok);
  // The two PDFs and main-kolvane.tex. Had the build carried the three shipped lines on, there
  // would be six.
  EXPECT_EQ(3u, build.State().outputs.size());
  EXPECT_TRUE(CleanBuildPdfs(build.doc.master(), [](const std::string&) {}));
  EXPECT_FALSE(fs::exists(build.doc.dir.path() / "a.pdf"));
  EXPECT_FALSE(fs::exists(build.doc.dir.path() / "chap/b.pdf"));
  EXPECT_FALSE(fs::exists(build.doc.dir.path() / "main-kolvane.tex"));
  EXPECT_TRUE(fs::exists(outside.path() / "victim.pdf"));

  // A build directory planted as a link is not followed.
  fs::remove_all(build.doc.dir.path() / "main.kolvane");
  // The link leads to the directory that holds victim.pdf, so following it would put cleaning to
  // work outside the document.
  fs::create_directory_symlink(outside.path(), build.doc.dir.path() / "main.kolvane");
  said.clear();
  // Unlike the shipped state file above, a build directory that is a link makes the call fail,
  // with one line that says why.
  EXPECT_FALSE(CleanBuildPdfs(build.doc.master(),
                              [&said](const std::string& line) { said.push_back(line); }));
  EXPECT_EQ(std::vector<std::string>{(build.doc.dir.path() / "main.kolvane").string() +
                                     " is not a directory kolvane made; left as it is"},
            said);
}

TEST(BuildStagesTest, ALinkPlantedInTheBuildDirectoryIsRefused) {
  KOLVANE_SKIP_ON_WINDOWS();
  const struct {
    const char* name;
    bool builtBefore;  // and a drawing edited since, keeping its box: no latex run is needed
    const char* link;
    std::function<void(const fs::path& link, const fs::path& outside)> plant;
  } cases[] = {
      {"a log latex would write through", false, "latex.out",
       [](const fs::path& link, const fs::path& outside) {
         // No build has run in this case, so the build directory does not exist yet; making chap
         // inside it creates it on the way.
         fs::create_directories(link.parent_path() / "chap");
         fs::create_symlink(outside / ".bashrc", link);
       }},
      {"the page cache, whose pruning would remove what it leads to", true, "page-cache",
       [](const fs::path& link, const fs::path& outside) {
         // The real cache directory has to go first, as the link takes its name.
         fs::remove_all(link);
         fs::create_directory_symlink(outside, link);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedTempDir outside("kolvane victims");
    test::WriteFile(outside.path() / ".bashrc", "alias ls='ls -F'\n");
    TwoFigureBuild build;
    const fs::path work = build.doc.dir.path() / "main.kolvane";
    // The edit gives the build work to do, yet with the box kept it would go past latex. The
    // refusal has to come on that way too.
    if (c.builtBefore) {
      ASSERT_TRUE(build.Build().ok);
      test::WriteFile(build.doc.dir.path() / "chap/b.eps",
                      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n% moved a line\n");
    }
    c.plant(work / c.link, outside.path());
    const BuildResult result = build.Build();
    EXPECT_FALSE(result.ok);
    // The link is found before the first tool starts, so nothing can be written through it.
    EXPECT_TRUE(build.tools.calls.empty());
    EXPECT_EQ(std::vector<std::string>{work.string() + " holds a link kolvane did not make, " +
                                       (work / c.link).string() +
                                       "; remove it, or the whole directory with kolvane build "
                                       "--clean"},
              build.messages);
    // The file reached through the link, directly or by way of the linked directory, keeps its
    // text.
    EXPECT_EQ("alias ls='ls -F'\n", test::ReadFile(outside.path() / ".bashrc"));
  }
}

TEST(BuildStagesTest, ASecondBuildOfTheDocumentAtOnceSaysSo) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  fs::create_directory(build.doc.dir.path() / "main.kolvane");
  FileLock running;
  std::string error;
  // The test takes the lock on the same file a build uses and holds it across the Build call,
  // which makes it look like a build in progress.
  ASSERT_TRUE(running.TryLock((build.doc.dir.path() / "main.kolvane" / "lock").string(), error));
  EXPECT_FALSE(build.Build().ok);
  // The second build gives up with a message before it starts a tool; it does not wait for the
  // lock.
  EXPECT_TRUE(build.tools.calls.empty());
  EXPECT_EQ(std::vector<std::string>{"another build of main.tex is running; try again once it "
                                     "has ended"},
            build.messages);
}

TEST(BuildStagesTest, GraphicsLatexFoundNoFileOfCountAndAreNamed) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // latex's own error comes first, then three pairs of lines: kolvane:missing gives a line number
  // and a name, kolvane:missing-current the source file it belongs to.
  build.tools.latexLog +=
      "./main.tex:7: LaTeX Error: File `figs/nothere' not found.\n"
      "kolvane:missing:7:figs/nothere\nkolvane:missing-current:./main.tex\n"
      "kolvane:missing:3:gone.eps\nkolvane:missing-current:chap/one.tex\n"
      "kolvane:missing:8:figs/nothere\nkolvane:missing-current:./main.tex\n";
  const BuildResult result = build.Build();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(2, result.made);
  EXPECT_EQ(4, result.total);
  EXPECT_EQ((std::vector<std::string>{
                "main.tex:7: LaTeX Error: File `figs/nothere' not found.",
                "figs/nothere: not made: latex found no file of that name (main.tex:7)",
                "gone.eps: not made: latex found no file of that name (chap/one.tex:3)"}),
            build.messages);
  ASSERT_EQ(4u, result.figures.size());
  EXPECT_EQ("figs/nothere", result.figures[2].graphic);
  EXPECT_EQ("main.tex", result.figures[2].sourceFile);
  EXPECT_EQ(7, result.figures[2].line);
  EXPECT_EQ(FigureOutcome::kFailed, result.figures[2].outcome);
  // A file that was not found has no stamp that could change when it turns up, so a complete state
  // would hide its arrival from the next build.
  EXPECT_FALSE(build.State().complete);
}

TEST(BuildStagesTest, ARunawayArgumentIsNamedWhereItBegins) {
  KOLVANE_SKIP_ON_WINDOWS();
  const std::string master =
      "\\documentclass{article}\n\\begin{document}\n\\psfrag{TAGA}{\\textbf{alpha}\n"
      "\\includegraphics{a}\n\\end{document}\n";
  struct Case {
    const char* name;
    std::string log;
    std::string message;
    bool stopped;
  } cases[] = {
      {"the file ended inside it: looked for in the file",
       "(./main.tex\n)\nRunaway argument?\n"
       "{\\textbf {alpha} \\includegraphics {a} \\end {document} \n"
       "! File ended while scanning use of \\@@@psfrag.\n<inserted text> \n\n"
       "*** (job aborted, no legal \\end found)\n",
       "main.tex:3: File ended while scanning use of \\@@@psfrag. The argument that begins here is "
       "never closed.",
       true},
      {"shown otherwise than it stands: the file's end",
       "(./main.tex\n)\nRunaway argument?\n{\\bfseries alpha\n"
       "! File ended while scanning use of \\@@@psfrag.\n\n*** (job aborted, no legal \\end "
       "found)\n",
       "main.tex:5: File ended while scanning use of \\@@@psfrag.", true},
      {"a file outside the document is not read",
       "(../elsewhere.tex\n)\nRunaway argument?\n{\\textbf {alpha} \n"
       "! File ended while scanning use of \\@@@psfrag.\n\n",
       "../elsewhere.tex: File ended while scanning use of \\@@@psfrag.", false},
      {"a paragraph ended inside it: TeX's own place",
       "(./main.tex\nRunaway argument?\n{alpha \n"
       "./main.tex:4: Paragraph ended before \\@@@psfrag was complete.\n\n",
       "main.tex:4: Paragraph ended before \\@@@psfrag was complete.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    test::WriteFile(build.doc.master(), master);
    test::WriteFile(build.doc.dir.path().parent_path() / "elsewhere.tex", master);
    build.tools.latexLog = c.log;
    const BuildResult result = build.Build();
    // Removed before the assertions: one that fails leaves the test at once, and the file would
    // stay behind outside the document's own directory.
    fs::remove(build.doc.dir.path().parent_path() / "elsewhere.tex");
    EXPECT_FALSE(result.ok);
    ASSERT_FALSE(build.messages.empty());
    EXPECT_EQ(c.message, build.messages.front());
    EXPECT_TRUE(result.counted);
    // The flag goes with the "job aborted" line, which the first two logs have and the last two
    // lack.
    EXPECT_EQ(c.stopped, result.stoppedEarly);
  }
}

TEST(BuildStagesTest, AMasterNamePdflatexCannotTakeIsRefusedAndBracesAreTaken) {
  KOLVANE_SKIP_ON_WINDOWS();
  struct Case {
    const char* name;
    const char* why;  // empty: taken
  } cases[] = {
      {"{x}.tex", "it reads a { at its start as the start of a group"},
      {"-x.tex", "it takes the name for an option"},
      {"a%b.tex", "TeX reads % as the start of a comment"},
      {"a\\b.tex", "TeX reads \\ as the start of a command"},
      {"a~b.tex", "TeX reads ~ as a command"},
      {"a\"b.tex", "TeX reads \" as a quote"},
      {"a^^7bb.tex", "TeX reads ^^ as a character code"},
      {"a  b.tex", "TeX reads two blanks as one"},
      {"a}b{c.tex", ""},
      {"x{}}{ #^.tex", ""},
  };
  // The last two names pass with unbalanced braces, a single ^ and a single blank. A { at the very
  // start, ^^ and two blanks in a row are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    const fs::path master = build.doc.dir.path() / c.name;
    fs::rename(build.doc.master(), master);
    // Options and events are set up here, because the struct's Build takes the document's usual
    // master name.
    BuildOptions options;
    options.master = master.string();
    std::vector<std::string> messages;
    BuildEvents events;
    events.message = [&messages](const BuildMessage& message) {
      if (message.kind != BuildMessage::Kind::kExplain) messages.push_back(message.text);
    };
    const BuildResult result = kolvane::Build(options, events, build.tools);
    if (*c.why != '\0') {
      EXPECT_EQ(std::vector<std::string>{"pdflatex cannot take the name \"" + std::string(c.name) +
                                         "\" (" + c.why + "); rename the master file"},
                messages);
      // The name is judged before a tool starts, so there are no calls, and `counted` stays false
      // as no figures were counted.
      EXPECT_TRUE(build.tools.calls.empty());
      EXPECT_FALSE(result.ok);
      EXPECT_FALSE(result.counted);
    } else {
      // For a name that is taken, the test goes no further than seeing latex started: the canned
      // log still speaks of main.tex.
      ASSERT_FALSE(build.tools.calls.empty());
      EXPECT_EQ("latex", build.tools.Names().front());
    }
  }
}

TEST(BuildStagesTest, AForeignPdfIsKeptUnlessForcedAndSameBytesAreLeftAlone) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  // No state records this file, and its text is not one kolvane delivered.
  test::WriteFile(build.doc.dir.path() / "a.pdf", "%PDF someone else's");
  BuildResult result = build.Build();
  // A PDF that is kept makes the result not ok and, further down, the state incomplete, so the
  // next build comes back to it even if nothing changed.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(1, result.made);
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kKept, FigureOutcome::kMade}),
            OutcomesOf(result));
  EXPECT_EQ(std::vector<std::string>{"kept a.pdf: not written by kolvane (use --force to "
                                     "replace it)"},
            build.messages);
  EXPECT_EQ("%PDF someone else's", test::ReadFile(build.doc.dir.path() / "a.pdf"));
  EXPECT_FALSE(build.State().complete);

  // Forcing replaces a.pdf. chap/b.pdf already has the bytes this build would write, so it is
  // reported as unchanged and not as made.
  result = build.Build(true);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kMade, FigureOutcome::kUnchanged}),
            OutcomesOf(result));
  EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[0]),
            test::ReadFile(build.doc.dir.path() / "a.pdf"));
}

TEST(BuildStagesTest, ABuildEndedBeforeItsStateWasSavedLeavesItsPdfsKolvanes) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  ASSERT_TRUE(build.Build().ok);
  // The next build writes other PDFs, and cannot save its state: as a build killed between the
  // two, or on a full disk.
  build.tools.pagePdfs[0] = build.tools.pagePdfs[1];
  // The edit gives the build a reason to run, and without the page cache the changed page PDFs are
  // asked for again instead of the earlier ones being reused.
  test::WriteFile(build.doc.master(), "\\documentclass{article}\n% edited\n");
  fs::remove_all(build.doc.dir.path() / "main.kolvane" / "page-cache");
  const fs::path state = build.doc.dir.path() / "main.kolvane" / "state";
  // The earlier state is kept aside, to be put back after the failed build; the directory made
  // below in its place is what keeps the new state from being saved.
  const std::string saved = test::ReadFile(state);
  fs::remove(state);
  fs::create_directories(state / "in the way");
  EXPECT_FALSE(build.Build().ok);
  // The new PDF has been delivered although the build failed, so the file on disk and the state
  // put back below no longer agree.
  EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[0]),
            test::ReadFile(build.doc.dir.path() / "a.pdf"));
  // The state of the build before, which records the PDFs it wrote, not these.
  fs::remove_all(state);
  test::WriteFile(state, saved);
  build.messages.clear();
  // Going by the restored stamps alone, a.pdf would count as changed by the user and be kept with
  // a message. The empty list shows that the build still knows it for its own, and "delivering"
  // must be gone once a build has ended well.
  const BuildResult result = build.Build();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(std::vector<std::string>{}, build.messages) << "no PDF of ours is taken for the user's";
  EXPECT_FALSE(fs::exists(build.doc.dir.path() / "main.kolvane" / "delivering"));
}

TEST(BuildStagesTest, APdfOfOursTheUserChangedIsKeptUnlessForced) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  ASSERT_TRUE(build.Build().ok);
  // An annotation appended by a viewer: the page's mark stays, the bytes are not the build's.
  const fs::path pdf = build.doc.dir.path() / "a.pdf";
  const std::string annotated = test::ReadFile(pdf) + "4 0 obj\n<</Type/Annot>>\nendobj\n";
  test::WriteFile(pdf, annotated);
  // The inputs are as they were; the changed output is what gives this build a reason to run.
  BuildResult result = build.Build();
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kKept, FigureOutcome::kUnchanged}),
            OutcomesOf(result));
  // The wording differs from the one for a PDF that was not kolvane's to begin with: here the file
  // is known, but its bytes are not the ones written.
  EXPECT_EQ(std::vector<std::string>{"kept a.pdf: changed since kolvane wrote it (use --force to "
                                     "replace it)"},
            build.messages);
  EXPECT_EQ(annotated, test::ReadFile(pdf));
  result = build.Build(true);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(test::DeliveredPdf(build.tools.pagePdfs[0]), test::ReadFile(pdf));
}

TEST(BuildStagesTest, FailuresOfTheToolsLeaveTheStateIncomplete) {
  KOLVANE_SKIP_ON_WINDOWS();
  struct Case {
    const char* name;
    int latexExit, dvipsExit, gsExit;
    int pages;  // in the PostScript
    std::vector<std::string> messages;
    int made;
  } cases[] = {
      {"latex exits with an error but leaves its pages", 1, 0, 0, 2, {}, 2},
      // LaTeX's "Temporary page!" for what a package left at the end holds no graphic.
      {"a page without a graphic at the end", 0, 0, 0, 3, {}, 2},
      {"dvips fails",
       0,
       1,
       0,
       2,
       {"dvips failed (exit status 1); see {work}/dvips.out",
        "a.eps: not made: no page was "
        "converted",
        "chap/b.eps: not made: no page was converted"},
       0},
      {"dvips writes fewer pages than latex shipped",
       0,
       0,
       0,
       1,
       {"dvips wrote 1 pages where latex shipped 2", "a.eps: not made: no page was converted",
        "chap/b.eps: not made: no page was converted"},
       0},
      {"gs fails",
       0,
       0,
       1,
       2,
       {"a.eps: not made: Ghostscript failed on its PostScript; see {work}/pages/gs0.out",
        "chap/b.eps: not made: Ghostscript failed on its PostScript; see {work}/pages/gs1.out"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFigureBuild build;
    build.tools.latexExit = c.latexExit;
    build.tools.dvipsExit = c.dvipsExit;
    build.tools.gsExit = c.gsExit;
    // latex's log speaks of two pages. A third in the PostScript is let through, as it belongs to
    // no figure; with one page too few neither figure is converted, not even the one whose page is
    // there.
    build.tools.postscript = test::FakePostScript(c.pages);
    const BuildResult result = build.Build();
    const std::string work = (build.doc.dir.path() / "main.kolvane").string();
    std::vector<std::string> messages;
    for (std::string message : build.messages) {
      // The temporary directory has another name on each run, so its path is replaced by the
      // {work} the table uses. One replacement is enough, as the expected messages hold it at most
      // once.
      if (const size_t at = message.find(work); at != std::string::npos)
        message.replace(at, work.size(), "{work}");
      messages.push_back(message);
    }
    EXPECT_EQ(c.messages, messages);
    EXPECT_EQ(c.made, result.made);
    // The table has 2 or 0 figures made, so 2 stands for a run in which no figure failed. The
    // first case belongs there: latex's exit status of 1 alone leaves the build ok and its state
    // complete.
    EXPECT_EQ(c.made == 2, result.ok);
    EXPECT_EQ(c.made == 2, build.State().complete);
  }
}

TEST(BuildStagesTest, ACancelledBuildStopsAndSaysSo) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  Cancellation cancel;
  // Requested before the build begins. latex still shows among the calls, but no dvips follows it
  // and no PDF is written.
  cancel.Request();
  BuildOptions options;
  options.master = build.doc.master();
  options.cancel = &cancel;
  const BuildResult result = Build(options, {}, build.tools);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(std::vector<std::string>{"latex"}, build.tools.Names());
  EXPECT_FALSE(fs::exists(build.doc.dir.path() / "a.pdf"));
}

TEST(BuildStagesTest, TheToolsSettingsComeWithEveryTool) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  build.Build();
  ASSERT_FALSE(build.tools.calls.empty());
  // TeX breaks log lines at 79 characters by default; a large max_print_line keeps long names
  // whole for the build to read. The other two widen the context of error messages and keep TeX's
  // rule that half_error_line be at most error_line - 15, here 239.
  const std::vector<std::string> texSettings = {"max_print_line=100000", "error_line=254",
                                                "half_error_line=238"};
  for (const Program& call : build.tools.calls) {
    SCOPED_TRACE(call.argv.front());
    // Checked before begin() + 3 is formed, which needs three entries.
    ASSERT_LE(texSettings.size(), call.environment.size());
    EXPECT_EQ(texSettings,
              std::vector<std::string>(call.environment.begin(), call.environment.begin() + 3));
    // Ghostscript runs where its pages go, on names relative to it.
    EXPECT_EQ(call.argv.front() == "gs" ? (build.doc.dir.path() / "main.kolvane" / "pages").string()
                                        : build.doc.dir.path().string(),
              call.workingDir);
  }
  // dvips finds what latex wrote into the build directory for it.
  const Program& dvips = build.tools.calls[1];
  const std::string work = (build.doc.dir.path() / "main.kolvane").string();
  // dvips gets the settings common to the TeX tools first; what follows after that many entries is
  // its own.
  const auto tex = static_cast<std::ptrdiff_t>(TexEnvironment().size());
  ASSERT_LE(tex, static_cast<std::ptrdiff_t>(dvips.environment.size()));
  const std::vector<std::string> own(dvips.environment.begin() + tex, dvips.environment.end());
  ASSERT_EQ(3u, own.size());
  // rfind at position 0 tests for a prefix: the build directory is searched first, and the ':'
  // behind it shows that the search does not end there.
  EXPECT_EQ(0u, own[0].rfind("TEXPICTS=" + work + ":", 0)) << own[0];
  EXPECT_EQ(0u, own[1].rfind("DVIPSHEADERS=" + work + ":", 0));
  // kpathsea names what dvips reads.
  EXPECT_EQ("KPATHSEA_DEBUG=4", own[2]);
}

TEST(BuildStagesTest, NoToolTakesTheUsersSettingsThatLetADocumentOut) {
  KOLVANE_SKIP_ON_WINDOWS();
  // Lives to the end of the test, so that its settings are in place for both rounds of the loop.
  const test::CarelessUser user;
  for (const bool shellEscape : {false, true}) {
    SCOPED_TRACE(shellEscape ? "--shell-escape" : "by default");
    TwoFigureBuild build;
    BuildOptions options;
    options.master = build.doc.master();
    options.shellEscape = shellEscape;
    // pdflatex cannot start under FakeTexRunner, once the figures are built.
    EXPECT_FALSE(BuildAndTypeset(options, {}, build.tools).typeset);
    // The values of TeX's shell_escape: t for on, f for off, p for the restricted list of
    // commands. The option changes latex from f to t and pdflatex from p to t; dvips and gs stay
    // at f either way.
    const struct {
      const char* tool;
      std::string shellEscape;
    } cases[] = {
        {"latex", shellEscape ? "t" : "f"},
        {"dvips", "f"},
        {"gs", "f"},
        {"pdflatex", shellEscape ? "t" : "p"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.tool);
      // The first call of each name is looked at, so that further runs of the same tool do not
      // matter.
      const auto call = std::find_if(build.tools.calls.begin(), build.tools.calls.end(),
                                     [&](const Program& p) { return p.argv.front() == c.tool; });
      ASSERT_NE(build.tools.calls.end(), call);
      EXPECT_EQ(test::CarelessUser::Undone(c.shellEscape), test::CarelessUser::Seen(*call));
    }
    // latex's own option agrees, and comes before anything of the document's.
    const Program& latex = build.tools.calls.front();
    ASSERT_LT(2u, latex.argv.size());
    EXPECT_EQ(shellEscape ? "-shell-escape" : "-no-shell-escape", latex.argv[2]);
  }
}

TEST(BuildStagesTest, AnEditOfAFileDvipsReadIsAChange) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  const fs::path header = build.doc.dir.path() / "hdr.ps";
  const fs::path work = build.doc.dir.path() / "main.kolvane";
  test::WriteFile(header, "/kvword (one) def\n");
  // `\special{header=hdr.ps}`: latex never reads the file, dvips does.
  build.tools.dvipsOutput =
      "kdebug:fopen(./hdr.ps, rb) => 0x55ec616b3570\n"
      "kdebug:fopen(" +
      (work / "main.dvi").string() +
      ", rb) => 0x55\n"
      "dvips: a line of its own\n";
  // The canned output has two kdebug lines for files dvips opened and one line of its own. hdr.ps
  // has to become an input and main.dvi, which lies in the build directory, has not; dvips.out
  // keeps the third line alone.
  ASSERT_TRUE(build.Build().ok);
  std::vector<std::string> inputs;
  for (const FileStamp& stamp : build.State().inputs) inputs.push_back(stamp.path);
  EXPECT_NE(inputs.end(), std::find(inputs.begin(), inputs.end(), header.string()));
  EXPECT_EQ(inputs.end(), std::find(inputs.begin(), inputs.end(), (work / "main.dvi").string()));
  EXPECT_EQ("dvips: a line of its own\n", test::ReadFile(work / "dvips.out"));
  // The companion has pdflatex open the graphics and the header, never the build's own files.
  const std::string data = test::ReadFile(work / "figures.tex");
  EXPECT_NE(std::string::npos, data.find("\\kolvanesource{./a.eps}\n"
                                         "\\kolvanesource{./chap/b.eps}\n"
                                         "\\kolvanesource{./hdr.ps}\n"))
      << data;
  EXPECT_EQ(std::string::npos, data.find("main.dvi")) << data;
  // Shows that the added input by itself does not keep the build from being up to date, so the run
  // below comes from the edit.
  ASSERT_TRUE(build.Build().upToDate);

  test::WriteFile(header, "/kvword (two) def\n");
  const BuildResult result = build.Build();
  EXPECT_FALSE(result.upToDate);
  EXPECT_TRUE(result.ok);
  ASSERT_FALSE(build.tools.calls.empty());
  // latex runs although it did not read the header: the shortcut past it holds for graphics that
  // keep their box, not for other inputs.
  EXPECT_EQ("latex", build.tools.Names().front());
}

TEST(BuildStagesTest, TheDocumentsAuxFilesAreReadFromItsAuxDirectory) {
  KOLVANE_SKIP_ON_WINDOWS();
  TwoFigureBuild build;
  const fs::path work = build.doc.dir.path() / "main.kolvane";
  // Two main.aux files with different labels, this one beside the master and one in out, so that
  // the text found in the build directory tells which of them was taken.
  test::WriteFile(build.doc.dir.path() / "main.aux", "\\newlabel{stale}{{9}{9}}\n");
  fs::create_directories(build.doc.dir.path() / "out" / "chap");
  // The \@input line names a second aux file, which has to come along under the same relative
  // name, chap/one.aux.
  test::WriteFile(build.doc.dir.path() / "out" / "main.aux",
                  "\\newlabel{fresh}{{1}{1}}\n\\@input{chap/one.aux}\n");
  test::WriteFile(build.doc.dir.path() / "out" / "chap" / "one.aux", "\\newlabel{ch}{{2}{2}}\n");
  BuildOptions options;
  options.master = build.doc.master();
  // Changes the aux directory between calls and leaves the other options as they are, so a build
  // that is not up to date can be put down to that directory.
  auto buildWith = [&](const std::string& auxDir) {
    options.auxDir = auxDir;
    build.tools.calls.clear();
    return kolvane::Build(options, {}, build.tools);
  };
  // latexmk names the directory with a separator at its end.
  ASSERT_TRUE(buildWith((build.doc.dir.path() / "out/").string()).ok);
  EXPECT_EQ("\\newlabel{fresh}{{1}{1}}\n\\@input{chap/one.aux}\n",
            test::ReadFile(work / "main.aux"));
  EXPECT_EQ("\\newlabel{ch}{{2}{2}}\n", test::ReadFile(work / "chap" / "one.aux"));
  // Without the separator at the end it is the same directory, so there is nothing to do.
  EXPECT_TRUE(buildWith((build.doc.dir.path() / "out").string()).upToDate);
  // Beside the master again: another document's labels, so the build is not up to date.
  EXPECT_FALSE(buildWith("").upToDate);
  EXPECT_EQ("\\newlabel{stale}{{9}{9}}\n", test::ReadFile(work / "main.aux"));
  // The directory beside the master is now the one the last build used, so asking for it once more
  // finds no change.
  EXPECT_TRUE(buildWith("").upToDate);
}

// What a build returned together with the messages it gave, reasons for running tools left out.
struct Outcome {
  BuildResult result;
  std::vector<std::string> messages;
};

// Calls Build without a runner of its own, so the fake tools play no part. The tests that use it
// expect the build to end before a tool runs: no master file, a build directory in the way, no
// latex on PATH.
Outcome BuildQuietly(const std::string& master) {
  Outcome run;
  BuildOptions options;
  options.master = master;
  BuildEvents events;
  events.message = [&run](const BuildMessage& message) {
    if (message.kind != BuildMessage::Kind::kExplain) run.messages.push_back(message.text);
  };
  run.result = Build(options, events);
  return run;
}

TEST(BuildTest, BadInputGetsOneClearLine) {
  test::ScopedTempDir dir("kolvane build");
  const std::string missing = (dir.path() / "nothing.tex").string();
  Outcome run = BuildQuietly(missing);
  EXPECT_FALSE(run.result.ok);
  EXPECT_EQ(std::vector<std::string>{"cannot read \"" + missing + "\": no such file"},
            run.messages);
  // A master that does not exist leaves no build directory behind.
  EXPECT_FALSE(fs::exists(dir.path() / "nothing.kolvane"));

#ifndef _WIN32
  // A build directory planted as a link is not followed.
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}");
  fs::create_directory_symlink(elsewhere, dir.path() / "main.kolvane");
  run = BuildQuietly((dir.path() / "main.tex").string());
  EXPECT_EQ(std::vector<std::string>{(dir.path() / "main.kolvane").string() +
                                     " is in the way: it is not a directory kolvane made"},
            run.messages);
  // Nothing was written through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  std::string message;
  // Cleaning refuses the link as well, and the directory it leads to stays.
  EXPECT_FALSE(CleanBuild((dir.path() / "main.tex").string(), message));
  EXPECT_TRUE(fs::exists(elsewhere));
#endif
}

TEST(BuildTest, MissingLatexIsNamed) {
#ifdef _WIN32
  GTEST_SKIP() << "sets PATH with setenv; the Windows form is "
                  "WindowsBuildTest.MissingToolsAreNamed";
#else
  test::ScopedTempDir dir("kolvane build");
  test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}");
  // Copied into a string, because setenv may invalidate the pointer getenv returned. A PATH that
  // was not set comes back as an empty one.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The directory does not exist, so a search along this PATH finds no program at all.
  setenv("PATH", (dir.path() / "no bin").c_str(), 1);
  const Outcome run = BuildQuietly((dir.path() / "main.tex").string());
  // Put back before the checks, since tests that follow in the same process need the real PATH.
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_FALSE(run.result.ok);
  EXPECT_EQ(std::vector<std::string>{"cannot run latex: not found on PATH"}, run.messages);
#endif
}

}  // namespace
}  // namespace kolvane
