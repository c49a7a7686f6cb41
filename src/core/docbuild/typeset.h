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
  /// latexmk ran the loop (TypesetByLatexmk): `passes` are its pdflatex runs, `tools` the other
  /// tools it ran, in the order of their first run.
  bool byLatexmk = false;
  std::vector<std::string> tools;
};

/// `kolvane build --pdf`: builds the figures, then runs pdflatex on the master file with the
/// companion package brought in from the command line (the job name kept), on the document's own
/// auxiliary files, by latexmk's rule: again while a file it reads back (.aux, .toc ...) changed
/// over a run or its log asks for it, up to 5 runs, building the figures again between runs
/// where a label's reference changed. Stops at the first build that fails.
TypesetResult BuildAndTypeset(const BuildOptions& options, const BuildEvents& events,
                              ProcessRunner& runner = SystemRunner());

/// How `--pdf` has latexmk run its loop: the kolvane executable latexmk starts for each pdflatex
/// run (`kolvane build --pdflatex`), and kolvane's options for it (plain words: `--explain`,
/// `--jobs 4` ...).
struct LatexmkEngine {
  std::string kolvane;
  std::vector<std::string> stepOptions;
};

/// `kolvane build --pdf` with latexmk as its loop: as BuildAndTypeset, up to its check that
/// nothing changed since the last run typeset the document, which starts nothing; then
/// `latexmk -pdf -norc -r RC MASTER` in the document's directory, RC a file of the build
/// directory whose `$pdflatex` is the step of `engine`. The user's own latexmkrc files are not
/// read: one that sets `$pdflatex` (as the README's does) would take the step's place. The step's
/// messages come as they come; latexmk's and the tools' own output goes to the build directory's
/// log of latexmk. `typeset` is false where latexmk failed, with the reason told.
TypesetResult TypesetByLatexmk(const BuildOptions& options, const LatexmkEngine& engine,
                               const BuildEvents& events, ProcessRunner& runner = SystemRunner());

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
  /// pdflatex's exit status where the last run failed with one of its own; 0 elsewhere.
  int exitCode = 0;
  /// Why pdflatex or what came after it failed, for the caller to show after the figures' own
  /// messages (which go to the events).
  std::vector<BuildMessage> errors;
};

/// How the step runs pdflatex beyond what it always gives it (the companion, the job name, the
/// recorder, file:line errors), as latexmk asks for its `$pdflatex`.
struct PdflatexCall {
  /// Options before the master file, passed on as given; one that names an output directory
  /// must name the build's `auxDir` (BuildOptions), where the step reads pdflatex's log.
  std::vector<std::string> options;
  std::vector<std::string> after;  // after the master file
  std::string interaction = "nonstopmode";
};

/// Reads the arguments latexmk gives its `$pdflatex` (%O %S) into the step's master file and
/// .aux directory (`options`, each directory made absolute, as the step runs pdflatex in the
/// master's directory) and its call; false, with `error`, where they name no master file, or a
/// job name other than the master's, by which the companion finds the figures.
bool ReadPdflatexArguments(const std::vector<std::string>& args, BuildOptions& options,
                           PdflatexCall& call, std::string& error);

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
    const std::function<bool(const BuildResult& figures)>& runNeeded = {},
    const PdflatexCall& call = {});

}  // namespace kolvane
