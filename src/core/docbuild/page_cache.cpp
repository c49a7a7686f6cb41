/*
 * Keeps a cache of pages, each a .pdf and a .margins file named by a key, and an index of the keys
 * that belong to one DVI. WritePageIndex and ReadPageIndex share one format, and an index that
 * departs from it, or names another DVI, reads as empty.
 */
#include "docbuild/page_cache.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "docbuild/numbers.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPageIndexHeader = "kolvane page index 1";

}  // namespace

std::string MarginsText(const PageMargins& margins) {
  return NumberText(margins.left) + " " + NumberText(margins.bottom) + " " +
         NumberText(margins.right) + " " + NumberText(margins.top) + "\n";
}

bool ParseMargins(const std::string& text, PageMargins& margins) {
  // Read into a local array first, so `margins` keeps its values when the text is not exactly four
  // numbers.
  double values[4];
  if (!ReadNumbers(text, values)) return false;
  margins = {values[0], values[1], values[2], values[3]};
  return true;
}

bool InCache(const BuildPaths& paths, const std::string& key) {
  std::error_code ec;
  // An entry with only one of its two files counts as missing. "-" is what the index holds for an
  // empty key.
  return !key.empty() && key != "-" && fs::is_regular_file(paths.pageCache / (key + ".pdf"), ec) &&
         fs::is_regular_file(paths.pageCache / (key + ".margins"), ec);
}

std::vector<std::string> ReadPageIndex(const fs::path& file, const std::string& dvi) {
  std::string text, error;
  if (dvi.empty() || !ReadWholeFile(PathText(file), text, error)) return {};
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kPageIndexHeader || !std::getline(lines, line) ||
      line != "dvi " + dvi)
    return {};
  std::vector<std::string> keys;
  while (std::getline(lines, line)) {
    // Only this line makes the keys count; without it none are returned, not even those read so
    // far.
    if (line == "end") return keys;
    // The dash lets "-" through, which is returned as it stands and turned down by InCache.
    if (line.empty() || line.find_first_not_of("0123456789abcdef-") != std::string::npos) return {};
    keys.push_back(line);
  }
  return {};  // cut short
}

void WritePageIndex(const fs::path& file, const std::string& dvi,
                    const std::vector<std::string>& keys) {
  std::string text = std::string(kPageIndexHeader) + "\ndvi " + dvi + "\n";
  for (const std::string& key : keys) text += (key.empty() ? "-" : key) + "\n";
  std::string error;
  WriteFileIfChanged(PathText(file), text + "end\n", error);
}

void RemoveOtherEntries(const fs::path& cache, const std::vector<std::string>& keys) {
  std::error_code ec;
  for (fs::directory_iterator it(cache, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string key = it->path().stem().string();
    // The stem is the name without its extension, so both files of a kept key stay. The increment
    // sets `ec` anew, so a file that cannot be removed does not end the loop.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) fs::remove(it->path(), ec);
  }
}

}  // namespace kolvane
