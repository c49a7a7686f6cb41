#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build_paths.h"
#include "docbuild/latex_log.h"
#include "docbuild/types.h"

namespace kolvane {

/// One graphic file the document uses, the pages latex typeset it on, and where its PDF goes.
struct PlannedFigure {
  std::string display;  // the graphic as messages name it: relative to the document if inside
  std::filesystem::path source;  // the graphic file
  std::filesystem::path target;  // its PDF
  std::vector<PageUse> uses;     // in page order; the first is the one its PDF shows
  std::string failure;           // why it cannot be made; empty while all is well
  /// A graphic outside the document with no psfrag replacement in force at any use: pdflatex
  /// shows it by its own conversion, and kolvane makes nothing of it.
  bool leftToPdflatex = false;
};

/// Which graphic goes to which page and PDF. A graphic file that is not there or that latex did
/// not read (`inputs`, from its recorder), a PDF that would land outside the document (links
/// followed), and a LaTeX error while the graphic was typeset each make the figure fail here;
/// so does each graphic latex found no file of, a figure without a source or PDF.
std::vector<PlannedFigure> PlanFigures(const BuildPaths& paths, const LatexLog& log,
                                       const std::vector<std::string>& inputs);

/// How messages and reports name the graphic latex resolved as `resolved` (PlannedFigure's
/// `display`): the file latex found, relative to the document where it lies inside.
std::string GraphicDisplayName(const BuildPaths& paths, const std::string& resolved,
                               const std::vector<std::string>& inputs);

/// The report of `figure` before anything is made of it: where it is used first, the graphic
/// and its PDF (relative to the document where they lie inside), outcome kFailed.
FigureReport FigureReportOf(const PlannedFigure& figure, const BuildPaths& paths);

/// Where a graphic's PDF goes so that pdflatex uses it, relative like `resolved`: beside the
/// resolved file as `<base>.pdf`, or, for a name written with ".eps" or an EPS that pdflatex
/// takes before its PDF (`epsFirst`), the file pdflatex's own EPS conversion would make and then
/// use, `<base>-eps-converted-to.pdf`.
std::string TargetPdfFor(const std::string& written, const std::string& resolved,
                         bool epsFirst = false);

}  // namespace kolvane
