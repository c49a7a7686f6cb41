#include "build_summary.h"

#include <gtest/gtest.h>

namespace kolvane {
namespace {

using Outcomes = std::vector<FigureOutcome>;

BuildResult Built(const Outcomes& outcomes, bool upToDate = false, bool stoppedEarly = false) {
  BuildResult result;
  result.counted = true;
  result.upToDate = upToDate;
  result.stoppedEarly = stoppedEarly;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    FigureReport report;
    report.graphic = "f" + std::to_string(i) + ".eps";
    report.pdf = "f" + std::to_string(i) + ".pdf";
    report.outcome = outcomes[i];
    result.figures.push_back(report);
  }
  return result;
}

TEST(BuildSummaryTest, TheFiguresLineCountsEachOutcomeAndNamesTheToolsThatRan) {
  constexpr auto kMade = FigureOutcome::kMade, kSame = FigureOutcome::kUnchanged,
                 kKept = FigureOutcome::kKept, kFailed = FigureOutcome::kFailed;
  const std::vector<std::string> all = {"latex", "dvips", "gs"};
  const struct {
    BuildResult build;
    std::vector<std::string> tools;
    std::string line;
  } cases[] = {
      {Built(Outcomes(5, kSame), true), {}, "5 figures up to date"},
      {Built({kSame}, true), {}, "1 figure up to date"},
      {Built({kMade, kSame}), all, "1 figure made, 1 unchanged (latex, dvips, gs ran)"},
      {Built({kMade, kSame, kSame, kSame, kFailed}), all,
       "1 figure made, 3 unchanged, 1 failed (latex, dvips, gs ran)"},
      {Built({kSame, kKept, kSame}),
       {"latex", "dvips"},
       "2 figures unchanged, 1 kept (latex, dvips ran)"},
      // Only an EPS changed: no latex; the order is the build's, not the tools' first start.
      {Built({kMade, kMade}), {"gs", "dvips"}, "2 figures made (dvips, gs ran)"},
      {Built({kFailed, kFailed}), {"dvips", "gs", "pdflatex"}, "2 figures failed (dvips, gs ran)"},
      {Built({}), {"latex"}, "no EPS or PS figure (latex ran)"},
      {Built({kMade}, false, true), all,
       "1 figure made before latex stopped (latex, dvips, gs ran)"},
      {Built({}, false, true), {"latex"}, "no figure made: latex stopped before the first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    FiguresBuilt built;
    AddBuild(built, c.build);
    EXPECT_EQ(c.line, FiguresLine(built, c.tools));
  }

  BuildResult unread;  // latex never read the document
  FiguresBuilt built;
  AddBuild(built, unread);
  EXPECT_EQ("", FiguresLine(built, {}));
}

TEST(BuildSummaryTest, AFigureAnEarlierBuildMadeStaysMade) {
  // --pdf: the build before pdflatex makes f0, the one after finds it as it left it and makes
  // f1, whose label's reference is now resolved; the last has nothing to do.
  FiguresBuilt built;
  AddBuild(built, Built({FigureOutcome::kMade, FigureOutcome::kUnchanged}));
  AddBuild(built, Built({FigureOutcome::kUnchanged, FigureOutcome::kMade}));
  AddBuild(built, Built({FigureOutcome::kUnchanged, FigureOutcome::kUnchanged}, true));
  EXPECT_EQ("2 figures made (latex ran)", FiguresLine(built, {"latex", "pdflatex"}));

  // A figure made, then failing, failed; every build up to date is up to date.
  FiguresBuilt failing;
  AddBuild(failing, Built({FigureOutcome::kMade}));
  AddBuild(failing, Built({FigureOutcome::kFailed}));
  EXPECT_EQ("1 figure failed", FiguresLine(failing, {}));
  FiguresBuilt quiet;
  AddBuild(quiet, Built({FigureOutcome::kUnchanged}, true));
  AddBuild(quiet, Built({FigureOutcome::kUnchanged}, true));
  EXPECT_EQ("1 figure up to date", FiguresLine(quiet, {}));
}

TEST(BuildSummaryTest, TheTypesetLineNamesTheRunsAndTheToolsBetweenThem) {
  EXPECT_EQ("main.pdf typeset (1 pdflatex run)", TypesetLine("main.pdf", 1, {"pdflatex"}));
  EXPECT_EQ(
      "main.pdf typeset (3 pdflatex runs, bibtex, makeindex)",
      TypesetLine("main.pdf", 3, {"latex", "dvips", "pdflatex", "gs", "bibtex", "makeindex"}));
}

}  // namespace
}  // namespace kolvane
