/*
 * Decides which pages dvips writes, which of them Ghostscript converts and how those are shared
 * out, without running a tool or touching a file. ConvertPages first asks for the dvips range,
 * checks the number of pages written against it, then chooses each page's key and lists the pages
 * whose key is not cached. Pages are 1-based in PageUse, `changed` and DvipsRange, but 0-based as
 * indexes into keys and in the groups.
 */
#include "docbuild/page_plan.h"

#include <algorithm>

namespace kolvane {

// Half-open ranges of near equal size, rounded up, so there may be fewer than `jobs`: 5 pages for
// 4 jobs give a size of 2 and the chunks 0-2, 2-4 and 4-5.
Chunking Chunks(size_t pages, int jobs) {
  Chunking chunks;
  // Keeps `count` from being zero in the division below.
  if (pages == 0) return chunks;
  const size_t count = std::min(pages, static_cast<size_t>(std::max(jobs, 1)));
  const size_t size = (pages + count - 1) / count;
  for (size_t first = 0; first < pages; first += size)
    chunks.emplace_back(first, std::min(pages, first + size));
  return chunks;
}

// The result points into `uses`, which must outlive it. It grows past `pages` when a use lies
// further on, and the last use of a page wins.
std::vector<const PageUse*> UsesByPage(const std::vector<PageUse>& uses, size_t pages) {
  std::vector<const PageUse*> useOnPage(pages, nullptr);
  for (const PageUse& use : uses) {
    const size_t page = static_cast<size_t>(std::max(use.page, 1));
    if (useOnPage.size() < page) useOnPage.resize(page, nullptr);
    useOnPage[page - 1] = &use;
  }
  return useOnPage;
}

DvipsRange DvipsRangeFor(const std::vector<PageUse>& uses, const LastConversion& last,
                         const std::vector<size_t>& changed) {
  const std::vector<const PageUse*> useOnPage = UsesByPage(uses);
  // An empty range stands for the whole DVI, the answer wherever the last conversion cannot fill
  // in for the other pages.
  if (changed.empty() || last.keys.size() < useOnPage.size()) return {};
  // One unbroken range: changes on pages 2 and 5 have dvips write 3 and 4 too.
  DvipsRange range{*std::min_element(changed.begin(), changed.end()),
                   *std::max_element(changed.begin(), changed.end())};
  if (range.first == 0 || range.last > last.keys.size()) return {};
  // A kept page gets no new PostScript, so if it holds a graphic its PDF must already be in the
  // cache.
  for (size_t page = 0; page < last.keys.size(); ++page)
    if (range.Keeps(page) && page < useOnPage.size() && useOnPage[page] != nullptr &&
        !last.cached.contains(last.keys[page]))
      return {};
  return range;
}

PostScriptPageCount PageCountAfterDvips(const std::vector<PageUse>& uses, const DvipsRange& range,
                                        size_t written, size_t lastPages) {
  // A partial run must match exactly, four pages for 2-5; the DVI's full count then comes from the
  // last conversion.
  if (range.last > 0) {
    if (written != range.last - range.first + 1)
      return {0, "dvips wrote " + std::to_string(written) + " pages for pages " +
                     std::to_string(range.first) + "-" + std::to_string(range.last)};
    return {lastPages, ""};
  }
  // The highest page with a graphic is the least a whole run must reach; pages beyond it are
  // accepted.
  const size_t shipped = UsesByPage(uses).size();
  if (written < shipped)
    return {0, "dvips wrote " + std::to_string(written) + " pages where latex shipped " +
                   std::to_string(shipped)};
  return {written, ""};
}

std::vector<std::string> PageKeys(const std::vector<PageUse>& uses, const DvipsRange& range,
                                  const std::vector<std::string>& lastKeys,
                                  const std::vector<std::string>& fresh) {
  const std::vector<const PageUse*> useOnPage = UsesByPage(uses, fresh.size());
  std::vector<std::string> keys(fresh.size());
  for (size_t page = 0; page < keys.size(); ++page) {
    if (useOnPage[page] == nullptr) continue;  // no graphic: nothing to convert
    // The fresh key of a page dvips did not write is made from empty text, so its last key is used
    // instead.
    keys[page] = range.Keeps(page) && page < lastKeys.size() ? lastKeys[page] : fresh[page];
  }
  return keys;
}

std::vector<size_t> PagesToConvert(const std::vector<std::string>& keys,
                                   const std::set<std::string>& cached) {
  std::vector<size_t> pages;
  for (size_t page = 0; page < keys.size(); ++page)
    if (!keys[page].empty() && !cached.contains(keys[page])) pages.push_back(page);
  return pages;
}

size_t GroupsAtOnce(int jobs) { return static_cast<size_t>(std::max(1, jobs / 2)); }

PageGroups GroupsOf(const std::vector<size_t>& pages, int jobs) {
  PageGroups groups;
  // Chunks yields positions in `pages`, not page numbers: 10 pages with 8 jobs make four groups of
  // 3, 3, 3 and 1.
  for (const auto& [first, last] : Chunks(pages.size(), static_cast<int>(GroupsAtOnce(jobs))))
    groups.emplace_back(pages.begin() + static_cast<std::ptrdiff_t>(first),
                        pages.begin() + static_cast<std::ptrdiff_t>(last));
  return groups;
}

std::vector<PageGroups> RoundsOfOne(const std::vector<size_t>& pages, int jobs) {
  const size_t atOnce = GroupsAtOnce(jobs);
  std::vector<PageGroups> rounds;
  // GroupsAtOnce is at least 1, so the loop advances; 5 pages with 4 jobs make rounds of 2, 2 and
  // 1.
  for (size_t first = 0; first < pages.size(); first += atOnce) {
    PageGroups& round = rounds.emplace_back();
    for (size_t i = first; i < std::min(pages.size(), first + atOnce); ++i)
      round.push_back({pages[i]});
  }
  return rounds;
}

}  // namespace kolvane
