#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "build/build.h"
#include "build/build_state.h"
#include "build/latex_log.h"
#include "build/page_split.h"
#include "build/plan.h"

namespace kolvane {

/// Why the PDF of `use`'s page cannot serve as the graphic's PDF; empty when it can. Its one
/// page must have content and be the graphic's own box, which the hook cropped it to, grown by
/// `margins`.
std::string CheckPagePdf(std::string_view pdf, const PageUse& use, const PageMargins& margins);

/// The page PDF of `figure`'s first use, checked; `failure` says why there is none.
struct FigurePdf {
  std::string bytes;
  std::string failure;
  /// What the user should know: uses that look different (one PDF serves every use of the
  /// graphic, and this names the one it shows), labels in bitmap fonts.
  std::vector<std::string> warnings;
};
FigurePdf ReadFigurePdf(const PlannedFigure& figure, const PageSplit& split);

struct PdfWrite {
  FigureOutcome outcome = FigureOutcome::kFailed;
  std::string failure;  // for kFailed: why
  FileStamp written;    // the PDF as it now is, when it is ours
};

/// Puts `pdf` at `figure.target`. A PDF there that kolvane did not write is kept unless
/// `force`; one that holds the same bytes is left as it is, but made newer than its graphic.
PdfWrite WriteFigurePdf(const PlannedFigure& figure, const std::string& pdf, bool force);

/// kolvane's own PDFs carry this key in their page dictionary.
bool IsOwnPdf(std::string_view pdf);

}  // namespace kolvane
