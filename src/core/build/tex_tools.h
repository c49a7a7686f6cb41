#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "build/build.h"
#include "build/build_paths.h"
#include "platform/process_runner.h"

namespace kolvane {

/// How the stages start the TeX tools: through one runner, in the master's directory, with the
/// tool's own TeX settings in place of the user's, their output in the build directory unless
/// it is shown.
struct TexTools {
  const BuildPaths& paths;
  ProcessRunner& runner;
  bool verbose = false;
  const Cancellation* cancel = nullptr;

  /// `argv` as a program; its output goes to `log` (empty: paths.ToolLog(name)).
  Program Tool(std::vector<std::string> argv, std::string_view name, std::string log = {}) const;
};

/// The settings every TeX tool of the build runs with: one log line per message, so that the
/// hook's lines and file:line errors are never cut.
std::vector<std::string> TexEnvironment();

/// Ghostscript's program: on Windows gswin64c or gswin32c, its console programs there, where one
/// is installed, and gs elsewhere.
std::string GhostscriptProgram();

/// `name` as TeX reads it in `\input{...}`: in quotes where it holds a blank.
std::string TexName(const std::string& name);

/// `VARIABLE=DIR` followed by the search path the variable holds in the caller's environment,
/// or, where it is not set, by the default path (an empty element): DIR is searched first.
std::string SearchPathFirst(const char* variable, const std::filesystem::path& dir);

/// "cannot run NAME: why" or "NAME failed (exit status N); see LOG"; empty when it ran and,
/// unless `mustSucceed` is false, succeeded.
std::string ToolFailure(const Program& program, const ProgramResult& result, std::string_view name,
                        bool mustSucceed);

}  // namespace kolvane
