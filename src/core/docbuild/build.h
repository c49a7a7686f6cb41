#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docbuild/master_file.h"
#include "docbuild/types.h"
#include "platform/process_runner.h"

namespace kolvane {

/// `kolvane build`: one latex run of the real master file with preview brought in, dvips once,
/// Ghostscript in parallel chunks, and every EPS/PS graphic's PDF written where pdflatex looks
/// for it. Nothing runs when nothing changed since the last complete build.
struct BuildOptions {
  std::string master;
  int jobs = 0;          // Ghostscript runs at once (two per group of pages); 0: one per core
  bool force = false;    // replace PDFs that kolvane did not write
  bool verbose = false;  // the tools' own output to the terminal instead of the logs
  int timeout = 0;       // seconds the latex run may take; 0: no limit
  /// latex and pdflatex may run any command the document names (minted's and the like); else
  /// latex runs none, and pdflatex those of the installation's restricted list.
  bool shellEscape = false;
  /// Where the document's pdflatex writes its .aux files (latexmk's -auxdir or -outdir),
  /// relative to the working directory; empty: beside the master file.
  std::string auxDir;
  /// When requested from another thread, the running tools are ended and the build stops.
  const Cancellation* cancel = nullptr;
};

struct BuildResult;

struct BuildEvents {
  /// A stage begins or moves on.
  std::function<void(BuildStage stage, int done, int total)> progress;
  /// An error or a warning, always shown.
  std::function<void(const BuildMessage& message)> message;
  /// A build of the figures ended (`--pdf` builds them before and after each pdflatex run).
  std::function<void(const BuildResult& result)> finished;
};

struct BuildResult {
  int made = 0;   // figures whose PDF is now right: made or unchanged
  int total = 0;  // every graphic latex found, those it found no file of included
  /// latex read the document and its graphics were counted: false when the build stopped before
  /// (the master not there, another build running, latex stopped from outside).
  bool counted = false;
  /// latex stopped before the end of the document: `total` counts the graphics before that.
  bool stoppedEarly = false;
  bool upToDate = false;
  bool cancelled = false;
  bool ok = false;  // every figure made and nothing failed
  /// One per graphic latex found, in its order; when `upToDate`, as the last build left them.
  std::vector<FigureReport> figures;
};

BuildResult Build(const BuildOptions& options, const BuildEvents& events,
                  ProcessRunner& runner = SystemRunner());

struct BuildState;
/// What a build that has nothing to do returns: the figures as the build that left `state` made
/// them, each unchanged.
BuildResult UpToDateResult(const BuildState& state);

/// `--clean`: removes the build directory of `master`; `message` says what was removed, or why
/// it could not be.
bool CleanBuild(const std::string& master, std::string& message);

/// `--clean-pdf`: removes the PDFs the last builds wrote, as they wrote them; a PDF changed since
/// is kept and named. Returns false when something could not be removed; `removed`, where
/// given, counts the PDFs removed.
bool CleanBuildPdfs(const std::string& master, const std::function<void(const std::string&)>& say,
                    int* removed = nullptr);

}  // namespace kolvane
