#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// A DSC PostScript file (as dvips writes it) cut at its `%%Page:` comments.
struct PostScriptPages {
  std::string_view prolog;  // everything before the first page
  std::vector<std::string_view> pages;
  std::string_view trailer;  // from `%%Trailer` on
};

PostScriptPages SplitPostScript(std::string_view ps);

/// A file of its own holding pages [first, last) (0-based), for one Ghostscript run of a chunk.
/// `pageSetup`, when given, is PostScript for each page (by its 0-based index), put right after
/// its `%%Page:` line, so that it runs before the page begins.
std::string PostScriptChunk(const PostScriptPages& split, size_t first, size_t last,
                            const std::function<std::string(size_t page)>& pageSetup = {});

/// As above, for the pages `pages` (0-based, in this order).
std::string PostScriptChunk(const PostScriptPages& split, const std::vector<size_t>& pages,
                            const std::function<std::string(size_t page)>& pageSetup = {});

}  // namespace kolvane
