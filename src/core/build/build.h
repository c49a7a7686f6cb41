#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kolvane {

/// `kolvane build`: one latex run of the real master file with preview brought in, dvips once,
/// Ghostscript in parallel chunks, and every EPS/PS graphic's PDF written where pdflatex looks
/// for it. Nothing runs when nothing changed since the last complete build.
struct BuildOptions {
  std::string master;
  int jobs = 0;          // Ghostscript chunks at once; 0: one per core
  bool force = false;    // replace PDFs that kolvane did not write
  bool verbose = false;  // the tools' own output to the terminal instead of the logs
};

struct BuildEvents {
  /// A stage begins or moves on: "latex", "dvips", "converting", "writing".
  std::function<void(const std::string& stage, int done, int total)> progress;
  /// An error or a warning, one line, always shown.
  std::function<void(const std::string& line)> message;
};

struct BuildResult {
  int made = 0;
  int total = 0;
  bool upToDate = false;
  bool ok = false;  // every figure made and nothing failed
};

BuildResult Build(const BuildOptions& options, const BuildEvents& events);

/// `--clean`: removes the working directory of `master`.
bool CleanBuild(const std::string& master, std::string& message);

/// `--clean-pdf`: removes the PDFs the last builds wrote, as they wrote them; a PDF changed since
/// is kept and named. Returns false when something could not be removed.
bool CleanBuildPdfs(const std::string& master, const std::function<void(const std::string&)>& say);

/// Where a graphic's PDF goes so that pdflatex uses it, relative like `resolved`: beside the
/// resolved file as `<base>.pdf`, or, for a name written with ".eps", the file pdflatex's own EPS
/// conversion would make and then use, `<base>-eps-converted-to.pdf`.
std::string TargetPdfFor(const std::string& written, const std::string& resolved);

/// The working directory beside the master file.
std::string BuildDirFor(const std::string& master);

}  // namespace kolvane
