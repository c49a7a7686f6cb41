/*
 * Turns the page PDFs of a figure's uses into the files the document includes, without overwriting
 * files that belong to the user. ReadFigurePdfs checks each use's page with CheckPagePdf and
 * groups the uses whose bytes are equal into variants, each with a target of its own.
 * WriteFigurePdf then handles one target: InspectTarget finds out whose file is there,
 * DecideTarget picks write, keep or touch, and the result is carried out and stamped. IsOwnPdf
 * supplies the ownership test, through a mark in the page dictionary.
 */
#include "docbuild/pdf_write.h"

#include <algorithm>
#include <cmath>

#include "docbuild/file_hash.h"
#include "docbuild/pdf_info.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOwnMark = "/KolvaneBuild true";
// The page is the box in TeX's units and back: it may differ from the box by rounding.
constexpr double kBoxTolerance = 1.0;

}  // namespace

bool IsOwnPdf(std::string_view pdf) {
  // The mark counts in a page object's dictionary only, not in any text a PDF may hold.
  for (size_t at = pdf.find(kOwnMark); at != std::string_view::npos;
       at = pdf.find(kOwnMark, at + 1)) {
    // The leading space matters: it keeps the search from stopping at the "obj" within an
    // "endobj".
    const size_t start = pdf.rfind(" obj", at);
    const size_t end = pdf.find("endobj", at);
    if (start == std::string_view::npos || end == std::string_view::npos) continue;
    const std::string_view object = pdf.substr(start, end - start);
    if (object.find("stream") != std::string_view::npos) continue;
    // Each spelling ends with the character after the name, so that "/Type/Pages" does not match.
    for (std::string_view page :
         {"/Type/Page/", "/Type/Page>", "/Type /Page/", "/Type /Page ", "/Type/Page "})
      if (object.find(page) != std::string_view::npos) return true;
  }
  return false;
}

std::string CheckPagePdf(std::string_view pdf, const PageUse& use, const PageMargins& margins) {
  // A PDF cut short (a full disk, a killed run) lacks its cross-reference table's end.
  const size_t tail = pdf.size() > 1024 ? pdf.size() - 1024 : 0;
  if (pdf.find("startxref", tail) == std::string_view::npos ||
      pdf.find("%%EOF", tail) == std::string_view::npos)
    return "its PDF is cut short";
  const PdfInfo info = InspectPdf(pdf);
  if (info.pages != 1) return "its PDF has " + std::to_string(info.pages) + " pages";
  if (!info.hasContent || info.width < 1 || info.height < 1) return "its PDF is empty";
  // A box 100 points wide with margins of 2 and 3 should give a page 105 wide; 105.8 passes the
  // tolerance and 106.5 does not.
  const double width = use.box[2] - use.box[0] + margins.left + margins.right;
  const double height = use.box[3] - use.box[1] + margins.bottom + margins.top;
  // Where the box is not known there is nothing to compare with, and the size check is left out.
  const bool boxKnown = BoxKnown(use.box);
  if (boxKnown && (std::abs(info.width - width) > kBoxTolerance ||
                   std::abs(info.height - height) > kBoxTolerance))
    return "its PDF was not cropped to the graphic";
  return "";
}

// Numbering starts at 2 for the second variant: index 1 of "bode.pdf" gives "bode-kolvane2.pdf".
fs::path VariantTarget(const fs::path& target, size_t index) {
  if (index == 0) return target;
  return target.parent_path() /
         FsPath(PathText(target.stem()) + "-kolvane" + std::to_string(index + 1) + ".pdf");
}

namespace {

std::string PlaceOf(const PageUse& use) { return use.currentFile + ":" + std::to_string(use.line); }

/// What differs between the variants, and what a reader sees without the companion.
std::string VariantsWarning(const PlannedFigure& figure,
                            const std::vector<FigureVariant>& variants) {
  std::string places;
  std::vector<std::string> sizes;
  for (const FigureVariant& variant : variants) {
    // Safe to take the front, as a variant is created for a use and gets that use's index at once.
    const PageUse& use = figure.uses[variant.uses.front()];
    places += (places.empty() ? "" : ", ") + PlaceOf(use);
    // Sizes are compared as they stand in the use and kept once each; more than one selects the
    // first of the two messages below.
    if (std::find(sizes.begin(), sizes.end(), use.size) == sizes.end()) sizes.push_back(use.size);
  }
  const std::string first = PlaceOf(figure.uses.front());
  if (sizes.size() > 1)
    return figure.display + ": used at " + std::to_string(sizes.size()) + " sizes (" + places +
           "); without the companion its labels are right only at " + first;
  return figure.display + ": used " + std::to_string(figure.uses.size()) +
         " times with different labels (" + places +
         "); without the companion its PDF shows only the use at " + first;
}

}  // namespace

FigurePdfs ReadFigurePdfs(const PlannedFigure& figure, const PageSplit& split, bool companion) {
  FigurePdfs result;
  for (size_t i = 0; i < figure.uses.size(); ++i) {
    const PageUse& use = figure.uses[i];
    // Pages count from 1 and the vectors from 0; a use with no positive page number is read as the
    // first page.
    const size_t page = static_cast<size_t>(use.page > 0 ? use.page - 1 : 0);
    std::string bytes, error;
    // A failure recorded for the page is reported before its PDF is looked for, so the user sees
    // the cause and not just a missing file.
    if (page < split.failures.size() && !split.failures[page].empty()) {
      result.failure = split.failures[page];
      return result;
    }
    if (page >= split.pdfs.size() || !ReadWholeFile(PathText(split.pdfs[page]), bytes, error)) {
      result.failure = "Ghostscript made no PDF of its page";
      return result;
    }
    const PageMargins margins = page < split.margins.size() ? split.margins[page] : PageMargins();
    if (std::string why = CheckPagePdf(bytes, use, margins); !why.empty()) {
      result.failure = why;
      return result;
    }
    // Uses share a variant only when their PDFs are equal byte for byte.
    auto same = std::find_if(result.variants.begin(), result.variants.end(),
                             [&bytes](const FigureVariant& v) { return v.bytes == bytes; });
    if (same == result.variants.end()) {
      FigureVariant variant;
      variant.bytes = std::move(bytes);
      variant.margins = margins;
      // The size before insertion is the new variant's index, so the first use gets 0 and with it
      // the figure's own target.
      variant.target = VariantTarget(figure.target, result.variants.size());
      // Inserting may move the vector's elements, so `same` is taken anew from the result. `bytes`
      // has been moved from by now and must not be read again.
      same = result.variants.insert(result.variants.end(), std::move(variant));
    }
    same->uses.push_back(i);
  }
  if (result.variants.size() > 1 && !companion)
    result.warnings.push_back(VariantsWarning(figure, result.variants));
  // dvips falls back to bitmaps for a font it has no Type 1 outlines of; Ghostscript keeps them
  // as Type 3 fonts, which show blurred once zoomed.
  const bool bitmaps = std::any_of(
      result.variants.begin(), result.variants.end(),
      [](const FigureVariant& v) { return v.bytes.find("/Subtype/Type3") != std::string::npos; });
  if (bitmaps) {
    // The fonts of this figure's own pages, each once.
    std::vector<std::string> fonts;
    for (const PageUse& use : figure.uses) {
      const size_t page = static_cast<size_t>(use.page > 0 ? use.page - 1 : 0);
      if (page >= split.bitmapFonts.size()) continue;
      for (const std::string& font : split.bitmapFonts[page])
        if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
    }
    std::string names;
    for (const std::string& font : fonts) names += (names.empty() ? "" : ", ") + font;
    result.warnings.push_back(
        figure.display + ": its labels are set in bitmap fonts" +
        (names.empty() ? "" : " (" + names + ")") +
        ", which print blurred; install their Type 1 versions (Debian: cm-super) and build again");
  }
  return result;
}

// An absent file is written, and a foreign or edited one is kept unless forced. Cases that break
// out of the switch may be replaced, and there equal bytes turn the write into a touch, even under
// `force`.
TargetDecision DecideTarget(const TargetFile& target, bool force) {
  switch (target.owner) {
    case TargetOwner::kAbsent:
      return {TargetAction::kWrite, {}};
    case TargetOwner::kForeign:
      if (!force) return {TargetAction::kKeep, "not written by kolvane"};
      break;
    case TargetOwner::kEdited:
      if (!force) return {TargetAction::kKeep, "changed since kolvane wrote it"};
      break;
    case TargetOwner::kOurs:
      break;
  }
  return {target.sameBytes ? TargetAction::kTouch : TargetAction::kWrite, {}};
}

TargetFile InspectTarget(const fs::path& target, const std::string& pdf,
                         const FileStamp* recorded) {
  TargetFile file;
  std::error_code ec;
  // Looks at the link itself, not at what it points to: a dangling link counts as present, then
  // fails to read and is treated as foreign.
  if (!fs::exists(fs::symlink_status(target, ec))) return file;
  std::string current, error;
  if (!ReadWholeFile(PathText(target), current, error)) {
    file.owner = TargetOwner::kForeign;
    return file;
  }
  file.sameBytes = current == pdf;
  if (!IsOwnPdf(current))
    file.owner = TargetOwner::kForeign;
  else if (recorded != nullptr && HashBytes(current) != recorded->hash)
    file.owner = TargetOwner::kEdited;
  else
    file.owner = TargetOwner::kOurs;
  return file;
}

PdfWrite WriteFigurePdf(
    const fs::path& target, const fs::path& source, const std::string& pdf, bool force,
    const FileStamp* recorded,
    const std::function<bool(const fs::path&, const std::string&, std::string&)>& beforeWrite) {
  PdfWrite result;
  // The decision is made once, before anything changes on disk; `result.outcome` stays kFailed
  // until a branch sets it.
  const TargetDecision decision = DecideTarget(InspectTarget(target, pdf, recorded), force);
  std::error_code ec;
  std::string error;
  switch (decision.action) {
    case TargetAction::kKeep:
      result.outcome = FigureOutcome::kKept;
      result.kept = decision.kept;
      return result;
    case TargetAction::kTouch:
      result.outcome = FigureOutcome::kUnchanged;
      // The graphic changed but its PDF did not: the PDF still becomes newer than its source, as
      // make expects, and pdflatex does not convert an EPS named with its extension again (which
      // would replace ours with a PDF without labels).
      if (fs::last_write_time(source, ec) > fs::last_write_time(target, ec))
        fs::last_write_time(target, fs::file_time_type::clock::now(), ec);
      break;
    case TargetAction::kWrite:
      // `beforeWrite` runs first, and a refusal skips the write; either step leaves its reason in
      // `error`.
      if ((beforeWrite && !beforeWrite(target, pdf, error)) ||
          !WriteExactFile(PathText(target), pdf, error)) {
        result.failure = error;
        return result;
      }
      result.outcome = FigureOutcome::kMade;
      break;
  }
  // Stamped last, so that the record describes the file after the write or the touch. Kept files
  // and failures have returned already and get no stamp.
  StampFile(PathText(target), result.written);
  return result;
}

}  // namespace kolvane
