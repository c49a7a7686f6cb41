#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build.h"
#include "docbuild/build_paths.h"
#include "docbuild/latex_log.h"

namespace kolvane {

/// One graphic file the document uses, the pages latex typeset it on, and where its PDF goes.
struct PlannedFigure {
  std::string display;  // the graphic as messages name it: relative to the document if inside
  std::filesystem::path source;  // the graphic file
  std::filesystem::path target;  // its PDF
  std::vector<PageUse> uses;     // in page order; the first is the one its PDF shows
  std::string failure;           // why it cannot be made; empty while all is well
};

/// Which graphic goes to which page and PDF. A graphic file that is not there or that latex did
/// not read (`inputs`, from its recorder), a PDF that would land outside the document (links
/// followed), and a LaTeX error while the graphic was typeset each make the figure fail here;
/// so does each graphic latex found no file of, a figure without a source or PDF.
std::vector<PlannedFigure> PlanFigures(const BuildPaths& paths, const LatexLog& log,
                                       const std::vector<std::string>& inputs);

/// The report of `figure` before anything is made of it: where it is used first, the graphic
/// and its PDF (relative to the document where they lie inside), outcome kFailed.
FigureReport FigureReportOf(const PlannedFigure& figure, const BuildPaths& paths);

/// `path` relative to `base` with "/" between its parts, or `path` as it stands when it has no
/// relative form.
std::string RelativeText(const std::filesystem::path& path, const std::filesystem::path& base);

/// True when `path` lies inside `dir` with every link on the way to it resolved, but for `path`
/// itself (which a writer replaces rather than follows).
bool InsideResolved(const std::filesystem::path& path, const std::filesystem::path& dir);

/// True when `path` lies inside `dir` by its name.
bool InsideByName(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace kolvane
