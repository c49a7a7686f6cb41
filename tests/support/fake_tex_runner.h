#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace kolvane::test {

/// Plays latex, dvips and gs from canned texts, so that the build's stages run without TeX.
/// latex writes `latexLog` and `recorder` as JOBNAME.log and .fls in its -output-directory and
/// a DVI beside them; dvips writes `postscript` to its -o file; gs writes, for each page of its
/// chunk (by the `%%Page: N N` comments of `postscript`), `pagePdfs[N-1]` (or a stand-in where
/// none is given) to its -sOutputFile.
/// gs with the bbox device gives, for each page N, `inkBoxes[N-1]` (llx lly urx ury around the
/// graphic's own origin, moved by the margins the page grows by) or, where none is given, the
/// box of a page with no ink.
/// Every program it is given is recorded; any other program cannot start.
class FakeTexRunner final : public ProcessRunner {
 public:
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation* cancel,
                                 const LineSink& lines) override;

  std::string latexLog;
  std::string recorder;
  std::string postscript;
  /// What dvips prints, line by line to the runner's sink or else into its log.
  std::string dvipsOutput;
  std::vector<std::string> pagePdfs;
  std::vector<std::array<double, 4>> inkBoxes;
  /// Done while latex runs, as an author saving a file meanwhile.
  std::function<void()> whileLatexRuns;
  /// Pages (1-based) whose graphic shows a page of its own: gs draws them twice.
  std::vector<size_t> pagesShownTwice;
  /// Pages (1-based) whose PostScript has an error: gs fails on any chunk that holds one.
  std::vector<size_t> pagesWithErrors;
  int latexExit = 0, dvipsExit = 0, gsExit = 0;

  std::vector<Program> calls;
  /// The names of the programs run so far, in order.
  std::vector<std::string> Names() const;
};

/// A PostScript file of `pages` pages as dvips would cut it.
std::string FakePostScript(int pages);

/// A page PDF as Ghostscript writes it from the build's pages: one page of `width` by `height`
/// points with content, marked as kolvane's own; `tag` makes its bytes differ.
std::string FakePagePdf(double width, double height, const std::string& tag);

/// What the build delivers of `pagePdf` (one of FakePagePdf's) whose page drew `margins`
/// (left bottom right top) past its graphic.
std::string DeliveredPdf(const std::string& pagePdf, const std::array<double, 4>& margins = {});

/// The hook's log lines for one shipped page.
std::string HookPageLines(int page, int line, const std::string& currentFile,
                          const std::string& written, const std::string& resolved,
                          const std::string& box = "0 0 100 50");

}  // namespace kolvane::test
