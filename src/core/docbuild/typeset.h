#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docbuild/build.h"

namespace kolvane {

struct TypesetResult {
  BuildResult figures;   // the last build of the figures
  int passes = 0;        // pdflatex runs
  bool typeset = false;  // pdflatex wrote the document's PDF and its references settled
  /// Nothing changed since the last run typeset the document: no pdflatex was started.
  bool upToDate = false;
};

/// `kolvane build --pdf`: builds the figures, then runs pdflatex on the master file with the
/// companion package brought in from the command line (the job name kept), on the document's own
/// auxiliary files, by latexmk's rule: again while a file it reads back (.aux, .toc ...) changed
/// over a run or its log asks for it, up to 5 runs, building the figures again between runs
/// where a label's reference changed. Stops at the first build that fails.
TypesetResult BuildAndTypeset(const BuildOptions& options, const BuildEvents& events,
                              ProcessRunner& runner = SystemRunner());

/// True when pdflatex's log asks for another run: references or labels not settled yet.
bool AsksForRerun(std::string_view log);

/// What one pdflatex run with the figures made right did.
struct PdflatexStep {
  /// The figures as the run shows them: the last build of them, or, where pdflatex's keys showed
  /// them unchanged, the build before as it left them (`upToDate`).
  BuildResult figures;
  /// `runNeeded` said no: the figures are made, and no pdflatex was started.
  bool skipped = false;
  int runs = 0;          // pdflatex runs: two where the first showed a figure that changed
  bool typeset = false;  // the last run typeset the document without an error
  bool byKeys = false;   // no latex run: pdflatex's keys showed that no figure changed
  std::string log;       // the last run's log
  std::string fls;       // and its record of the files it read and wrote
  /// The files the last run read or wrote that a next run reads back (AuxiliaryFiles), and
  /// those of them that changed over it.
  std::vector<std::string> auxFiles, changed;
  /// Why pdflatex or what came after it failed, for the caller to show after the figures' own
  /// messages (which go to the events).
  std::vector<BuildMessage> errors;
};

/// One pdflatex run of the master file that shows every figure as it is now; `--pdf`'s loop
/// calls it once for each run it makes, and so may a latexmk rc once for each of latexmk's.
///
/// Where the last build's keys may still hold (only the document's body and its .aux files
/// changed since; see CheckProsePath), pdflatex runs first, without a latex run, dvips or
/// Ghostscript, and the keys its log writes for each use of a graphic judge: the same ones, and
/// the build directory takes the edited files as built; another one, and the figures are built
/// (Build) and pdflatex runs again where that wrote a figure or changed which PDF a use shows.
/// Anywhere else the figures are built first, as `kolvane build` builds them. `runNeeded` (none:
/// always) is asked between the figures' build and pdflatex, and may stop the step there.
PdflatexStep TypesetWithFiguresRight(
    const BuildOptions& options, const BuildEvents& events, ProcessRunner& runner,
    const std::function<bool(const BuildResult& figures)>& runNeeded = {});

}  // namespace kolvane
