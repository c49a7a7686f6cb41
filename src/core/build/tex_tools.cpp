/*
 * Prepares how the build's TeX programs are started and words how they failed. Tool builds the
 * Program that a stage gives to its runner; ToolFailure later reads the same Program, whose
 * outputFile decides whether the message can point at a log.
 */
#include "build/tex_tools.h"

#include "platform/utf8_path.h"

namespace kolvane {

Program TexTools::Tool(std::vector<std::string> argv, std::string_view name,
                       std::string log) const {
  Program program;
  program.argv = std::move(argv);
  program.workingDir = PathText(paths.dir);
  program.environment = TexEnvironment();
  // In verbose mode no output file is set here, so a failure message has no log to name.
  if (!verbose) {
    program.output = Program::Output::kFile;
    program.outputFile = log.empty() ? PathText(paths.ToolLog(name)) : std::move(log);
  }
  return program;
}

std::vector<std::string> TexEnvironment() {
  return {"max_print_line=100000", "error_line=254", "half_error_line=238"};
}

std::string GhostscriptProgram() {
#ifdef _WIN32
  return FirstOnPath({"gswin64c", "gswin32c", "gs"});
#else
  return "gs";
#endif
}

std::string TexName(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

std::string SearchPathFirst(const char* variable, const std::filesystem::path& dir) {
#ifdef _WIN32
  constexpr char kSeparator = ';';
#else
  constexpr char kSeparator = ':';
#endif
  return std::string(variable) + "=" + PathText(dir) + kSeparator + EnvironmentText(variable);
}

std::string ToolFailure(const Program& program, const ProgramResult& result, std::string_view name,
                        bool mustSucceed) {
  if (!result.started) return "cannot run " + program.argv.front() + ": " + result.error;
  // A tool that did not start has failed in either mode; mustSucceed only decides whether the exit
  // status counts, for callers that judge it themselves.
  if (!mustSucceed || result.exitCode == 0) return "";
  return std::string(name) + " failed (exit status " + std::to_string(result.exitCode) + ")" +
         (program.outputFile.empty() ? "" : "; see " + program.outputFile);
}

}  // namespace kolvane
