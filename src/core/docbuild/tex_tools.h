#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docbuild/build_paths.h"
#include "docbuild/types.h"
#include "platform/process_runner.h"

namespace kolvane {

/// Which commands a tool may run that the document names (TeX's \write18), as kpathsea's
/// shell_escape says it: none (f), those of the installation's restricted list (p), any (t).
enum class ShellEscape { kNone, kRestricted, kAny };

/// How the stages start the TeX tools: through one runner, in the master's directory, with the
/// tool's own TeX settings in place of the user's, their output in the build directory unless
/// it is shown.
struct TexTools {
  const BuildPaths& paths;
  ProcessRunner& runner;
  bool verbose = false;
  const Cancellation* cancel = nullptr;
  /// The seconds one run of Ghostscript may take before it is stopped and its pages fail; 0 or
  /// less: no limit.
  int gsTimeout = 0;
  /// `--shell-escape`: the latex pass may run any command the document names.
  bool shellEscape = false;

  /// `argv` as a program; its output goes to `log` (empty: paths.ToolLog(name)).
  Program Tool(std::vector<std::string> argv, std::string_view name, std::string log = {}) const;
};

/// The settings every TeX tool of the build runs with: one log line per message, so that the
/// hook's lines and file:line errors are never cut; and none of the user's that would let a
/// document reach past its own and the build's directory: Ghostscript's GS_OPTIONS (which may
/// hold -dNOSAFER) and GS_LIB (whose directories SAFER lets PostScript read) removed, so that
/// Ghostscript takes the library its installation names, TEXMFOUTPUT (where TeX writes any
/// file) removed, openout_any=p, and shell_escape=f unless SetShellEscape follows.
std::vector<std::string> TexEnvironment();

/// `program` let run what `level` allows, by settings after TexEnvironment's. kpathsea takes a
/// variable's setting for one program (shell_escape_pdflatex, shell_escape.pdflatex) before the
/// variable's own: those in the caller's environment go, here and in TexEnvironment, and with
/// them shell_escape_commands, so that the restricted list is the installation's.
void SetShellEscape(Program& program, ShellEscape level);

/// Ghostscript's program: on Windows gswin64c or gswin32c, its console programs there, where one
/// is installed, and gs elsewhere.
std::string GhostscriptProgram();

/// `\COMMAND{NAME}` as TeX code that gives COMMAND every character of NAME as itself: braces,
/// `#` and `%` included.
std::string TexCommand(const std::string& command, const std::string& name);

/// TeX code that inputs the file `name`, as pdflatex reads a name given on its command line:
/// braces and `#` are the name's own characters, and a name with a blank is quoted.
std::string TexInput(const std::string& name);

/// False for a directory kpathsea cannot take into a search path: it reads braces, `$` and the
/// separator there as its own, with no way to escape them (a master named `a}b.tex` has a
/// build directory of that kind).
bool KpathseaCanSearch(const std::filesystem::path& dir);

/// Why pdflatex cannot typeset a master file of this name given as `pdflatex NAME` (as editors,
/// latexmk and make give it); empty when it can.
std::string NamePdflatexCannotTake(const std::string& name);

/// `VARIABLE=DIR` followed by the search path the variable holds in the caller's environment,
/// or, where it is not set, by the default path (an empty element): DIR is searched first. A DIR
/// that kpathsea cannot search is left out.
std::string SearchPathFirst(const char* variable, const std::filesystem::path& dir);
/// The same with each of `dirs` in turn before the inherited path.
std::string SearchPathFirst(const char* variable, const std::vector<std::filesystem::path>& dirs);

/// "cannot run NAME: why" or "NAME failed (exit status N); see LOG"; empty when it ran and,
/// unless `mustSucceed` is false, succeeded.
std::string ToolFailure(const Program& program, const ProgramResult& result, std::string_view name,
                        bool mustSucceed);

}  // namespace kolvane
