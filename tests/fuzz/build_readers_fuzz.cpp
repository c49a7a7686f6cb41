// Arbitrary bytes through every reader of `kolvane build` that takes what a document, its tools
// or a shipped build directory leave: the latex log and the plan made of it, the recorder, the
// PostScript splitter and each page's cache key, the PDF check, owner test and cut, the state
// file, the page index and the page cache's entries, the graphic boxes, dvips's trace of what it
// read and the runaway argument's place.
// Besides what the sanitizers catch, each reader keeps a rule of its own; a broken one aborts.
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docbuild/bitmap_fonts.h"
#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "docbuild/build_state.h"
#include "docbuild/dvips_run.h"
#include "docbuild/graphic_boxes.h"
#include "docbuild/latex_log.h"
#include "docbuild/page_keys.h"
#include "docbuild/path_inside.h"
#include "docbuild/pdf_crop.h"
#include "docbuild/pdf_info.h"
#include "docbuild/pdf_write.h"
#include "docbuild/plan.h"
#include "docbuild/postscript_split.h"
#include "docbuild/recorder.h"
#include "docbuild/runaway.h"
#include "platform/disk.h"

namespace fs = std::filesystem;

namespace kolvane::fuzz {
namespace {

fs::path gDocument;

[[noreturn]] void Fail(const std::string& rule) {
  std::fprintf(stderr, "broken rule: %s\n", rule.c_str());
  std::abort();
}

void RemoveDocument() {
  std::error_code ec;
  fs::remove_all(gDocument.parent_path(), ec);
}

/// Whatever the log says, no figure that may be made has its PDF outside the document.
void CheckPlan(std::string_view text) {
  const BuildPaths paths = BuildPathsFor((gDocument / "main.tex").string());
  const LatexLog log = ParseLatexLog(text);
  const std::vector<std::string> inputs = RecordedInputs(text);
  for (const PlannedFigure& figure : PlanFigures(paths, log, inputs)) {
    if (!figure.failure.empty()) continue;
    if (!InsideResolved(figure.target, gDocument))
      Fail("a PDF to be made outside the document: " + figure.target.string());
    if (figure.uses.empty()) Fail("a figure without a use");
  }
}

/// The cut loses no byte and adds none.
void CheckSplit(std::string_view text) {
  const PostScriptPages split = SplitPostScript(text);
  std::string whole(split.prolog);
  for (std::string_view page : split.pages) whole += page;
  whole += split.trailer;
  if (whole != text) Fail("the pages do not add up to the file");
  if (PostScriptChunk(split, 0, split.pages.size()) != text)
    Fail("a chunk of every page is not the file");
}

/// One key text a page, the same each time.
void CheckPageKeys(std::string_view text) {
  const PostScriptPages split = SplitPostScript(text);
  const std::vector<std::string> keys = PageKeyTexts(split);
  if (keys.size() != split.pages.size()) Fail("not one key a page");
  if (PageKeyTexts(split) != keys) Fail("a page's key changes from call to call");
}

/// A PDF cut to a box has one page of that box, and its table is where startxref says.
void CheckCut(std::string_view text) {
  const std::array<double, 4> box = {1, 2, 103.5, 54};
  const auto cut = WithMediaBox(text, box);
  if (!cut) return;
  const PdfInfo info = InspectPdf(*cut);
  if (info.pages != 1) Fail("a cut PDF with other than one page");
  if (std::abs(info.width - 102.5) > 0.01 || std::abs(info.height - 52) > 0.01)
    Fail("a cut PDF of another size");
  const size_t startxref = cut->rfind("startxref\n");
  if (startxref == std::string::npos ||
      cut->compare(std::stoul(cut->substr(startxref + 10)), 4, "xref") != 0)
    Fail("a cut PDF whose startxref misses its table");
}

/// A PDF is accepted only whole and with one page.
void CheckPdf(std::string_view text) {
  PageUse use;
  if (CheckPagePdf(text, use, PageMargins()).empty() &&
      (text.find("%%EOF") == std::string_view::npos || InspectPdf(text).pages != 1))
    Fail("a PDF without its end or with other than one page accepted");
  (void)IsOwnPdf(text);
}

/// kpathsea's trace names only files read, each once, absolute, ls-R left out.
void CheckTrace(std::string_view text) {
  const std::vector<std::string> reads = TracedReads(text, gDocument);
  for (size_t i = 0; i < reads.size(); ++i) {
    const fs::path read(reads[i]);
    if (!read.is_absolute() || read.lexically_normal() != read) Fail("a read not made absolute");
    if (read.filename() == "ls-R") Fail("kpathsea's database taken for a read");
    for (size_t j = 0; j < i; ++j)
      if (reads[j] == reads[i]) Fail("a read named twice");
  }
}

/// A runaway argument's place is a line of the file, or none; the log's errors with one keep it.
void CheckRunaway(std::string_view text) {
  const size_t cut = text.find('\0');
  const std::string_view source = text.substr(0, cut);
  const std::string_view shown = cut == std::string_view::npos ? text : text.substr(cut + 1);
  const int line = RunawayLine(source, shown);
  if (line < 0 || line > LineCount(source)) Fail("a runaway's line outside its file");
  for (const LogError& error : ParseLatexLog(text).errors)
    if (!error.runaway.empty() && error.line < 0) Fail("a negative line");
}

/// What a state file says comes back the same when written and read again.
void CheckState(const std::string& text) {
  BuildState state;
  if (!ParseState(text, gDocument.string(), state)) return;
  if (state.figures < 0) Fail("a negative figure count accepted");
  const std::string written = SerializeState(state, gDocument.string());
  BuildState again;
  if (!ParseState(written, gDocument.string(), again)) Fail("a written state does not read");
  if (SerializeState(again, gDocument.string()) != written) Fail("the state does not round-trip");
}

/// A page index and a cache entry as a shipped or damaged build directory may hold them: the
/// index gives keys that are names in the cache, and an entry is used only as it was stored.
void CheckPageCache(const std::string& text) {
  const BuildPaths paths = BuildPathsFor((gDocument / "main.tex").string());
  std::error_code ec;
  fs::create_directories(paths.pageCache, ec);
  std::string error;
  const PageCache cache(paths);
  WriteExactFile(paths.pageIndex.string(), "kolvane page index 2\ndvi d\ntools t\n" + text, error);
  for (const std::string& key : cache.LoadIndex("d", "t"))
    if (key != "-" && key.find_first_not_of("0123456789abcdef") != std::string::npos)
      Fail("a page index key that is not a name in the cache: " + key);
  const size_t cut = text.find('\0');
  WriteExactFile((paths.pageCache / "ab12.margins").string(), text.substr(0, cut), error);
  WriteExactFile((paths.pageCache / "ab12.pdf").string(),
                 cut == std::string::npos ? "" : text.substr(cut + 1), error);
  PageMargins margins;
  const fs::path found = cache.Find("ab12", margins);
  if (!found.empty()) {
    if (found.parent_path() != paths.pageCache) Fail("a cached page outside the cache");
    for (double margin : {margins.left, margins.bottom, margins.right, margins.top})
      if (!std::isfinite(margin)) Fail("a cached page with margins that are no number");
  }
}

}  // namespace
}  // namespace kolvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kolvane::fuzz;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kolvane build fuzz.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a directory from " + pattern);
  gDocument = fs::path(pattern) / "doc";
  fs::create_directories(gDocument / "figs");
  std::string error;
  kolvane::WriteExactFile((gDocument / "main.tex").string(), "\\documentclass{article}\n", error);
  kolvane::WriteExactFile((gDocument / "figs" / "a.eps").string(),
                          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n", error);
  kolvane::WriteExactFile((fs::path(pattern) / "outside.eps").string(), "%!PS\n", error);
  std::error_code ec;
  fs::create_directory_symlink(fs::path(pattern), gDocument / "up", ec);
  std::atexit(RemoveDocument);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kolvane::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckPlan(text);
  CheckSplit(text);
  CheckPageKeys(text);
  CheckPdf(text);
  CheckCut(text);
  CheckState(text);
  CheckPageCache(text);
  CheckTrace(text);
  CheckRunaway(text);
  (void)kolvane::ParseGraphicBoxes(text, gDocument);
  (void)kolvane::BitmapFonts(text);
  (void)kolvane::BitmapFonts(text, std::string_view(text).substr(text.size() / 2));
  return 0;
}
