#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// A program to start. Its standard input is always the null device, so that a tool that stops
/// to ask (latex at its `?` prompt) reads end of file and goes on.
struct Program {
  /// The program first, looked up on PATH, then its arguments, each handed over whole.
  std::vector<std::string> argv;
  /// On Windows hosts, when not empty: a line for the command interpreter (COMSPEC, or else
  /// cmd.exe), run as `/s /c "line"` instead of `argv`. A path never goes into it, since no
  /// quoting keeps cmd from expanding %NAME%; it is the directory below instead.
  std::string interpreterLine;
  /// The directory it runs in; empty: the caller's current directory.
  std::string workingDir;
  /// NAME=VALUE settings that replace an inherited value of NAME, and NAME alone, which removes
  /// it; of two settings of one name, the later holds.
  std::vector<std::string> environment;
  /// Where standard output and error go together.
  enum class Output {
    kInherit,  // the caller's own
    kFile,     // `outputFile`, replaced
    kLines,    // line by line to the runner's LineSink
  };
  Output output = Output::kInherit;
  std::string outputFile;
  /// A program of the user's own (an editor) that goes on when kolvane ends; every other one
  /// ends with kolvane, whatever ends it.
  bool outlivesKolvane = false;
};

struct ProgramResult {
  bool started = false;
  int exitCode = -1;  // -1 when it could not start or did not exit by itself
  std::string error;  // why it could not start
  bool cancelled = false;
};

/// Set from any thread to end the programs a run started, and everything they started.
class Cancellation {
 public:
  void Request() { requested_.store(true); }
  bool Requested() const { return requested_.load(); }

 private:
  std::atomic<bool> requested_{false};
};

/// One line of output of the program at `index`, without its line break, on the thread that
/// called Run. A last line without a break comes when the program ends.
using LineSink = std::function<void(size_t index, std::string_view line)>;

/// The one way the tool starts programs: the TeX tools of `kolvane build`, the commands of
/// "Run!" and `--run`. Tests put a runner of their own in its place.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  /// Starts every program at once and returns when all have ended, results in their order.
  /// With `cancel`, every program runs apart from the caller's own group of processes, and once
  /// it is requested the programs and whatever they started are ended (asked first, then
  /// killed) and marked `cancelled`.
  virtual std::vector<ProgramResult> Run(const std::vector<Program>& programs,
                                         const Cancellation* cancel = nullptr,
                                         const LineSink& lines = {}) = 0;

  ProgramResult RunOne(const Program& program, const Cancellation* cancel = nullptr,
                       const LineSink& lines = {}) {
    return Run({program}, cancel, lines).front();
  }
};

/// The runner of this host's system.
ProcessRunner& SystemRunner();

/// Where the search of PATH finds the program `name` (on Windows with one of the extensions
/// PATHEXT lists), as an absolute path; empty where no directory of PATH holds it. Nothing is
/// started, so a caller may note which program a name would start at the cost of a few stats.
std::string ProgramOnPath(const std::string& name);

/// The first of `names` that a directory of PATH holds as a program (on Windows with one of the
/// extensions PATHEXT lists), so that a tool known by several names is started by the one
/// installed; the last of them where none is found, so that the error names it.
std::string FirstOnPath(const std::vector<std::string>& names);

/// The absolute path of the running program's own executable, for a program it starts that is to
/// start it again (latexmk, with kolvane as its pdflatex); empty where the system does not say.
std::string ThisProgram();

/// The caller's environment as NAME=VALUE entries, as a program started now inherits it.
std::vector<std::string> InheritedEnvironment();

/// The names in the caller's environment that begin with `prefix`, compared as the host's
/// environment compares names (without case on Windows).
std::vector<std::string> InheritedNamesStartingWith(std::string_view prefix);

/// `inherited` (NAME=VALUE entries) with `settings` applied in their order: NAME=VALUE in place
/// of every entry of its name, NAME alone removing them, so that each name is left once at most
/// and the last setting of a name holds. Names compare as the host's environment does (without
/// case on Windows).
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& inherited,
                                           const std::vector<std::string>& settings);

}  // namespace kolvane
