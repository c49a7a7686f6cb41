#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docbuild/latex_log.h"
#include "docbuild/tex_tools.h"
#include "docbuild/types.h"

namespace kolvane {

/// Pages [first, last) of the PostScript file for each Ghostscript run.
using Chunking = std::vector<std::pair<size_t, size_t>>;

/// Chunks of pages for `jobs` groups converted side by side, as even as they come.
Chunking Chunks(size_t pages, int jobs);

/// Each page is drawn grown by this much on every side (bp): more than any label sticks out.
inline constexpr double kMeasuringMargin = 2000;

/// The margins that take in `ink` (llx lly urx ury, as Ghostscript's bbox device gives it for a
/// page grown by `measuring` on every side) around a graphic of `width` by `height`.
PageMargins MarginsFor(const Box& ink, double measuring, double width, double height);

/// Ghostscript's name for the PDF of each page of chunk `k` in `pages`: `%d` is the page, and a
/// `%` of the directory's own name is doubled so that it stands for itself.
std::string OutputPattern(const std::filesystem::path& pages, size_t k);

/// The `%%HiResBoundingBox:` boxes in Ghostscript's bbox output, page by page.
std::vector<Box> InkBoxes(const std::vector<std::string>& lines);

/// A page as pdfwrite drew it, cut down to its ink.
struct CutPage {
  std::string pdf;
  PageMargins margins;
  std::string failure;  // why it cannot be delivered
};

/// `drawn` (one page grown by kMeasuringMargin around a graphic of `box`, llx lly urx ury, all
/// zero when not known) with its MediaBox cut to `ink`, as the bbox device measured that page,
/// but never inside the graphic's own box.
CutPage CutToInk(std::string_view drawn, const Box& ink, const Box& box);

/// The names in dvips's `%DVIPSBitmapFont: Fa NAME SIZE COUNT` comments, once each, of the fonts
/// `page` selects by dvips's name for them (Fa); of every such comment where `page` is empty.
std::vector<std::string> BitmapFonts(std::string_view postscript, std::string_view page = {});

/// The DVI's pages, each as a PDF of its own.
struct PageSplit {
  bool converted = false;  // dvips ran and Ghostscript was started on its pages
  bool cancelled = false;
  /// The PDF Ghostscript writes for each page, in page order; empty where its run failed.
  std::vector<std::filesystem::path> pdfs;
  /// For each page, the fonts dvips could only give it as bitmaps; unknown (empty) for a page
  /// kept from the last conversion.
  std::vector<std::vector<std::string>> bitmapFonts;
  /// How far each page grew past its graphic's box.
  std::vector<PageMargins> margins;
  /// Why a page Ghostscript wrote cannot be delivered; empty for the others.
  std::vector<std::string> failures;
  /// The files dvips read, by kpathsea's account.
  std::vector<std::string> reads;
  bool errors = false;  // a Ghostscript run failed
  std::vector<BuildMessage> messages;
};

/// dvips once over the whole DVI, the PostScript cut into `jobs` chunks, and Ghostscript on the
/// chunks side by side, each chunk measured and written at once, each page's PDF then cut to
/// hold all that it draws. `uses` are the pages that hold a graphic, with the graphic's box;
/// `entering` is told when the conversion by Ghostscript begins.
/// `changed` (1-based pages, when not empty) are the only pages whose PostScript may differ
/// from the last conversion's, whose DVI this is: then dvips runs over them alone and the other
/// pages keep what the last conversion made of them, where it left all of that.
PageSplit SplitPages(const TexTools& tools, const std::vector<PageUse>& uses, int jobs,
                     const std::function<void(BuildStage)>& entering,
                     const std::vector<size_t>& changed = {});

}  // namespace kolvane
