#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/latex_log.h"
#include "docbuild/types.h"

namespace kolvane {

/// The PDF one page's use of a graphic shows, and how far it reaches past the graphic's box.
struct CompanionUse {
  int page = 0;
  std::filesystem::path pdf;
  PageMargins margins;
};

/// What kolvane.sty reads under pdflatex: for the n-th use of each name as the document writes
/// it, `\kolvaneuse{NAME}{n}{PDF}{left}{bottom}{right}{top}`, the PDF relative to `documentDir`
/// and the margins in bp. Uses are counted in the order latex met them, `uses` or not.
/// Then `\kolvanesource{FILE}` for each of `sources` (what the figures are made from), which
/// the package opens and closes so that pdflatex's recorder names it and latexmk, which reads
/// the recorder, typesets again when it changes: "./" and the path relative to `documentDir`
/// where it lies inside, else the whole path. A name TeX cannot read back as it stands (with a
/// brace, backslash, double quote or control character) is left out.
std::string CompanionData(const LatexLog& log, const std::vector<CompanionUse>& uses,
                          const std::vector<std::filesystem::path>& sources,
                          const std::filesystem::path& documentDir);

}  // namespace kolvane
