/*
 * Runs DeliverFigures on a small document in a temporary directory, with fake page PDFs in place
 * of Ghostscript's. The Pages fixture builds a plan and a page split that would succeed; each test
 * then changes one part, such as the PDF already at the target, a sibling's record, file times or
 * a failure, and looks at outcomes, messages and bytes on disk. Several tests deliver more than
 * once on the same fixture, so what an earlier delivery left on disk is the starting point of the
 * next.
 */
#include "docbuild/delivery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_tex_runner.h"
#include "test_support.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// A document whose graphics a.eps and b.eps each have a page that Ghostscript wrote, and
/// their planned figures.
struct Pages {
  // The members below are initialized before this body runs, so `dir` and `paths` can be used
  // here.
  Pages() {
    test::WriteFile(dir.path() / "main.tex", "\\documentclass{article}\n");
    fs::create_directories(paths.pages);
    split.converted = true;
    const char* names[] = {"a", "b"};
    for (int page = 1; page <= 2; ++page) {
      const std::string name = names[page - 1];
      test::WriteFile(dir.path() / (name + ".eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
      // The name goes into the fake PDF, so that the two pages differ in their bytes and one can
      // stand for another look of the other.
      pagePdfs.push_back(test::FakePagePdf(100, 50, name));
      split.pdfs.push_back(paths.pages / (name + ".pdf"));
      test::WriteFile(split.pdfs.back(), pagePdfs.back());
      PlannedFigure figure;
      figure.display = name + ".eps";
      figure.source = dir.path() / figure.display;
      figure.target = dir.path() / (name + ".pdf");
      PageUse use;
      use.page = page;
      use.line = 4 + page;
      use.currentFile = "main.tex";
      use.box = {0, 0, 100, 50};
      figure.uses.push_back(use);
      figures.push_back(figure);
    }
    // One entry for each page, at its default: no margins, no failure, no bitmap fonts. A test
    // sets just the entry it needs.
    split.margins.resize(2);
    split.failures.resize(2);
    split.bitmapFonts.resize(2);
  }
  // Clears `done` first, so it holds the progress of the latest delivery alone.
  Delivery Deliver(bool force = false, const std::vector<FileStamp>& recorded = {}) {
    done.clear();
    return DeliverFigures(figures, split, log, recorded, force, paths,
                          [this](int figuresDone) { done.push_back(figuresDone); });
  }
  fs::path Target(size_t figure) const { return figures[figure].target; }

  // Must stay above `paths`, whose initializer uses it: members are initialized in the order they
  // are declared.
  test::ScopedTempDir dir{"kolvane delivery"};
  BuildPaths paths = BuildPathsFor((dir.path() / "main.tex").string());
  std::vector<PlannedFigure> figures;
  std::vector<std::string> pagePdfs;
  PageSplit split;
  LatexLog log;
  std::vector<int> done;
};

/// Each message as "[figure] text", its kind first: what the window files it under.
std::vector<std::string> Said(const Delivery& delivery) {
  // Only warnings get a prefix; a message of another kind starts at its bracket.
  std::vector<std::string> said;
  for (const BuildMessage& message : delivery.messages)
    said.push_back(std::string(message.kind == BuildMessage::Kind::kWarning ? "warning " : "") +
                   "[" + message.figure + "] " + message.text);
  return said;
}

std::vector<FigureOutcome> OutcomesOf(const Delivery& delivery) {
  std::vector<FigureOutcome> outcomes;
  for (const FigureReport& report : delivery.reports) outcomes.push_back(report.outcome);
  return outcomes;
}

TEST(DeliveryTest, APdfNotOursIsKeptUntilForcedAndOursEditedSinceIsKept) {
  KOLVANE_SKIP_ON_WINDOWS();
  Pages pages;
  test::WriteFile(pages.Target(0), "%PDF-1.4 someone else's");
  Delivery delivery = pages.Deliver();
  // The kept a.pdf does not hold up b.pdf, which is written in the same run.
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kKept, FigureOutcome::kMade}),
            OutcomesOf(delivery));
  EXPECT_EQ(1, delivery.made);
  EXPECT_EQ(std::vector<std::string>{"[a.eps] kept a.pdf: not written by kolvane (use --force to "
                                     "replace it)"},
            Said(delivery));
  EXPECT_EQ(std::vector<std::string>{"kept a.pdf: not written by kolvane (use --force to replace "
                                     "it)"},
            delivery.reports[0].messages);
  EXPECT_EQ("%PDF-1.4 someone else's", test::ReadFile(pages.Target(0)));
  // Only the PDF written counts as ours, and only its use goes to the companion.
  ASSERT_EQ(1u, delivery.written.size());
  EXPECT_EQ(pages.Target(1).string(), delivery.written[0].path);
  ASSERT_EQ(1u, delivery.companion.size());
  EXPECT_EQ(2, delivery.companion[0].page);
  // The 0 comes before the first figure, and the kept figure counts as done like the other.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), pages.done);

  // Force replaces a.pdf, but b.pdf already holds the right bytes from the first delivery and is
  // reported unchanged.
  delivery = pages.Deliver(true);
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kMade, FigureOutcome::kUnchanged}),
            OutcomesOf(delivery));
  EXPECT_EQ(2, delivery.made);
  EXPECT_TRUE(delivery.messages.empty());
  EXPECT_EQ(pages.pagePdfs[0], test::ReadFile(pages.Target(0)));

  // An annotation added by a viewer: still ours by its mark, but no longer what was recorded.
  const std::vector<FileStamp> recorded = delivery.written;
  // Appending leaves the start of the file as it was, while the whole no longer has the recorded
  // hash.
  const std::string annotated = pages.pagePdfs[0] + "9 0 obj\n<</Type/Annot>>\nendobj\n";
  test::WriteFile(pages.Target(0), annotated);
  delivery = pages.Deliver(false, recorded);
  EXPECT_EQ(FigureOutcome::kKept, delivery.reports[0].outcome);
  EXPECT_EQ(std::vector<std::string>{"[a.eps] kept a.pdf: changed since kolvane wrote it (use "
                                     "--force to replace it)"},
            Said(delivery));
  EXPECT_EQ(annotated, test::ReadFile(pages.Target(0)));
}

TEST(DeliveryTest, APdfAnotherMastersBuildWroteIsReplacedWithAWordWhereItsLookDiffers) {
  KOLVANE_SKIP_ON_WINDOWS();
  Pages pages;
  // Holds the stamp of a.pdf as main.tex's build wrote it, which the sibling's writes below make
  // out of date.
  std::vector<FileStamp> recorded = pages.Deliver().written;
  // slides.tex beside main.tex uses a.eps too, with other labels, and its build wrote a.pdf.
  auto slidesWrite = [&](const std::string& bytes) {
    // The stamp is taken after the write, so it describes the file as it is when the delivery
    // looks for a sibling's record.
    test::WriteFile(pages.Target(0), bytes);
    SiblingOutput sibling{"slides.tex", {}};
    EXPECT_TRUE(StampFile(pages.Target(0).string(), sibling.written));
    return std::vector<SiblingOutput>{sibling};
  };
  // The bytes of b's page serve as the other look of a.eps.
  std::vector<SiblingOutput> siblings = slidesWrite(pages.pagePdfs[1]);
  // The sibling's stamp is used in place of the outdated one in `recorded`; with the latter, a.pdf
  // would look edited and be kept. The empty progress function is not called.
  Delivery delivery = DeliverFigures(pages.figures, pages.split, pages.log, recorded, false,
                                     pages.paths, {}, nullptr, siblings);
  EXPECT_EQ(FigureOutcome::kMade, delivery.reports[0].outcome) << "not taken for the user's";
  EXPECT_EQ(pages.pagePdfs[0], test::ReadFile(pages.Target(0)));
  EXPECT_EQ(std::vector<std::string>{"warning [a.eps] a.pdf is also made by slides.tex, with "
                                     "another look of a.eps: each build replaces the other's; "
                                     "give one of them a copy of the graphic of its own"},
            Said(delivery));
  // The same look: one PDF for both, and nothing to say.
  siblings = slidesWrite(pages.pagePdfs[0]);
  // The sibling's bytes equal this build's, so a.pdf is not replaced, though `recorded` still
  // knows it by its earlier stamp.
  delivery = DeliverFigures(pages.figures, pages.split, pages.log, recorded, false, pages.paths, {},
                            nullptr, siblings);
  EXPECT_EQ(FigureOutcome::kUnchanged, delivery.reports[0].outcome);
  EXPECT_TRUE(delivery.messages.empty());
}

// The PDF already holds its bytes: they stay, but it is made newer than a graphic saved after
// it, so that make and pdflatex do not take it for stale.
TEST(DeliveryTest, TheSameBytesAreLeftAsTheyAreButNewerThanTheirGraphic) {
  KOLVANE_SKIP_ON_WINDOWS();
  const auto now = fs::file_time_type::clock::now();
  // Times an hour apart leave no doubt which file is newer, however coarsely the file system
  // stores them.
  const struct {
    const char* name;
    fs::file_time_type graphic, pdf;
    bool touched;
  } cases[] = {
      {"the graphic saved since", now - std::chrono::hours(1), now - std::chrono::hours(2), true},
      {"the PDF newer already", now - std::chrono::hours(2), now - std::chrono::hours(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so that neither times nor PDFs carry over to the next.
    Pages pages;
    test::WriteFile(pages.Target(0), pages.pagePdfs[0]);
    // Set after the files are written, since writing them would give them the present time again.
    fs::last_write_time(pages.figures[0].source, c.graphic);
    fs::last_write_time(pages.Target(0), c.pdf);
    const Delivery delivery = pages.Deliver();
    EXPECT_EQ(FigureOutcome::kUnchanged, delivery.reports[0].outcome);
    EXPECT_EQ(pages.pagePdfs[0], test::ReadFile(pages.Target(0)));
    // The touched PDF only has to be newer than its graphic, since its exact time is not known
    // here. The other must keep its time to the tick.
    if (c.touched)
      EXPECT_GT(fs::last_write_time(pages.Target(0)), c.graphic);
    else
      EXPECT_EQ(c.pdf, fs::last_write_time(pages.Target(0)));
    // An unchanged PDF is stamped as well as a written one, so the next build still finds a record
    // of it.
    ASSERT_EQ(2u, delivery.written.size());
    EXPECT_EQ(pages.Target(0).string(), delivery.written[0].path);
  }
}

TEST(DeliveryTest, EachFigureFailsOrWarnsByItsName) {
  KOLVANE_SKIP_ON_WINDOWS();
  Pages pages;
  // One failure comes from the plan and one from the page split, to show that both end in the same
  // form of message.
  pages.figures[0].failure = "a LaTeX error in this figure (see above)";
  pages.split.failures[1] = "Ghostscript failed on its PostScript";
  // Written with "./" as latex may name the file, yet it must be matched to the figure displayed
  // as b.eps.
  pages.log.undefined.push_back({"Reference", "fig:x", 9, "./b.eps"});
  // b.eps gives its warning before its failure, and the warning takes main.tex from the figure's
  // use but 9 from the log.
  Delivery delivery = pages.Deliver();
  EXPECT_EQ((std::vector<std::string>{
                "[a.eps] a.eps: not made: a LaTeX error in this figure (see above)",
                "warning [b.eps] b.eps: its labels refer to `fig:x' (main.tex:9), which the "
                "document's .aux file does not define yet: run pdflatex, then kolvane build again",
                "[b.eps] b.eps: not made: Ghostscript failed on its PostScript"}),
            Said(delivery));
  EXPECT_EQ((std::vector<FigureOutcome>{FigureOutcome::kFailed, FigureOutcome::kFailed}),
            OutcomesOf(delivery));
  EXPECT_EQ(0, delivery.made);
  // Holds although the figure with the undefined reference was itself not made.
  EXPECT_TRUE(delivery.unresolved);
  EXPECT_TRUE(delivery.written.empty());
  EXPECT_FALSE(fs::exists(pages.Target(0)));

  // The plan's failure would be reported ahead of the missing conversion, so it has to go first.
  pages.figures[0].failure.clear();
  pages.split.converted = false;
  delivery = pages.Deliver();
  EXPECT_EQ("[a.eps] a.eps: not made: no page was converted", Said(delivery).front());
}

}  // namespace
}  // namespace kolvane
