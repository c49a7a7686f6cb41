#include "build/pdf_write.h"

#include <cmath>

#include "build/pdf_info.h"
#include "platform/disk.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwnMark = "/KolvaneBuild true";
// The page is the box in TeX's units and back: it may differ from the box by rounding.
constexpr double kBoxTolerance = 1.0;

}  // namespace

bool IsOwnPdf(std::string_view pdf) { return pdf.find(kOwnMark) != std::string_view::npos; }

std::string CheckPagePdf(std::string_view pdf, const PageUse& use, const PageMargins& margins) {
  const PdfInfo info = InspectPdf(pdf);
  if (info.pages != 1) return "its PDF has " + std::to_string(info.pages) + " pages";
  if (!info.hasContent || info.width < 1 || info.height < 1) return "its PDF is empty";
  const double width = use.box[2] - use.box[0] + margins.left + margins.right;
  const double height = use.box[3] - use.box[1] + margins.bottom + margins.top;
  const bool boxKnown = use.box[2] > use.box[0] && use.box[3] > use.box[1];
  if (boxKnown && (std::abs(info.width - width) > kBoxTolerance ||
                   std::abs(info.height - height) > kBoxTolerance))
    return "its PDF was not cropped to the graphic";
  return "";
}

FigurePdf ReadFigurePdf(const PlannedFigure& figure, const PageSplit& split) {
  FigurePdf result;
  auto indexOf = [](const PageUse& use) {
    return static_cast<size_t>(use.page > 0 ? use.page - 1 : 0);
  };
  auto pagePdf = [&](const PageUse& use) {
    return indexOf(use) < split.pdfs.size() ? split.pdfs[indexOf(use)] : fs::path();
  };
  std::string error;
  const PageUse& shown = figure.uses.front();
  if (!ReadWholeFile(pagePdf(shown).string(), result.bytes, error)) {
    result.failure = "Ghostscript made no PDF of its page";
    return result;
  }
  const size_t index = indexOf(shown);
  result.failure = CheckPagePdf(
      result.bytes, shown, index < split.margins.size() ? split.margins[index] : PageMargins());
  if (!result.failure.empty()) return result;
  for (size_t i = 1; i < figure.uses.size(); ++i) {
    std::string other;
    if (ReadWholeFile(pagePdf(figure.uses[i]).string(), other, error) && other != result.bytes) {
      result.warnings.push_back(figure.display + " is used " + std::to_string(figure.uses.size()) +
                                " times with different labels; its PDF shows the use at " +
                                shown.currentFile + ":" + std::to_string(shown.line));
      break;
    }
  }
  // dvips falls back to bitmaps for a font it has no Type 1 outlines of; Ghostscript keeps them
  // as Type 3 fonts, which show blurred once zoomed.
  if (result.bytes.find("/Subtype/Type3") != std::string::npos) {
    std::string names;
    for (const std::string& font : split.bitmapFonts) names += (names.empty() ? "" : ", ") + font;
    result.warnings.push_back(
        figure.display + ": its labels are set in bitmap fonts" +
        (names.empty() ? "" : " (" + names + ")") +
        ", which print blurred; install their Type 1 versions (Debian: cm-super) and build again");
  }
  return result;
}

PdfWrite WriteFigurePdf(const PlannedFigure& figure, const std::string& pdf, bool force) {
  PdfWrite result;
  std::error_code ec;
  std::string error;
  const bool exists = fs::exists(fs::symlink_status(figure.target, ec));
  // The PDF there is read once: to see whose it is and whether it already holds these bytes.
  std::string current;
  const bool read = exists && ReadWholeFile(figure.target.string(), current, error);
  if (exists && !force && !(read && IsOwnPdf(current))) {
    result.outcome = FigureOutcome::kKept;
    return result;
  }
  if (read && current == pdf) {
    result.outcome = FigureOutcome::kUnchanged;
    // The graphic changed but its PDF did not: the PDF still becomes newer than its source, as
    // make expects, and pdflatex does not convert an EPS named with its extension again (which
    // would replace ours with a PDF without labels).
    if (fs::last_write_time(figure.source, ec) > fs::last_write_time(figure.target, ec))
      fs::last_write_time(figure.target, fs::file_time_type::clock::now(), ec);
  } else if (WriteWholeFile(figure.target.string(), pdf, false, error)) {
    result.outcome = FigureOutcome::kMade;
  } else {
    result.failure = error;
    return result;
  }
  StampFile(figure.target.string(), result.written);
  return result;
}

}  // namespace kolvane
