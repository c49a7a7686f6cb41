#include "docbuild/page_split.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "docbuild/build_dir.h"
#include "docbuild/dvips_run.h"
#include "docbuild/file_hash.h"
#include "docbuild/numbers.h"
#include "docbuild/page_keys.h"
#include "docbuild/pdf_crop.h"
#include "docbuild/pdf_info.h"
#include "docbuild/postscript_split.h"
#include "docbuild/tool_identity.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

// The page is the box in TeX's units and back: it may differ from the box by rounding.
constexpr double kPageTolerance = 1.0;
// Ink right at an edge stays whole once it is drawn smooth.
constexpr double kInkPad = 0.5;

std::string MarginsSetup(const PageMargins& margins) {
  return "userdict/kolvane@margins[" + NumberText(margins.left) + " " + NumberText(margins.bottom) +
         " " + NumberText(margins.right) + " " + NumberText(margins.top) + "]put";
}

/// Ghostscript's SAFER mode lets PostScript write and remove files in its temporary directory:
/// that is one of the build's own.
std::string PrivateTemp(const BuildPaths& paths) {
  return "TMPDIR=" + PathText(paths.pages / "tmp");
}

std::vector<std::string> GsArguments(std::vector<std::string> device, const std::string& input) {
  // No fonts of the system: a graphic draws with the fonts it carries or Ghostscript's own, the
  // same on every machine (and Ghostscript starts faster without looking for them).
  std::vector<std::string> argv = {GhostscriptProgram(), "-q",      "-dBATCH",
                                   "-dNOPAUSE",          "-dSAFER", "-dNOPLATFONTS"};
  argv.insert(argv.end(), device.begin(), device.end());
  argv.push_back(input);
  return argv;
}

std::vector<std::string> PdfwriteOptions() {
  return {"-sDEVICE=pdfwrite",
          "-dCompatibilityLevel=1.5",
          "-dAutoRotatePages=/None",
          "-dOmitInfoDate",
          "-dOmitID",
          "-dOmitXMP",
          "-dWriteObjStms=false",
          "-dWriteXRefStm=false",
          "-dParseDSCComments=false"};
}

/// How a page becomes its PDF, for the page cache: a cached page made another way is not used.
std::string ConversionRecipe() {
  std::string recipe = "cut to ink " + NumberText(kMeasuringMargin);
  for (const std::string& arg : GsArguments(PdfwriteOptions(), "")) recipe += " " + arg;
  return recipe;
}

std::string HashOfFile(const fs::path& file) {
  std::string hash;
  return HashFile(PathText(file), hash) ? hash : "";
}

}  // namespace

std::string OutputPattern(const fs::path& pages, size_t k) {
  std::string pattern;
  for (char c : PathText(pages)) pattern += c == '%' ? std::string("%%") : std::string(1, c);
  return pattern + "/" + std::to_string(k) + "-%d.pdf";
}

PageMargins MarginsFor(const Box& ink, double measuring, double width, double height) {
  PageMargins margins;
  if (width <= 0 || height <= 0 || ink[2] <= ink[0] || ink[3] <= ink[1]) return margins;
  auto beyond = [](double overhang) { return overhang > 0 ? overhang + kInkPad : 0.0; };
  margins.left = beyond(measuring - ink[0]);
  margins.bottom = beyond(measuring - ink[1]);
  margins.right = beyond(ink[2] - measuring - width);
  margins.top = beyond(ink[3] - measuring - height);
  return margins;
}

std::vector<Box> InkBoxes(const std::vector<std::string>& lines) {
  constexpr std::string_view kBox = "%%HiResBoundingBox:";
  std::vector<Box> boxes;
  for (const std::string& line : lines) {
    if (line.rfind(kBox, 0) != 0) continue;
    // A box that cannot be read still stands for its page: the pages must stay counted.
    Box box{};
    if (!ReadNumbers(std::string_view(line).substr(kBox.size()), box)) box = {};
    boxes.push_back(box);
  }
  return boxes;
}

CutPage CutToInk(std::string_view drawn, const Box& ink, const Box& box) {
  CutPage cut;
  const PdfInfo info = InspectPdf(drawn);
  if (info.pages != 1) {
    cut.failure = "its PDF has " + std::to_string(info.pages) + " pages";
    return cut;
  }
  // The page as drawn: the graphic's box, grown by the measuring margin on every side.
  const double width = info.width - 2 * kMeasuringMargin;
  const double height = info.height - 2 * kMeasuringMargin;
  const bool boxKnown = BoxKnown(box);
  if (width <= 0 || height <= 0 ||
      (boxKnown && (std::abs(width - (box[2] - box[0])) > kPageTolerance ||
                    std::abs(height - (box[3] - box[1])) > kPageTolerance))) {
    cut.failure = "its page was not drawn at the graphic's size (does it set a page size?)";
    return cut;
  }
  cut.margins = MarginsFor(ink, kMeasuringMargin, width, height);
  const PageMargins& m = cut.margins;
  const auto pdf =
      WithMediaBox(drawn, {kMeasuringMargin - m.left, kMeasuringMargin - m.bottom,
                           kMeasuringMargin + width + m.right, kMeasuringMargin + height + m.top});
  if (!pdf) {
    cut.failure = "its PDF is not laid out as Ghostscript writes one";
    return cut;
  }
  cut.pdf = *pdf;
  return cut;
}

Chunking Chunks(size_t pages, int jobs) {
  Chunking chunks;
  if (pages == 0) return chunks;
  const size_t count = std::min(pages, static_cast<size_t>(std::max(jobs, 1)));
  const size_t size = (pages + count - 1) / count;
  for (size_t first = 0; first < pages; first += size)
    chunks.emplace_back(first, std::min(pages, first + size));
  return chunks;
}

namespace {

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

/// Whether `page` holds `name` as a word of its own, as dvips selects a font: `Fa(text)`.
bool Selects(std::string_view page, std::string_view name) {
  for (size_t at = page.find(name); at != std::string_view::npos; at = page.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !IsNameCharacter(page[at - 1])) &&
        (end == page.size() || !IsNameCharacter(page[end])))
      return true;
  }
  return false;
}

struct BitmapFont {
  std::string_view dvipsName;  // Fa, as the pages select it
  std::string name;            // ecrm1000
};

/// dvips's `%DVIPSBitmapFont: Fa NAME SIZE COUNT` comments.
std::vector<BitmapFont> BitmapFontComments(std::string_view postscript) {
  constexpr std::string_view kComment = "%DVIPSBitmapFont: ";
  std::vector<BitmapFont> fonts;
  for (size_t at = postscript.find(kComment); at != std::string_view::npos;
       at = postscript.find(kComment, at + 1)) {
    std::string_view rest = postscript.substr(at + kComment.size());
    rest = rest.substr(0, rest.find('\n'));
    BitmapFont font;
    font.dvipsName = rest.substr(0, rest.find(' '));
    rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));  // the font's PostScript name
    font.name = std::string(rest.substr(0, rest.find(' ')));
    if (!font.name.empty()) fonts.push_back(std::move(font));
  }
  return fonts;
}

/// The names of `fonts` that `page` selects (all of them where `page` is empty), once each.
std::vector<std::string> FontsOn(const std::vector<BitmapFont>& fonts, std::string_view page) {
  std::vector<std::string> names;
  for (const BitmapFont& font : fonts)
    if ((page.empty() || (!font.dvipsName.empty() && Selects(page, font.dvipsName))) &&
        std::find(names.begin(), names.end(), font.name) == names.end())
      names.push_back(font.name);
  return names;
}

}  // namespace

std::vector<std::string> BitmapFonts(std::string_view postscript, std::string_view page) {
  return FontsOn(BitmapFontComments(postscript), page);
}

namespace {

/// One round of conversion: each group of pages measured and written by two Ghostscript runs at
/// once, each page's PDF cut to its ink and put in the page cache. A group of several pages
/// that fails as a whole goes to `retry`; a page alone that fails is named. False when the
/// build cannot go on (cancelled, or a file or program that cannot be had).
bool ConvertGroups(const TexTools& tools, const PostScriptPages& postscript,
                   const std::vector<const PageUse*>& useOnPage,
                   const std::vector<std::string>& keys,
                   const std::vector<std::vector<size_t>>& groups, size_t& runsSoFar,
                   std::vector<size_t>& retry, PageSplit& split) {
  const BuildPaths& paths = tools.paths;
  std::string error;
  auto fail = [&split](std::string text) {
    split.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return false;
  };
  // Each page is drawn grown far past its graphic, as labels may stick out of it.
  const PageMargins measuring{kMeasuringMargin, kMeasuringMargin, kMeasuringMargin,
                              kMeasuringMargin};
  const size_t base = runsSoFar;
  runsSoFar += groups.size();
  auto chunkFile = [&paths](size_t k) {
    return PathText(paths.pages / ("chunk" + std::to_string(k) + ".ps"));
  };
  std::vector<Program> runs;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (!WriteExactFile(
            chunkFile(base + g),
            PostScriptChunk(postscript, groups[g], [&](size_t) { return MarginsSetup(measuring); }),
            error))
      return fail(error);
    Program measure = tools.Tool(GsArguments({"-sDEVICE=bbox"}, chunkFile(base + g)), "gs");
    measure.environment.push_back(PrivateTemp(paths));
    measure.output = Program::Output::kLines;
    measure.outputFile.clear();
    runs.push_back(std::move(measure));
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<std::string> options = PdfwriteOptions();
    options.push_back("-sOutputFile=" + OutputPattern(paths.pages, base + g));
    runs.push_back(tools.Tool(GsArguments(options, chunkFile(base + g)), "gs",
                              PathText(paths.pages / ("gs" + std::to_string(base + g) + ".out"))));
    runs.back().environment.push_back(PrivateTemp(paths));
  }
  std::vector<std::vector<std::string>> measured(groups.size());
  const std::vector<ProgramResult> results =
      tools.runner.Run(runs, tools.cancel, [&measured](size_t i, std::string_view line) {
        if (i < measured.size()) measured[i].emplace_back(line);
      });
  for (const ProgramResult& result : results) split.cancelled = split.cancelled || result.cancelled;
  if (split.cancelled) return false;

  for (size_t g = 0; g < groups.size(); ++g) {
    const ProgramResult& measure = results[g];
    const ProgramResult& write = results[groups.size() + g];
    if (!measure.started) return fail("cannot run gs: " + measure.error);
    if (!write.started) return fail("cannot run gs: " + write.error);
    const std::vector<size_t>& group = groups[g];
    // A graphic that shows a page of its own shifts every later page of its chunk, so that no
    // page can be told apart; a chunk that failed may have cut a page short. Such a chunk
    // delivers nothing.
    const auto boxes = InkBoxes(measured[g]);
    const bool failed = measure.exitCode != 0 || write.exitCode != 0;
    if (failed || boxes.size() != group.size()) {
      if (group.size() > 1) {
        retry.insert(retry.end(), group.begin(), group.end());
        continue;
      }
      const std::string& log = runs[groups.size() + g].outputFile;
      const std::string why =
          failed ? "Ghostscript failed on its PostScript" + (log.empty() ? "" : "; see " + log)
                 : "it shows a page of its own (its PostScript calls showpage)";
      split.failures[group.front()] = why;
      split.errors = true;
      continue;
    }
    for (size_t index = 0; index < group.size(); ++index) {
      const size_t page = group[index];
      const fs::path written =
          paths.pages / (std::to_string(base + g) + "-" + std::to_string(index + 1) + ".pdf");
      std::string drawn;
      if (!ReadWholeFile(PathText(written), drawn, error)) continue;
      const CutPage cut = CutToInk(drawn, boxes[index], useOnPage[page]->box);
      if (!cut.failure.empty()) {
        split.failures[page] = cut.failure;
        continue;
      }
      split.margins[page] = cut.margins;
      split.pdfs[page] = PageCache(paths).Store(keys[page], cut.pdf, cut.margins, error);
      if (!split.pdfs[page].empty()) continue;
      split.messages.push_back({BuildMessage::Kind::kError, error});
      if (WriteExactFile(PathText(written), cut.pdf, error))
        split.pdfs[page] = written;
      else
        split.messages.push_back({BuildMessage::Kind::kError, error});
    }
  }
  return true;
}

}  // namespace

PageSplit SplitPages(const TexTools& tools, const std::vector<PageUse>& uses, int jobs,
                     const std::function<void(BuildStage)>& entering,
                     const std::vector<size_t>& changed) {
  PageSplit split;
  const BuildPaths& paths = tools.paths;
  // Pages are latex's in shipping order; a page without a graphic (LaTeX's "Temporary page!"
  // for what a package left at the end) may come among them.
  size_t shipped = 0;
  std::vector<const PageUse*> useOnPage;
  for (const PageUse& use : uses) {
    const size_t page = static_cast<size_t>(std::max(use.page, 1));
    shipped = std::max(shipped, page);
    if (useOnPage.size() < page) useOnPage.resize(page, nullptr);
    useOnPage[page - 1] = &use;
  }
  auto fail = [&split](std::string text) {
    split.messages.push_back({BuildMessage::Kind::kError, std::move(text)});
    return split;
  };
  // Only the changed pages go through dvips when the last conversion of this DVI left every
  // other page in the cache.
  const PageCache cache(paths);
  const std::string dviHash = HashOfFile(paths.dvi);
  const std::string toolsKey = ConversionToolsKey();
  std::vector<std::string> keptKeys = cache.LoadIndex(dviHash, toolsKey);
  size_t firstChanged = 0, lastChanged = 0;
  if (!changed.empty() && keptKeys.size() >= shipped) {
    firstChanged = *std::min_element(changed.begin(), changed.end());
    lastChanged = *std::max_element(changed.begin(), changed.end());
    for (size_t page = 0; page < keptKeys.size(); ++page) {
      const bool kept = page + 1 < firstChanged || page + 1 > lastChanged;
      if (kept && page < useOnPage.size() && useOnPage[page] != nullptr &&
          !cache.Has(keptKeys[page]))
        firstChanged = lastChanged = 0;
    }
    if (firstChanged == 0 || lastChanged > keptKeys.size()) firstChanged = lastChanged = 0;
  }
  const DvipsRun dvips = RunDvips(tools, firstChanged, lastChanged);
  split.reads = dvips.reads;
  if (!dvips.logError.empty())
    split.messages.push_back({BuildMessage::Kind::kError, dvips.logError});
  if (dvips.result.cancelled) {
    split.cancelled = true;
    return split;
  }
  if (std::string why = ToolFailure(dvips.program, dvips.result, "dvips", true); !why.empty())
    return fail(why);

  std::string text, error;
  if (!ReadWholeFile(PathText(paths.ps), text, error)) return fail(error);
  PostScriptPages postscript = SplitPostScript(text);
  if (lastChanged > 0) {
    // The pages dvips wrote stand at their places among all the DVI's pages.
    if (postscript.pages.size() != lastChanged - firstChanged + 1)
      return fail("dvips wrote " + std::to_string(postscript.pages.size()) + " pages for pages " +
                  std::to_string(firstChanged) + "-" + std::to_string(lastChanged));
    std::vector<std::string_view> written = std::move(postscript.pages);
    postscript.pages.assign(keptKeys.size(), std::string_view());
    std::copy(written.begin(), written.end(),
              postscript.pages.begin() + static_cast<std::ptrdiff_t>(firstChanged - 1));
  } else if (postscript.pages.size() < shipped) {
    return fail("dvips wrote " + std::to_string(postscript.pages.size()) +
                " pages where latex shipped " + std::to_string(shipped));
  }
  const size_t pages = postscript.pages.size();
  useOnPage.resize(pages, nullptr);

  if (!cache.Prepare(error)) return fail(error);
  split.margins.resize(pages);
  split.pdfs.resize(pages);
  split.failures.resize(pages);
  split.bitmapFonts.resize(pages);
  if (const std::vector<BitmapFont> bitmaps = BitmapFontComments(text); !bitmaps.empty())
    for (size_t page = 0; page < pages; ++page)
      if (!postscript.pages[page].empty())
        split.bitmapFonts[page] = FontsOn(bitmaps, postscript.pages[page]);

  // A page whose PostScript (with what it uses of everything before the pages) was converted
  // before is taken from the cache: an edit of one figure converts its page alone, even one
  // that brings a glyph or a font into the document.
  const std::string common =
      BuildFingerprint() + toolsKey + HashBytes(ConversionRecipe()) + HashBytes(postscript.trailer);
  const std::vector<std::string> keyTexts = PageKeyTexts(postscript);
  std::vector<std::string> keys(pages);
  std::vector<size_t> todo;
  for (size_t page = 0; page < pages; ++page) {
    if (useOnPage[page] == nullptr) continue;  // no graphic: nothing to convert
    const bool kept = lastChanged > 0 && (page + 1 < firstChanged || page + 1 > lastChanged);
    keys[page] = kept ? keptKeys[page] : HashBytes(common + HashBytes(keyTexts[page]));
    split.pdfs[page] = cache.Find(keys[page], split.margins[page]);
    if (split.pdfs[page].empty()) todo.push_back(page);
  }
  if (!cache.KeepOnly(keys, error) || !cache.SaveIndex(dviHash, toolsKey, keys, error))
    split.messages.push_back({BuildMessage::Kind::kError, error});

  if (entering) entering(BuildStage::kConverting);
  // Each group of pages takes two Ghostscript runs at once, one measuring and one writing; more
  // runs than `jobs` would pay Ghostscript's start (most of a short chunk's time) for nothing.
  const int groupsAtOnce = std::max(1, jobs / 2);
  std::vector<std::vector<size_t>> groups;
  for (const auto& [first, last] : Chunks(todo.size(), groupsAtOnce))
    groups.emplace_back(todo.begin() + static_cast<std::ptrdiff_t>(first),
                        todo.begin() + static_cast<std::ptrdiff_t>(last));
  size_t runsSoFar = 0;
  std::vector<size_t> retry;
  if (!ConvertGroups(tools, postscript, useOnPage, keys, groups, runsSoFar, retry, split))
    return split;
  // One graphic's PostScript error fails its whole chunk: each page of a failed chunk is tried
  // again on its own, so that only the culprit fails, by name.
  const size_t batch = static_cast<size_t>(groupsAtOnce);
  for (size_t first = 0; first < retry.size(); first += batch) {
    std::vector<std::vector<size_t>> alone;
    for (size_t i = first; i < std::min(retry.size(), first + batch); ++i)
      alone.push_back({retry[i]});
    std::vector<size_t> unused;
    if (!ConvertGroups(tools, postscript, useOnPage, keys, alone, runsSoFar, unused, split))
      return split;
  }
  split.converted = true;
  return split;
}

}  // namespace kolvane
