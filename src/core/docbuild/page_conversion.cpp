#include "docbuild/page_conversion.h"

#include <algorithm>
#include <optional>
#include <set>

#include "docbuild/bitmap_fonts.h"
#include "docbuild/dvips_run.h"
#include "docbuild/file_hash.h"
#include "docbuild/gs_pass.h"
#include "docbuild/ink_cut.h"
#include "docbuild/numbers.h"
#include "docbuild/page_cache.h"
#include "docbuild/page_keys.h"
#include "docbuild/page_plan.h"
#include "docbuild/postscript_split.h"
#include "docbuild/state_after.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

std::string HashOfFile(const fs::path& file) {
  std::string hash;
  return HashFile(PathText(file), hash) ? hash : "";
}

/// The last conversion's page keys, when they are of the DVI whose hash is `dvi`, and which of
/// them the cache holds.
LastConversion LastConversionOf(const BuildPaths& paths, const std::string& dvi) {
  LastConversion last;
  last.keys = ReadPageIndex(paths.work / kPageIndex, dvi);
  for (const std::string& key : last.keys)
    if (InCache(paths, key)) last.cached.insert(key);
  return last;
}

/// How a page becomes its PDF, for the page cache: a cached page made another way is not used.
std::string ConversionRecipe() {
  std::string recipe = "cut to ink " + NumberText(kMeasuringMargin);
  for (const std::string& arg : GsArguments(PdfwriteOptions(), "")) recipe += " " + arg;
  return recipe;
}

/// Each page's key in the page cache, by its PostScript (with what it uses of everything before
/// the pages) and by how it is converted: an edit of one figure converts its page alone, even
/// one that brings a glyph or a font into the document.
std::vector<std::string> FreshKeys(const PostScriptPages& postscript) {
  const std::string common =
      BuildFingerprint() + HashBytes(ConversionRecipe()) + HashBytes(postscript.trailer);
  std::vector<std::string> keys;
  for (const std::string& text : PageKeyTexts(postscript))
    keys.push_back(HashBytes(common + HashBytes(text)));
  return keys;
}

fs::path CachedPdf(const BuildPaths& paths, const std::string& key) {
  return paths.pageCache / (key + ".pdf");
}

/// The margins of the page `key` when the cache holds it whole.
std::optional<PageMargins> CachedMargins(const BuildPaths& paths, const std::string& key) {
  std::error_code ec;
  std::string text, error;
  PageMargins margins;
  if (fs::is_regular_file(CachedPdf(paths, key), ec) &&
      ReadWholeFile(PathText(paths.pageCache / (key + ".margins")), text, error) &&
      ParseMargins(text, margins))
    return margins;
  return std::nullopt;
}

}  // namespace

PageSplit ConvertPages(const TexTools& tools, const std::vector<PageUse>& uses, int jobs,
                       const std::function<void(BuildStage)>& entering,
                       const std::vector<size_t>& changed) {
  PageSplit split;
  const BuildPaths& paths = tools.paths;
  auto fail = [&split](std::string text) {
    split.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return split;
  };

  // The plan: which pages dvips writes.
  const std::string dviHash = HashOfFile(paths.dvi);
  const LastConversion last = LastConversionOf(paths, dviHash);
  const DvipsRange range = DvipsRangeFor(uses, last, changed);

  const DvipsRun dvips = RunDvips(tools, range.first, range.last);
  split.reads = dvips.reads;
  if (dvips.result.cancelled) {
    split.cancelled = true;
    return split;
  }
  if (std::string why = ToolFailure(dvips.program, dvips.result, "dvips", true); !why.empty())
    return fail(why);

  // The PostScript cut into pages; those dvips wrote stand at their places among the DVI's.
  std::string text, error;
  if (!ReadWholeFile(PathText(paths.ps), text, error)) return fail(error);
  PostScriptPages postscript = SplitPostScript(text);
  const PostScriptPageCount count =
      PageCountAfterDvips(uses, range, postscript.pages.size(), last.keys.size());
  if (!count.failure.empty()) return fail(count.failure);
  if (range.last > 0) {
    std::vector<std::string_view> written = std::move(postscript.pages);
    postscript.pages.assign(count.pages, std::string_view());
    std::copy(written.begin(), written.end(),
              postscript.pages.begin() + static_cast<std::ptrdiff_t>(range.first - 1));
  }
  const size_t pages = count.pages;
  const std::vector<const PageUse*> useOnPage = UsesByPage(uses, pages);

  std::error_code ec;
  fs::remove_all(paths.pages, ec);
  fs::create_directory(paths.pages, ec);
  fs::create_directory(paths.pageCache, ec);
  split.margins.resize(pages);
  split.pdfs.resize(pages);
  split.failures.resize(pages);
  split.bitmapFonts.resize(pages);
  if (const std::vector<BitmapFont> bitmaps = BitmapFontComments(text); !bitmaps.empty())
    for (size_t page = 0; page < pages; ++page)
      if (!postscript.pages[page].empty())
        split.bitmapFonts[page] = FontsOn(bitmaps, postscript.pages[page]);

  // The cache lookup: a page converted before is taken as it was.
  const std::vector<std::string> keys = PageKeys(uses, range, last.keys, FreshKeys(postscript));
  std::set<std::string> cached;
  for (size_t page = 0; page < pages; ++page) {
    if (keys[page].empty()) continue;
    if (const std::optional<PageMargins> margins = CachedMargins(paths, keys[page])) {
      split.margins[page] = *margins;
      split.pdfs[page] = CachedPdf(paths, keys[page]);
      cached.insert(keys[page]);
    }
  }
  RemoveOtherEntries(paths.pageCache, keys);
  WritePageIndex(paths.work / kPageIndex, dviHash, keys);

  if (entering) entering(BuildStage::kConverting);
  const GsPass pass =
      RunGsPass(tools, postscript, GroupsOf(PagesToConvert(keys, cached), jobs), jobs);

  // Each page drawn is cut to its ink and put in the cache; where the cache cannot take it, it
  // stays among the pages.
  for (size_t page = 0; page < pages; ++page) {
    const DrawnPage& drawn = pass.pages[page];
    if (!drawn.failure.empty()) {
      split.failures[page] = drawn.failure;
      split.errors = true;
      continue;
    }
    std::string bytes;
    if (drawn.pdf.empty() || !ReadWholeFile(PathText(drawn.pdf), bytes, error)) continue;
    const CutPage cut = CutToInk(bytes, drawn.ink, useOnPage[page]->box);
    if (!cut.failure.empty()) {
      split.failures[page] = cut.failure;
      continue;
    }
    split.margins[page] = cut.margins;
    const fs::path inCache = CachedPdf(paths, keys[page]);
    if (WriteExactFile(PathText(inCache), cut.pdf, error) &&
        WriteExactFile(PathText(paths.pageCache / (keys[page] + ".margins")),
                       MarginsText(cut.margins), error))
      split.pdfs[page] = inCache;
    else if (WriteExactFile(PathText(drawn.pdf), cut.pdf, error))
      split.pdfs[page] = drawn.pdf;
    else
      split.failures[page] = error;
  }
  split.cancelled = pass.cancelled;
  if (!pass.error.empty()) split.messages.push_back({BuildMessage::Kind::kError, pass.error});
  split.converted = !pass.cancelled && pass.error.empty();
  return split;
}

}  // namespace kolvane
