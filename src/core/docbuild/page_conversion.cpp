#include "docbuild/page_conversion.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "docbuild/bitmap_fonts.h"
#include "docbuild/build_dir.h"
#include "docbuild/dvips_run.h"
#include "docbuild/file_hash.h"
#include "docbuild/gs_pass.h"
#include "docbuild/ink_cut.h"
#include "docbuild/numbers.h"
#include "docbuild/page_keys.h"
#include "docbuild/page_plan.h"
#include "docbuild/postscript_split.h"
#include "docbuild/tool_identity.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

/// A page the cache holds whole: its PDF and the margins it grew by.
struct CachedPage {
  fs::path pdf;
  PageMargins margins;
};

/// The pages of the cache looked up so far, by key, each looked up once.
class CacheLookup {
 public:
  explicit CacheLookup(const PageCache& cache) : cache_(cache) {}
  /// The page `key`, when the cache holds it whole.
  const CachedPage* Find(const std::string& key) {
    auto [entry, fresh] = pages_.try_emplace(key);
    if (fresh) entry->second.pdf = cache_.Find(key, entry->second.margins);
    return entry->second.pdf.empty() ? nullptr : &entry->second;
  }

 private:
  const PageCache& cache_;
  std::map<std::string, CachedPage> pages_;
};

/// The last conversion's page keys, when they are of the DVI whose hash is `dvi` and of the
/// tools `tools`, and which of them the cache holds.
LastConversion LastConversionOf(const PageCache& cache, CacheLookup& lookup, const std::string& dvi,
                                const std::string& tools) {
  LastConversion last;
  last.keys = cache.LoadIndex(dvi, tools);
  for (const std::string& key : last.keys)
    if (lookup.Find(key) != nullptr) last.cached.insert(key);
  return last;
}

/// How a page becomes its PDF, for the page cache: a cached page made another way is not used.
std::string ConversionRecipe() {
  std::string recipe = "cut to ink " + NumberText(kMeasuringMargin);
  for (const std::string& arg : GsArguments(PdfwriteOptions(), "")) recipe += " " + arg;
  return recipe;
}

/// Each page's key in the page cache, by its PostScript (with what it uses of everything before
/// the pages) and by how and with which `tools` it is converted: an edit of one figure converts
/// its page alone, even one that brings a glyph or a font into the document.
std::vector<std::string> FreshKeys(const PostScriptPages& postscript, const std::string& tools) {
  const std::string common =
      BuildFingerprint() + tools + HashBytes(ConversionRecipe()) + HashBytes(postscript.trailer);
  std::vector<std::string> keys;
  for (const std::string& text : PageKeyTexts(postscript))
    keys.push_back(HashBytes(common + HashBytes(text)));
  return keys;
}

/// The pages dvips wrote for `range` at their places among the DVI's `pages`.
void PlaceWrittenPages(PostScriptPages& postscript, const DvipsRange& range, size_t pages) {
  if (range.last == 0) return;
  std::vector<std::string_view> written = std::move(postscript.pages);
  postscript.pages.assign(pages, std::string_view());
  std::copy(written.begin(), written.end(),
            postscript.pages.begin() + static_cast<std::ptrdiff_t>(range.first - 1));
}

/// The bitmap fonts each page selects; none known for a page dvips did not write.
std::vector<std::vector<std::string>> BitmapFontsByPage(std::string_view text,
                                                        const PostScriptPages& postscript) {
  std::vector<std::vector<std::string>> fonts(postscript.pages.size());
  if (const std::vector<BitmapFont> bitmaps = BitmapFontComments(text); !bitmaps.empty())
    for (size_t page = 0; page < fonts.size(); ++page)
      if (!postscript.pages[page].empty()) fonts[page] = FontsOn(bitmaps, postscript.pages[page]);
  return fonts;
}

/// A page as it is delivered.
struct StoredPage {
  fs::path pdf;
  PageMargins margins;
  std::string failure;
  std::string cacheError;  // why the cache could not take it, when it could not
};

/// The page Ghostscript `drawn` cut to its ink around the graphic's `box` and put in the cache
/// as `key`; where the cache cannot take it, it takes the drawing's place.
StoredPage CutAndStore(const PageCache& cache, const DrawnPage& drawn, const Box& box,
                       const std::string& key) {
  StoredPage stored;
  std::string bytes, error;
  if (!ReadWholeFile(PathText(drawn.pdf), bytes, error)) return stored;
  const CutPage cut = CutToInk(bytes, drawn.ink, box);
  if (!cut.failure.empty()) {
    stored.failure = cut.failure;
    return stored;
  }
  stored.margins = cut.margins;
  stored.pdf = cache.Store(key, cut.pdf, cut.margins, stored.cacheError);
  if (!stored.pdf.empty()) return stored;
  if (WriteExactFile(PathText(drawn.pdf), cut.pdf, error))
    stored.pdf = drawn.pdf;
  else
    stored.failure = error;
  return stored;
}

/// Why dvips runs over `range`, for --explain.
std::string DvipsReason(const DvipsRange& range, const std::vector<size_t>& changed) {
  if (range.last == range.first && range.last > 0)
    return "dvips runs over page " + std::to_string(range.first) + ": only its drawing changed";
  if (range.last > 0)
    return "dvips runs over pages " + std::to_string(range.first) + " to " +
           std::to_string(range.last) + ": only their drawings changed";
  return changed.empty() ? "dvips runs over the whole DVI: latex wrote it"
                         : "dvips runs over the whole DVI: the last conversion's pages cannot "
                           "stand in for the others";
}

/// Why Ghostscript runs for `converted` pages and not for `cached` ones, for --explain.
std::string GsReason(size_t converted, size_t cached) {
  const std::string taken =
      cached == 0 ? "" : "; " + std::to_string(cached) + " taken from the page cache";
  if (converted == 0) return "Ghostscript not run: the page cache holds every page" + taken;
  return "Ghostscript runs for " + std::to_string(converted) +
         (converted == 1 ? " page: its PostScript changed" : " pages: their PostScript changed") +
         taken;
}

}  // namespace

PageSplit ConvertPages(const TexTools& tools, const std::vector<PageUse>& uses, int jobs,
                       const std::string& toolsKey, const std::function<void(BuildStage)>& entering,
                       const std::vector<size_t>& changed) {
  PageSplit split;
  const BuildPaths& paths = tools.paths;
  auto fail = [&split](std::string text) {
    split.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return split;
  };

  // The plan: which pages dvips writes.
  const PageCache cache(paths);
  CacheLookup lookup(cache);
  const std::string dviHash = HashOfFile(PathText(paths.dvi));
  const LastConversion last = LastConversionOf(cache, lookup, dviHash, toolsKey);
  const DvipsRange range = DvipsRangeFor(uses, last, changed);
  split.messages.push_back({BuildMessage::Kind::kExplain, DvipsReason(range, changed)});

  const DvipsRun dvips = RunDvips(tools, range.first, range.last);
  split.reads = dvips.reads;
  if (!dvips.logError.empty())
    split.messages.push_back({BuildMessage::Kind::kError, dvips.logError});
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
  PlaceWrittenPages(postscript, range, count.pages);
  const size_t pages = count.pages;
  const std::vector<const PageUse*> useOnPage = UsesByPage(uses, pages);

  if (!cache.Prepare(error)) return fail(error);
  split.margins.resize(pages);
  split.pdfs.resize(pages);
  split.failures.resize(pages);
  split.bitmapFonts = BitmapFontsByPage(text, postscript);

  // The cache lookup: a page converted before is taken as it was.
  const std::vector<std::string> keys =
      PageKeys(uses, range, last.keys, FreshKeys(postscript, toolsKey));
  std::set<std::string> cached;
  for (size_t page = 0; page < pages; ++page) {
    if (keys[page].empty()) continue;
    if (const CachedPage* found = lookup.Find(keys[page])) {
      split.pdfs[page] = found->pdf;
      split.margins[page] = found->margins;
      cached.insert(keys[page]);
    }
  }
  if (!cache.KeepOnly(keys, error) || !cache.SaveIndex(dviHash, toolsKey, keys, error))
    split.messages.push_back({BuildMessage::Kind::kError, error});

  if (entering) entering(BuildStage::kConverting);
  const std::vector<size_t> toConvert = PagesToConvert(keys, cached);
  const size_t shown = static_cast<size_t>(
      std::count_if(keys.begin(), keys.end(), [](const std::string& key) { return !key.empty(); }));
  split.messages.push_back(
      {BuildMessage::Kind::kExplain, GsReason(toConvert.size(), shown - toConvert.size())});
  const GsPass pass = RunGsPass(tools, postscript, GroupsOf(toConvert, jobs), jobs);

  // Each page drawn is cut to its ink and put in the cache.
  for (size_t page = 0; page < pages; ++page) {
    const DrawnPage& drawn = pass.pages[page];
    if (!drawn.failure.empty()) {
      split.failures[page] = drawn.failure;
      split.errors = true;
    } else if (!drawn.pdf.empty()) {
      StoredPage stored = CutAndStore(cache, drawn, useOnPage[page]->box, keys[page]);
      if (!stored.cacheError.empty())
        split.messages.push_back({BuildMessage::Kind::kError, stored.cacheError});
      split.pdfs[page] = std::move(stored.pdf);
      split.margins[page] = stored.margins;
      split.failures[page] = std::move(stored.failure);
    }
  }
  split.cancelled = pass.cancelled;
  if (!pass.error.empty()) split.messages.push_back({BuildMessage::Kind::kError, pass.error});
  split.converted = !pass.cancelled && pass.error.empty();
  return split;
}

}  // namespace kolvane
