#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build_paths.h"
#include "docbuild/types.h"

namespace kolvane {

// The page cache (one `KEY.pdf` and `KEY.margins` for each page converted, in
// BuildPaths::pageCache) and the page index, which names each page's key as the last conversion
// of a DVI left them.

/// The page index's name in the build directory.
inline constexpr const char* kPageIndex = "page-index";

/// A page's margins as its `.margins` file holds them: "left bottom right top\n".
std::string MarginsText(const PageMargins& margins);

/// Reads MarginsText's form; false when `text` is not of it.
bool ParseMargins(const std::string& text, PageMargins& margins);

/// Whether the cache holds both files of the page `key` ("-" or empty: no page).
bool InCache(const BuildPaths& paths, const std::string& key);

/// Each page's cache key as the last conversion of the DVI whose hash is `dvi` left them ("-"
/// for a page it had nothing to do with); nothing when the file is of another DVI or form.
std::vector<std::string> ReadPageIndex(const std::filesystem::path& file, const std::string& dvi);

/// Writes the index of the DVI `dvi` with its pages' `keys` (empty: "-"), where it changed.
void WritePageIndex(const std::filesystem::path& file, const std::string& dvi,
                    const std::vector<std::string>& keys);

/// Keeps the cache to this build's pages: files named by another key go.
void RemoveOtherEntries(const std::filesystem::path& cache, const std::vector<std::string>& keys);

}  // namespace kolvane
