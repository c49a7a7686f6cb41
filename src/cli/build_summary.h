#pragma once

#include <string>
#include <vector>

#include "docbuild/build.h"

namespace kolvane {

/// What the builds of the figures that one command ran came to: `--pdf` builds them again after
/// each pdflatex run, and a figure one of them made stays made, though the later ones find its
/// PDF as it left it.
struct FiguresBuilt {
  bool counted = false;       // the last build's latex read the document
  bool stoppedEarly = false;  // and stopped before its end
  bool upToDate = true;       // no build started a tool
  std::vector<FigureReport> figures;
};

/// Adds the result of one build, the latest.
void AddBuild(FiguresBuilt& built, const BuildResult& build);

/// The figures' part of the last line, without the program's name: "5 figures up to date",
/// "1 figure made, 3 unchanged, 1 failed (latex, dvips, gs ran)"; empty when latex never read
/// the document. Of `tools`, those that build the figures are named.
std::string FiguresLine(const FiguresBuilt& built, const std::vector<std::string>& tools);

/// "main.pdf typeset (2 pdflatex runs, bibtex)": the runs and the tools run between them, of
/// `tools`, in the order they first ran; "main.pdf typeset by latexmk (...)" where the loop was
/// `by`'s.
std::string TypesetLine(const std::string& pdf, int passes, const std::vector<std::string>& tools,
                        const std::string& by = "");

}  // namespace kolvane
