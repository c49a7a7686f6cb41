#pragma once

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "build/build.h"
#include "build/tex_tools.h"

namespace kolvane {

/// Pages [first, last) of the PostScript file for each Ghostscript run.
using Chunking = std::vector<std::pair<size_t, size_t>>;

/// Chunks of pages for `jobs` Ghostscript runs side by side, as even as they come.
Chunking Chunks(size_t pages, int jobs);

/// The DVI's pages, each as a PDF of its own.
struct PageSplit {
  bool converted = false;  // dvips ran and Ghostscript was started on its pages
  bool cancelled = false;
  /// The PDF Ghostscript writes for each page, in page order; empty where its run failed.
  std::vector<std::filesystem::path> pdfs;
  bool errors = false;  // a Ghostscript run failed
  std::vector<BuildMessage> messages;
};

/// dvips once over the whole DVI, the PostScript cut into `jobs` chunks, and Ghostscript on the
/// chunks side by side. `pages` is how many pages latex shipped; `entering` is told when the
/// conversion by Ghostscript begins.
PageSplit SplitPages(const TexTools& tools, size_t pages, int jobs,
                     const std::function<void(BuildStage)>& entering);

}  // namespace kolvane
