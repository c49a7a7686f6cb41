#pragma once

#include <filesystem>
#include <functional>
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

/// Whose the file at a figure's PDF is, as far as a build can tell.
enum class TargetOwner {
  kAbsent,   // nothing there
  kForeign,  // a file kolvane did not write, or one it cannot read
  kOurs,     // kolvane's, as the build that recorded it wrote it, or with no record of it
  kEdited,   // kolvane's, changed since the build that recorded it (an annotation added, say)
};

/// What is at a figure's PDF when the build comes to write it.
struct TargetFile {
  TargetOwner owner = TargetOwner::kAbsent;
  bool sameBytes = false;  // it already holds the bytes to be written
};

enum class TargetAction {
  kWrite,  // the new bytes go there
  kKeep,   // the file stays as it is, and the figure is reported kept
  kTouch,  // the file keeps its bytes, but becomes newer than its graphic where it is older
};

struct TargetDecision {
  TargetAction action = TargetAction::kWrite;
  std::string_view kept;  // for kKeep: why, as the user reads it
};

/// What to do with `target`: a file kolvane did not write, or one of its own the user changed
/// since, is the user's to keep unless `force`; a file that holds the same bytes is left as it
/// is; anything else is written.
TargetDecision DecideTarget(const TargetFile& target, bool force);

/// What is at `target`, read once, against the bytes `pdf` to be written and the record of the
/// build that wrote it (`recorded`, when there is one).
TargetFile InspectTarget(const std::filesystem::path& target, const std::string& pdf,
                         const FileStamp* recorded);

struct PdfWrite {
  FigureOutcome outcome = FigureOutcome::kFailed;
  std::string failure;  // for kFailed: why
  std::string kept;     // for kKept: why
  FileStamp written;    // the PDF as it now is, when it is ours
};

/// Puts `pdf` at `target` as DecideTarget says; a PDF left as it is, because it holds the same
/// bytes, is made newer than the graphic `source`.
/// `beforeWrite`, where given, is told of each write before it happens, and may refuse it.
PdfWrite WriteFigurePdf(
    const std::filesystem::path& target, const std::filesystem::path& source,
    const std::string& pdf, bool force, const FileStamp* recorded = nullptr,
    const std::function<bool(const std::filesystem::path&, const std::string& pdf,
                             std::string& error)>& beforeWrite = {});

/// kolvane's own PDFs carry this key in their page dictionary.
bool IsOwnPdf(std::string_view pdf);

}  // namespace kolvane
