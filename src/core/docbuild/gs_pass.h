#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/page_plan.h"
#include "docbuild/postscript_split.h"
#include "docbuild/tex_tools.h"
#include "docbuild/types.h"

namespace kolvane {

/// Ghostscript's command line for `device` (its options) on `input`: Ghostscript's program, in
/// SAFER mode, with no fonts of the system.
std::vector<std::string> GsArguments(std::vector<std::string> device, const std::string& input);

/// pdfwrite's options for a page PDF: one that pdflatex takes without a warning, and the same
/// bytes for the same page whenever it is written.
std::vector<std::string> PdfwriteOptions();

/// `path` as Ghostscript's -sOutputFile reads it: a `%` stands for itself.
std::string GsOutputName(const std::string& path);

/// Ghostscript's name for the PDF of each page of chunk `k`, in the pages directory it runs in:
/// `%d` is the page. Relative, so that no path of the document's reaches Ghostscript's command
/// line, which takes arguments of about 2,000 bytes at most, nor its `%` output names.
std::string OutputPattern(size_t k);

/// What Ghostscript made of one page.
struct DrawnPage {
  /// The page as pdfwrite wrote it, grown by kMeasuringMargin; empty when it wrote none.
  std::filesystem::path pdf;
  Box ink{};            // what the page draws, as the bbox device measured it on the grown page
  std::string failure;  // why Ghostscript gave nothing of the page
};

/// The Ghostscript pass over the pages of one conversion.
struct GsPass {
  std::vector<DrawnPage> pages;  // by page of the PostScript; empty for a page not converted
  bool cancelled = false;
  /// Why the pass stopped before its end: a file or program it cannot have.
  std::string error;
};

/// Each of `groups` (pages of `postscript`) measured by the bbox device and written by pdfwrite
/// at once, its pages grown by kMeasuringMargin; a group of several pages that fails as a whole
/// (a graphic's PostScript error, or a page of its own) is tried again page by page, in rounds
/// as wide as `jobs` allows, so that only the page at fault fails. The runs' files go to the
/// build's pages directory, which must be there; what a round converted before the pass stopped
/// is kept.
GsPass RunGsPass(const TexTools& tools, const PostScriptPages& postscript, const PageGroups& groups,
                 int jobs);

}  // namespace kolvane
