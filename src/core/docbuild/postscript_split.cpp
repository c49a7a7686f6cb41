/*
 * Cuts PostScript text at its page comments into a prolog, pages and a trailer, and puts chosen
 * pages back together between the same prolog and trailer. SplitPostScript does the first in one
 * pass over the lines; the PostScriptChunk overloads do the second, the range form by listing its
 * indices for the other.
 */
#include "docbuild/postscript_split.h"

#include <algorithm>

namespace kolvane {
namespace {

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

}  // namespace

PostScriptPages SplitPostScript(std::string_view ps) {
  PostScriptPages split;
  // Graphics that dvips copies in bring DSC comments of their own (%%Page:, %%Trailer) between
  // %%BeginDocument and %%EndDocument; only those outside count.
  std::vector<size_t> pageStarts;
  size_t trailer = std::string_view::npos;
  int depth = 0;
  for (size_t at = 0; at < ps.size();) {
    if (ps[at] == '%' && StartsWith(ps, at, "%%")) {
      if (StartsWith(ps, at, "%%BeginDocument")) {
        ++depth;
      } else if (StartsWith(ps, at, "%%EndDocument")) {
        if (depth > 0) --depth;
      } else if (depth == 0 && StartsWith(ps, at, "%%Page:")) {
        pageStarts.push_back(at);
      } else if (depth == 0 && !pageStarts.empty() && StartsWith(ps, at, "%%Trailer")) {
        trailer = at;
        break;
      }
    }
    const size_t end = ps.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (pageStarts.empty()) {
    split.prolog = ps;
    return split;
  }
  if (trailer == std::string_view::npos) trailer = ps.size();
  split.prolog = ps.substr(0, pageStarts.front());
  split.trailer = ps.substr(trailer);
  // The trailer's start closes the last page: starts at 100 and 400 with a trailer at 900 give
  // pages 100 to 400 and 400 to 900.
  pageStarts.push_back(trailer);
  for (size_t i = 0; i + 1 < pageStarts.size(); ++i)
    split.pages.push_back(ps.substr(pageStarts[i], pageStarts[i + 1] - pageStarts[i]));
  return split;
}

std::string PostScriptChunk(const PostScriptPages& split, const std::vector<size_t>& pages,
                            const std::function<std::string(size_t page)>& pageSetup) {
  std::string chunk(split.prolog);
  for (size_t i : pages) {
    // An index past the last page is skipped without an error. Pages follow the order of the list,
    // and one listed twice is written twice.
    if (i >= split.pages.size()) continue;
    const std::string_view page = split.pages[i];
    if (!pageSetup) {
      chunk += page;
      continue;
    }
    // The setup goes right after the page's first line, ahead of its drawing code: "%%Page: 1 1"
    // has its newline at 11, so the body starts at 12.
    const size_t body = std::min(page.size(), page.find('\n') + 1);
    chunk += page.substr(0, body);
    chunk += pageSetup(i);
    chunk += '\n';
    chunk += page.substr(body);
  }
  chunk += split.trailer;
  return chunk;
}

std::string PostScriptChunk(const PostScriptPages& split, size_t first, size_t last,
                            const std::function<std::string(size_t page)>& pageSetup) {
  std::vector<size_t> pages;
  // `last` is not included: 2 and 5 give pages 2, 3 and 4.
  for (size_t i = first; i < last; ++i) pages.push_back(i);
  return PostScriptChunk(split, pages, pageSetup);
}

}  // namespace kolvane
