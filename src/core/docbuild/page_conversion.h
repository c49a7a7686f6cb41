#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "docbuild/tex_tools.h"
#include "docbuild/types.h"

namespace kolvane {

/// The DVI's pages, each as a PDF of its own.
struct PageSplit {
  /// Every page that holds a graphic has its PDF or the reason it has none: dvips ran and the
  /// Ghostscript pass went to its end (it starts no Ghostscript where the page cache holds every
  /// page). False when the conversion stopped before.
  bool converted = false;
  bool cancelled = false;
  /// Each page's PDF, cut to its ink, in page order; empty where none was made.
  std::vector<std::filesystem::path> pdfs;
  /// For each page, the fonts dvips could only give it as bitmaps; unknown (empty) for a page
  /// kept from the last conversion.
  std::vector<std::vector<std::string>> bitmapFonts;
  /// How far each page grew past its graphic's box.
  std::vector<PageMargins> margins;
  /// Why a page cannot be delivered; empty for the others.
  std::vector<std::string> failures;
  /// The files dvips read, by kpathsea's account.
  std::vector<std::string> reads;
  bool errors = false;  // Ghostscript failed on a page
  std::vector<BuildMessage> messages;
};

/// dvips once over the whole DVI, the PostScript cut into pages, each page taken from the page
/// cache where it was converted before and the others converted by Ghostscript in groups side
/// by side (`jobs` runs at once), each group measured and written at once, each page's PDF then
/// cut to hold all that it draws. `uses` are the pages that hold a graphic, with the graphic's
/// box; `toolsKey` is ConversionToolsKey of the dvips and Ghostscript the build starts;
/// `entering` is told when the conversion by Ghostscript begins.
/// `changed` (1-based pages, when not empty) are the only pages whose PostScript may differ
/// from the last conversion's, whose DVI this is: then dvips runs over them alone and the other
/// pages keep what the last conversion made of them, where it left all of that.
PageSplit ConvertPages(const TexTools& tools, const std::vector<PageUse>& uses, int jobs,
                       const std::string& toolsKey, const std::function<void(BuildStage)>& entering,
                       const std::vector<size_t>& changed = {});

}  // namespace kolvane
