#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "docbuild/types.h"

namespace kolvane {

// Which pages of the DVI a conversion takes from the last one and which it has Ghostscript
// convert, decided from what latex shipped, what the last conversion left and what changed;
// nothing here reads a file or starts a program.

/// Pages [first, last) of a list for each Ghostscript run.
using Chunking = std::vector<std::pair<size_t, size_t>>;

/// Chunks of `pages` for `jobs` groups converted side by side, as even as they come.
Chunking Chunks(size_t pages, int jobs);

/// Groups of pages (0-based) of the PostScript, each converted by one pair of Ghostscript runs.
using PageGroups = std::vector<std::vector<size_t>>;

/// The use of a graphic on each page (0-based), null for a page without one, for `pages` pages
/// at least: latex's pages in shipping order, among which may come one without a graphic
/// (LaTeX's "Temporary page!" for what a package left at the end).
std::vector<const PageUse*> UsesByPage(const std::vector<PageUse>& uses, size_t pages = 0);

/// The pages of the DVI that dvips writes, 1-based and inclusive; the whole DVI where `last` is 0.
struct DvipsRange {
  size_t first = 0;
  size_t last = 0;

  /// Whether `page` (0-based) lies outside the range: it keeps what the last conversion made.
  bool Keeps(size_t page) const { return last > 0 && (page + 1 < first || page + 1 > last); }
};

/// What the last conversion of this DVI left.
struct LastConversion {
  /// Each page's cache key, as the page index holds them ("-" for a page without a graphic);
  /// none where the index is of another DVI or cannot be read.
  std::vector<std::string> keys;
  /// Those of `keys` whose entries the page cache holds.
  std::set<std::string> cached;
};

/// dvips over the `changed` pages alone (1-based, first to last) when the last conversion left
/// every other page that holds a graphic in the cache; over the whole DVI when nothing is named
/// changed or the last conversion's pages cannot stand in for the others.
DvipsRange DvipsRangeFor(const std::vector<PageUse>& uses, const LastConversion& last,
                         const std::vector<size_t>& changed);

/// The pages of the whole DVI's PostScript once the `written` pages dvips wrote for `range`
/// stand at their places among the `lastPages` of the last conversion; 0 with `failure` when
/// dvips wrote other pages than it was asked for or fewer than latex shipped.
struct PostScriptPageCount {
  size_t pages = 0;
  std::string failure;
};
PostScriptPageCount PageCountAfterDvips(const std::vector<PageUse>& uses, const DvipsRange& range,
                                        size_t written, size_t lastPages);

/// Each page's cache key: empty for a page without a graphic, the last conversion's for a page
/// `range` keeps, else `fresh[page]`, the key of its PostScript as dvips wrote it now.
std::vector<std::string> PageKeys(const std::vector<PageUse>& uses, const DvipsRange& range,
                                  const std::vector<std::string>& lastKeys,
                                  const std::vector<std::string>& fresh);

/// The pages with a key that `cached` lacks, in order: those Ghostscript converts.
std::vector<size_t> PagesToConvert(const std::vector<std::string>& keys,
                                   const std::set<std::string>& cached);

/// How many groups of pages are converted side by side for `jobs` Ghostscript runs at once:
/// each group takes two, one measuring and one writing; more runs than `jobs` would pay
/// Ghostscript's start (most of a short chunk's time) for nothing.
size_t GroupsAtOnce(int jobs);

/// `pages` cut into GroupsAtOnce(jobs) groups, as even as they come.
PageGroups GroupsOf(const std::vector<size_t>& pages, int jobs);

/// `pages` one to a group, in rounds of GroupsAtOnce(jobs) groups: a failed group's pages tried
/// again alone, so that only the page at fault fails.
std::vector<PageGroups> RoundsOfOne(const std::vector<size_t>& pages, int jobs);

}  // namespace kolvane
