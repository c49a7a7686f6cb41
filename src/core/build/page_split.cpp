#include "build/page_split.h"

#include <algorithm>
#include <string>

#include "build/file_hash.h"
#include "build/numbers.h"
#include "build/postscript_split.h"
#include "build/state_after.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

// Each page is measured grown by this much on every side: more than any label sticks out.
constexpr double kMeasuringMargin = 2000;
// Ink right at an edge stays whole once it is drawn smooth.
constexpr double kInkPad = 0.5;

std::string MarginsSetup(const PageMargins& margins) {
  return "userdict/kolvane@margins[" + NumberText(margins.left) + " " + NumberText(margins.bottom) +
         " " + NumberText(margins.right) + " " + NumberText(margins.top) + "]put";
}

/// Ghostscript's SAFER mode lets PostScript write and remove files in its temporary directory:
/// that is one of the build's own.
std::string PrivateTemp(const BuildPaths& paths) {
  const fs::path temp = paths.pages / "tmp";
  std::error_code ec;
  fs::create_directory(temp, ec);
  return "TMPDIR=" + PathText(temp);
}

std::vector<std::string> GsArguments(std::vector<std::string> device, const std::string& input) {
  std::vector<std::string> argv = {GhostscriptProgram(), "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER"};
  argv.insert(argv.end(), device.begin(), device.end());
  argv.push_back(input);
  return argv;
}

std::string MarginsText(const PageMargins& margins) {
  return NumberText(margins.left) + " " + NumberText(margins.bottom) + " " +
         NumberText(margins.right) + " " + NumberText(margins.top) + "\n";
}

bool ParseMargins(const std::string& text, PageMargins& margins) {
  double values[4];
  if (!ReadNumbers(text, values)) return false;
  margins = {values[0], values[1], values[2], values[3]};
  return true;
}

/// dvips dates its output; the date changes nothing a page shows.
std::string WithoutCreationDate(std::string_view prolog) {
  constexpr std::string_view kDate = "\n%%CreationDate:";
  const size_t at = prolog.find(kDate);
  if (at == std::string_view::npos) return std::string(prolog);
  const size_t end = prolog.find('\n', at + 1);
  return std::string(prolog.substr(0, at)) +
         std::string(end == std::string_view::npos ? "" : prolog.substr(end));
}

/// Keeps the cache to this build's pages: files named by another key go.
void RemoveOtherEntries(const fs::path& cache, const std::vector<std::string>& keys) {
  std::error_code ec;
  for (fs::directory_iterator it(cache, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string key = it->path().stem().string();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) fs::remove(it->path(), ec);
  }
}

}  // namespace

std::string OutputPattern(const fs::path& pages, size_t k) {
  std::string pattern;
  for (char c : PathText(pages)) pattern += c == '%' ? std::string("%%") : std::string(1, c);
  return pattern + "/" + std::to_string(k) + "-%d.pdf";
}

PageMargins MarginsFor(const double (&ink)[4], double measuring, double width, double height) {
  PageMargins margins;
  if (width <= 0 || height <= 0 || ink[2] <= ink[0] || ink[3] <= ink[1]) return margins;
  auto beyond = [](double overhang) { return overhang > 0 ? overhang + kInkPad : 0.0; };
  margins.left = beyond(measuring - ink[0]);
  margins.bottom = beyond(measuring - ink[1]);
  margins.right = beyond(ink[2] - measuring - width);
  margins.top = beyond(ink[3] - measuring - height);
  return margins;
}

std::vector<std::array<double, 4>> InkBoxes(const std::vector<std::string>& lines) {
  constexpr std::string_view kBox = "%%HiResBoundingBox:";
  std::vector<std::array<double, 4>> boxes;
  for (const std::string& line : lines) {
    if (line.rfind(kBox, 0) != 0) continue;
    // A box that cannot be read still stands for its page: the pages must stay counted.
    std::array<double, 4> box{};
    if (!ReadNumbers(std::string_view(line).substr(kBox.size()), box)) box = {};
    boxes.push_back(box);
  }
  return boxes;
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

std::vector<std::string> BitmapFonts(std::string_view postscript) {
  constexpr std::string_view kComment = "%DVIPSBitmapFont: ";
  std::vector<std::string> fonts;
  for (size_t at = postscript.find(kComment); at != std::string_view::npos;
       at = postscript.find(kComment, at + 1)) {
    std::string_view rest = postscript.substr(at + kComment.size());
    rest = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));  // the font's PostScript name
    const std::string name(rest.substr(0, rest.find(' ')));
    if (!name.empty() && std::find(fonts.begin(), fonts.end(), name) == fonts.end())
      fonts.push_back(name);
  }
  return fonts;
}

PageSplit SplitPages(const TexTools& tools, const std::vector<PageUse>& uses, int jobs,
                     const std::function<void(BuildStage)>& entering) {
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
  Program dvips = tools.Tool(
      {"dvips", "-q", "-R1", "-K", "-o", PathText(paths.ps), PathText(paths.dvi)}, "dvips");
  // What latex wrote for dvips (hyperref's and bookmark's headers, `\special{header=}` and
  // `PSfile=` files of the run) lies in the build directory; dvips runs beside the master.
  for (const char* variable : {"TEXPICTS", "DVIPSHEADERS"})
    dvips.environment.push_back(SearchPathFirst(variable, paths.work));
  const ProgramResult dvipsResult = tools.runner.RunOne(dvips, tools.cancel);
  if (dvipsResult.cancelled) {
    split.cancelled = true;
    return split;
  }
  if (std::string why = ToolFailure(dvips, dvipsResult, "dvips", true); !why.empty())
    return fail(why);

  std::string text, error;
  if (!ReadWholeFile(PathText(paths.ps), text, error)) return fail(error);
  const PostScriptPages postscript = SplitPostScript(text);
  split.bitmapFonts = BitmapFonts(text);
  if (postscript.pages.size() < shipped)
    return fail("dvips wrote " + std::to_string(postscript.pages.size()) +
                " pages where latex shipped " + std::to_string(shipped));
  const size_t pages = postscript.pages.size();
  useOnPage.resize(pages, nullptr);

  std::error_code ec;
  fs::remove_all(paths.pages, ec);
  fs::create_directory(paths.pages, ec);
  fs::create_directory(paths.pageCache, ec);
  split.margins.resize(pages);
  split.pdfs.resize(pages);
  std::vector<bool> unusable(pages, false);

  // A page whose PostScript (with everything before the pages that it runs on) was converted
  // before is taken from the cache: an edit of one figure converts its page alone.
  const std::string common = BuildFingerprint() +
                             HashBytes(WithoutCreationDate(postscript.prolog)) +
                             HashBytes(postscript.trailer);
  std::vector<std::string> keys(pages);
  std::vector<size_t> todo;
  for (size_t page = 0; page < pages; ++page) {
    if (useOnPage[page] == nullptr) continue;  // no graphic: nothing to convert
    keys[page] = HashBytes(common + HashBytes(postscript.pages[page]));
    const fs::path cached = paths.pageCache / (keys[page] + ".pdf");
    std::string margins;
    if (fs::is_regular_file(cached, ec) &&
        ReadWholeFile(PathText(paths.pageCache / (keys[page] + ".margins")), margins, error) &&
        ParseMargins(margins, split.margins[page]))
      split.pdfs[page] = cached;
    else
      todo.push_back(page);
  }
  RemoveOtherEntries(paths.pageCache, keys);

  const Chunking chunks = Chunks(todo.size(), jobs);
  auto chunkFile = [&paths](const char* kind, size_t k) {
    return PathText(paths.pages / (kind + std::to_string(k) + ".ps"));
  };
  auto pagesOf = [&todo](const std::pair<size_t, size_t>& chunk) {
    return std::vector<size_t>(todo.begin() + static_cast<std::ptrdiff_t>(chunk.first),
                               todo.begin() + static_cast<std::ptrdiff_t>(chunk.second));
  };
  if (entering) entering(BuildStage::kConverting);

  // What each page draws, on a page grown far past the graphic: labels may stick out of it.
  const PageMargins measuring{kMeasuringMargin, kMeasuringMargin, kMeasuringMargin,
                              kMeasuringMargin};
  std::vector<Program> measures;
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (!WriteExactFile(chunkFile("measure", k),
                        PostScriptChunk(postscript, pagesOf(chunks[k]),
                                        [&](size_t) { return MarginsSetup(measuring); }),
                        error))
      return fail(error);
    Program measure = tools.Tool(GsArguments({"-sDEVICE=bbox"}, chunkFile("measure", k)), "gs");
    measure.environment.push_back(PrivateTemp(paths));
    measure.output = Program::Output::kLines;
    measure.outputFile.clear();
    measures.push_back(std::move(measure));
  }
  std::vector<std::vector<std::string>> measured(chunks.size());
  const std::vector<ProgramResult> measureResults = tools.runner.Run(
      measures, tools.cancel,
      [&measured](size_t k, std::string_view line) { measured[k].emplace_back(line); });
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (measureResults[k].cancelled) split.cancelled = true;
    if (!measureResults[k].started) return fail("cannot run gs: " + measureResults[k].error);
    const auto boxes = InkBoxes(measured[k]);
    const std::vector<size_t> chunkPages = pagesOf(chunks[k]);
    // A graphic that shows a page of its own shifts every later page of its chunk: then no
    // page of the chunk can be told apart, and none is delivered.
    if (measureResults[k].exitCode == 0 && boxes.size() != chunkPages.size()) {
      split.messages.push_back(
          {BuildMessage::Kind::kError,
           "gs drew " + std::to_string(boxes.size()) + " pages for the " +
               std::to_string(chunkPages.size()) + " pages " +
               std::to_string(chunkPages.front() + 1) + "-" +
               std::to_string(chunkPages.back() + 1) +
               " (a graphic there shows a page of its own); their figures are not made"});
      split.errors = true;
      for (size_t page : chunkPages) unusable[page] = true;
    }
    for (size_t index = 0; index < chunkPages.size() && index < boxes.size(); ++index) {
      const size_t page = chunkPages[index];
      const double(&box)[4] = useOnPage[page]->box;
      const double ink[4] = {boxes[index][0], boxes[index][1], boxes[index][2], boxes[index][3]};
      split.margins[page] = MarginsFor(ink, kMeasuringMargin, box[2] - box[0], box[3] - box[1]);
    }
  }
  if (split.cancelled) return split;

  std::vector<Program> runs;
  for (size_t k = 0; k < chunks.size(); ++k) {
    if (!WriteExactFile(
            chunkFile("chunk", k),
            PostScriptChunk(postscript, pagesOf(chunks[k]),
                            [&split](size_t page) { return MarginsSetup(split.margins[page]); }),
            error))
      return fail(error);
    runs.push_back(tools.Tool(
        GsArguments({"-sDEVICE=pdfwrite", "-dCompatibilityLevel=1.5", "-dAutoRotatePages=/None",
                     "-dOmitInfoDate", "-dOmitID", "-dOmitXMP", "-dWriteObjStms=false",
                     "-dWriteXRefStm=false", "-dParseDSCComments=false",
                     "-sOutputFile=" + OutputPattern(paths.pages, k)},
                    chunkFile("chunk", k)),
        "gs", PathText(paths.pages / ("gs" + std::to_string(k) + ".out"))));
    runs.back().environment.push_back(PrivateTemp(paths));
  }
  const std::vector<ProgramResult> results = tools.runner.Run(runs, tools.cancel);
  for (size_t k = 0; k < results.size(); ++k) {
    split.cancelled = split.cancelled || results[k].cancelled;
    if (!results[k].started) return fail("cannot run gs: " + results[k].error);
    const std::vector<size_t> chunkPages = pagesOf(chunks[k]);
    const bool failed = results[k].exitCode != 0;
    if (failed) {
      split.messages.push_back(
          {BuildMessage::Kind::kError,
           "gs failed on pages " + std::to_string(chunkPages.front() + 1) + "-" +
               std::to_string(chunkPages.back() + 1) +
               (runs[k].outputFile.empty() ? "" : "; see " + runs[k].outputFile)});
      split.errors = true;
    }
    for (size_t index = 0; index < chunkPages.size(); ++index) {
      const size_t page = chunkPages[index];
      // A chunk that failed delivers nothing: a page it wrote may be cut short.
      if (failed || unusable[page]) continue;
      const fs::path written =
          paths.pages / (std::to_string(k) + "-" + std::to_string(index + 1) + ".pdf");
      split.pdfs[page] = written;
      const fs::path cached = paths.pageCache / (keys[page] + ".pdf");
      if (WriteExactFile(PathText(paths.pageCache / (keys[page] + ".margins")),
                         MarginsText(split.margins[page]), error)) {
        fs::rename(written, cached, ec);
        if (!ec) split.pdfs[page] = cached;
      }
    }
  }
  split.converted = true;
  return split;
}

}  // namespace kolvane
