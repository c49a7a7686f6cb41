#pragma once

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

}  // namespace kolvane
