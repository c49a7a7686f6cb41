#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "generate/tool_state.h"
#include "platform/process_runner.h"

namespace kolvane {

/// One command line of "Run!": `line` as the command interpreter is given it, and, for POSIX
/// hosts, the same command as a program and its arguments, with every path handed over as an
/// argument of its own so that no character of it is read as shell syntax.
///
/// On Windows hosts the line goes to cmd as `interpreterLine`, run in `directory` (empty: the
/// tool's own current directory): cmd expands "%NAME%" and may strip quotes in any command line,
/// so a path is never written into it but handed over as the directory the interpreter starts
/// in. The drive line carries no path, only the drive character, escaped where cmd would read
/// it as syntax.
struct RunCommand {
  std::string line;
  std::vector<std::string> argv;
  std::string interpreterLine;
  std::string directory;
};

/// The drive line, the directory line and the script line of "Run!" for the current state.
std::vector<RunCommand> RunCommands(const ToolState& state);

/// `command` as the program runner takes it: on POSIX hosts its arguments (the directory is the
/// drive and directory lines' own business there), on Windows its interpreter line, run in its
/// directory. Output goes where the caller's goes.
Program ProgramFor(const RunCommand& command);

/// Issues the three commands one after another and waits for each; their results are not
/// examined. The commands write to the process's own output.
void RunConversion(const ToolState& state);

/// True when the script that the script line of "Run!" names is there to run: on POSIX hosts
/// "runme" in the working directory, on Windows that name or "runme.bat" or "runme.cmd", as the
/// command interpreter would look for it.
bool RunScriptExists(const ToolState& state);

/// How much earlier than the run's start a PDF's write time may be and still count as written
/// by the run: the coarsest file system's step.
inline constexpr std::chrono::seconds kWriteTimeSlack{2};

/// The host path of each of `names` as a PDF beside the master file that is missing or older
/// than `start` (less kWriteTimeSlack), in the order of `names`: the figures a run begun at
/// `start` did not make.
std::vector<std::string> MissingPdfs(const std::string& masterDir,
                                     const std::vector<std::string>& names,
                                     std::filesystem::file_time_type start);

/// Follows a running conversion script through its output, for a status line and a gauge.
///
/// The script converts the figures last to first, and ps2eps announces each one with a line
/// "Processing: DIR/NAME.ps", NAME being the figure's base name. A figure counts as done once
/// one before it is announced; the figures the script skipped count as done with the next one.
class ConversionProgress {
 public:
  /// `figureNames` as Generate harvested them; empty when they are not known.
  explicit ConversionProgress(std::vector<std::string> figureNames);

  /// Reads one line of output, without its line break; true when it announces a figure.
  bool ReadLine(std::string_view line);

  /// The figure being converted as the document names it, or the base name from the output
  /// when it is none of the figures still to come; empty before the first announcement.
  const std::string& Figure() const { return figure_; }

  /// The share of the figures done, from 0 to 100.
  int Percent() const;

 private:
  std::vector<std::string> names_;
  size_t next_;  ///< figures at and after this index are done or being converted
  std::string figure_;
};

/// True for the lines by which LaTeX reports an error on the terminal: the message, which
/// starts with "! ", and the line of the source it stopped in, "l." and the line number.
bool IsLatexErrorLine(std::string_view line);

}  // namespace kolvane
