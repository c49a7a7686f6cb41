#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kolvane {

struct BuildCommandOptions {
  std::string master;
  int jobs = 0;
  int timeout = 0;  // seconds; 0: no limit
  std::string auxDir;
  bool force = false;
  bool shellEscape = false;  // latex and pdflatex may run the document's commands
  bool quiet = false;
  bool verbose = false;
  bool explain = false;  // why each tool runs
  bool clean = false;
  bool cleanPdf = false;
  bool pdf = false;
  bool watch = false;  // build again after each change, until stopped
  /// --pdf's loop: "latexmk" (where it is on PATH) or "own"; empty: the default.
  std::string loop;
  /// latexmk's `$pdflatex`: one pdflatex run with the figures made right, on pdflatex's
  /// arguments, `master` the first of them.
  bool pdflatex = false;
  std::vector<std::string> pdflatexArgs;  // the arguments after the first
};

/// Declares `kolvane build` and its options on `app`; the values land in `options`.
CLI::App* AddBuildCommand(CLI::App& app, BuildCommandOptions& options);

/// Why the options cannot be taken together (each can alone), in plain words; "" where they can.
std::string ConflictingBuildOptions(const BuildCommandOptions& options);

/// Runs `kolvane build` as parsed. `terminal`: `err` is a terminal, so progress is one line that
/// updates itself. Returns the exit status.
int RunBuildCommand(const BuildCommandOptions& options, std::ostream& out, std::ostream& err,
                    bool terminal);

}  // namespace kolvane
