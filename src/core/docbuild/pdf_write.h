#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docbuild/build_state.h"
#include "docbuild/latex_log.h"
#include "docbuild/page_conversion.h"
#include "docbuild/plan.h"
#include "docbuild/types.h"

namespace kolvane {

/// Why the PDF of `use`'s page cannot serve as the graphic's PDF; empty when it can. Its one
/// page must have content and be the graphic's own box, which the hook cropped it to, grown by
/// `margins`.
std::string CheckPagePdf(std::string_view pdf, const PageUse& use, const PageMargins& margins);

/// One look of a graphic: the uses whose pages came out alike, sharing one PDF.
struct FigureVariant {
  std::string bytes;
  std::vector<size_t> uses;  // indexes into the figure's uses, in order
  PageMargins margins;       // how far its PDF reaches past the graphic's own box
  std::filesystem::path target;
};

/// The page PDFs of `figure`'s uses, checked and grouped by what they show; the first variant
/// is the first use's, at the figure's own target, and the others go beside it. `failure` says
/// why there is none.
struct FigurePdfs {
  std::vector<FigureVariant> variants;
  std::string failure;
  /// What the user should know: uses that look different, where the document does not load the
  /// companion that gives each its own PDF; labels in bitmap fonts.
  std::vector<std::string> warnings;
};
FigurePdfs ReadFigurePdfs(const PlannedFigure& figure, const PageSplit& split, bool companion);

/// Where the variant `index` of a graphic whose PDF is `target` goes: `target` itself for the
/// first, `<stem>-kolvane<index + 1>.pdf` beside it for the others.
std::filesystem::path VariantTarget(const std::filesystem::path& target, size_t index);

struct PdfWrite {
  FigureOutcome outcome = FigureOutcome::kFailed;
  std::string failure;  // for kFailed: why
  std::string kept;     // for kKept: why
  FileStamp written;    // the PDF as it now is, when it is ours
};

/// Puts `pdf` at `target`. A PDF there that kolvane did not write is kept unless `force`, and so
/// is one of kolvane's that changed since the build that `recorded` it (when there is such a
/// record); one that holds the same bytes is left as it is, but made newer than the graphic
/// `source`.
PdfWrite WriteFigurePdf(const std::filesystem::path& target, const std::filesystem::path& source,
                        const std::string& pdf, bool force, const FileStamp* recorded = nullptr);

/// kolvane's own PDFs carry this key in their page dictionary.
bool IsOwnPdf(std::string_view pdf);

}  // namespace kolvane
