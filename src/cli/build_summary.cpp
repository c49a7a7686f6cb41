/*
 * Turns the results of one command's builds, and the names of the tools that ran, into the short
 * lines printed at the end. AddBuild folds the builds into a FiguresBuilt in the order they ran,
 * and FiguresLine reads outcomes and flags from it; TypesetLine needs none of that state. The
 * tools are split between the two lines: latex, dvips and gs belong to the figures, and the others
 * except pdflatex, whose runs are counted, to the typesetting.
 */
#include "build_summary.h"

#include <algorithm>

namespace kolvane {
namespace {

bool IsFigureTool(const std::string& tool) {
  return tool == "latex" || tool == "dvips" || tool == "gs";
}

int CountOf(const std::vector<FigureReport>& figures, FigureOutcome outcome) {
  return static_cast<int>(
      std::count_if(figures.begin(), figures.end(),
                    [outcome](const FigureReport& report) { return report.outcome == outcome; }));
}

std::string Figures(int count) {
  return std::to_string(count) + (count == 1 ? " figure" : " figures");
}

}  // namespace

void AddBuild(FiguresBuilt& built, const BuildResult& build) {
  built.counted = build.counted;
  built.stoppedEarly = build.stoppedEarly;
  // Once one build has started a tool this stays false, whereas the two flags above follow the
  // latest build alone.
  built.upToDate = built.upToDate && build.upToDate;
  std::vector<FigureReport> figures = build.figures;
  for (FigureReport& report : figures) {
    if (report.outcome != FigureOutcome::kUnchanged) continue;
    // A figure made by the first build and unchanged in the second still counts as made, if both
    // its graphic and its PDF match. Looking at the previous list is enough, because kMade is
    // carried forward each time.
    const bool madeBefore = std::any_of(
        built.figures.begin(), built.figures.end(), [&report](const FigureReport& earlier) {
          return earlier.outcome == FigureOutcome::kMade && earlier.graphic == report.graphic &&
                 earlier.pdf == report.pdf;
        });
    if (madeBefore) report.outcome = FigureOutcome::kMade;
  }
  // Replaced only after the loop, which still reads the old list. Figures that the latest build no
  // longer reports drop out here.
  built.figures = std::move(figures);
}

std::string FiguresLine(const FiguresBuilt& built, const std::vector<std::string>& tools) {
  if (!built.counted) return "";
  const int total = static_cast<int>(built.figures.size());
  if (built.stoppedEarly && total == 0) return "no figure made: latex stopped before the first";
  std::string line;
  if (total == 0) {
    line = "no EPS or PS figure";
  } else if (built.upToDate) {
    line = Figures(total) + " up to date";
  } else {
    const std::pair<FigureOutcome, const char*> parts[] = {{FigureOutcome::kMade, "made"},
                                                           {FigureOutcome::kUnchanged, "unchanged"},
                                                           {FigureOutcome::kKept, "kept"},
                                                           {FigureOutcome::kFailed, "failed"}};
    for (const auto& [outcome, word] : parts) {
      const int count = CountOf(built.figures, outcome);
      if (count == 0) continue;
      // Only the first part that has a count carries the noun.
      line += line.empty() ? Figures(count) : ", " + std::to_string(count);
      line += std::string(" ") + word;
    }
  }
  if (built.stoppedEarly) line += " before latex stopped";
  std::string ran;
  // Named in this fixed order, whatever order they ran in.
  for (const char* tool : {"latex", "dvips", "gs"})
    if (std::find(tools.begin(), tools.end(), tool) != tools.end())
      ran += (ran.empty() ? "" : ", ") + std::string(tool);
  if (!ran.empty()) line += " (" + ran + " ran)";
  return line;
}

std::string TypesetLine(const std::string& pdf, int passes, const std::vector<std::string>& tools,
                        const std::string& by) {
  std::string line = pdf + " typeset " + (by.empty() ? "" : "by " + by + " ") + "(" +
                     std::to_string(passes) + " pdflatex run" + (passes == 1 ? "" : "s");
  for (const std::string& tool : tools)
    if (!IsFigureTool(tool) && tool != "pdflatex") line += ", " + tool;
  return line + ")";
}

}  // namespace kolvane
