#include "generate/conversion_run.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "generate/generate.h"
#include "generate/paths.h"
#include "platform/disk.h"
#include "platform/process_runner.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace {

/// `c` as cmd takes it literally outside quotes.
std::string CmdLiteral(char c) {
  // A character outside this set passes unchanged: "&" becomes "^&", while "C" and "%" stay as
  // they are.
  const std::string special = "&|<>()^@\"";
  return special.find(c) == std::string::npos ? std::string(1, c) : std::string("^") + c;
}

}  // namespace

std::vector<RunCommand> RunCommands(const ToolState& state) {
  std::string workDir = GenDirOf(state);
  ReplaceSeparators(workDir, state.PathSep);
  // With no master directory the path begins with the separator, so the drive line then names "\:"
  // or "/:".
  const char driveChar = workDir.empty() ? '\0' : workDir[0];
  const std::string drive = workDir.substr(0, 1) + ":";
  const std::string script = workDir + state.PathSep + "runme";
  const std::string hostDir = HostPath(workDir);
  // With "sh -c", the word after the command text becomes $0 and the next one $1. The "sh" entry
  // fills $0, so the path arrives as "$1" and is not parsed as shell text.
  return {
      {state.DriveCmd + " " + drive,
       {"/bin/sh", "-c", state.DriveCmd + " \"$1\"", "sh", drive},
       state.DriveCmd + " " + CmdLiteral(driveChar) + ":",
       ""},
      {state.ChDirCmd + " \"" + workDir + "\"",
       {"/bin/sh", "-c", state.ChDirCmd + " \"$1\"", "sh", hostDir},
       state.ChDirCmd + " \".\"",
       hostDir},
      // A script without a "#!" line is run by the shell, as a shell itself does for it.
      {"\"" + script + "\"", {"/bin/sh", HostPath(script)}, "\".\\runme\"", hostDir},
  };
}

namespace {

void RunAndWait(const RunCommand& command) {
  const ProgramResult result = SystemRunner().RunOne(ProgramFor(command));
#ifdef _WIN32
  // Where the directory is missing, the interpreter cannot start in it; say so as it would.
  if (!result.started)
    std::fprintf(stderr, "%s: %s\n", command.directory.c_str(), result.error.c_str());
#else
  (void)result;
#endif
}

}  // namespace

Program ProgramFor(const RunCommand& command) {
  Program program;
  program.argv = command.argv;
  program.interpreterLine = command.interpreterLine;
#ifdef _WIN32
  program.workingDir = command.directory;
#endif
  return program;
}

void RunConversion(const ToolState& state) {
  for (const RunCommand& command : RunCommands(state)) RunAndWait(command);
}

bool RunScriptExists(const ToolState& state) {
  std::string workDir = GenDirOf(state);
  ReplaceSeparators(workDir, state.PathSep);
  const std::string script = HostPath(workDir + state.PathSep + "runme");
#ifdef _WIN32
  const char* const suffixes[] = {"", ".bat", ".cmd"};
#else
  const char* const suffixes[] = {""};
#endif
  for (const char* suffix : suffixes) {
    std::error_code ec;
    // The error code overload turns an unreachable path into false instead of an exception.
    if (std::filesystem::is_regular_file(FsPath(script + suffix), ec)) return true;
  }
  return false;
}

std::vector<std::string> MissingPdfs(const std::string& masterDir,
                                     const std::vector<std::string>& names,
                                     std::filesystem::file_time_type start) {
  // A write time is coarser than the clock that read `start`: FAT keeps even seconds, the
  // C runtime's stat on Windows whole seconds, and Linux and NTFS stamp a file with a clock a
  // tick behind. A PDF written just after the start may carry an earlier time than it.
  const auto since = start - kWriteTimeSlack;
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    const std::string pdf = HostPath(masterDir + "/" + name + ".pdf");
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(FsPath(pdf), ec);
    if (ec || written < since) missing.push_back(pdf);
  }
  return missing;
}

// `next_` starts one past the last figure, meaning none announced yet. It is read from `names_`,
// since the parameter has been moved from.
ConversionProgress::ConversionProgress(std::vector<std::string> figureNames)
    : names_(std::move(figureNames)), next_(names_.size()) {}

bool ConversionProgress::ReadLine(std::string_view line) {
  constexpr std::string_view kAnnounce = "Processing: ";
  constexpr std::string_view kSuffix = ".ps";
  if (!line.starts_with(kAnnounce)) return false;
  line.remove_prefix(kAnnounce.size());
  if (line.ends_with(kSuffix)) line.remove_suffix(kSuffix.size());
  const std::string base = FileNameOf(std::string(line));
  // The search runs down from below `next_`, so progress never goes back. Of equal base names, the
  // last one still to come is taken.
  for (size_t i = next_; i-- > 0;) {
    if (FileNameOf(names_[i]) != base) continue;
    next_ = i;
    figure_ = names_[i];
    return true;
  }
  figure_ = base;
  return true;
}

int ConversionProgress::Percent() const {
  // Before the first announcement the subtraction below would wrap around, and an empty list would
  // divide by zero.
  if (names_.empty() || next_ == names_.size()) return 0;
  // The figure in progress is not counted: of four figures, index 1 gives (4 - 1 - 1) * 100 / 4 =
  // 50, and index 0 gives 75.
  return static_cast<int>((names_.size() - 1 - next_) * 100 / names_.size());
}

bool IsLatexErrorLine(std::string_view line) {
  if (line.starts_with("! ")) return true;
  if (!line.starts_with("l.")) return false;
  line.remove_prefix(2);
  size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])) != 0)
    ++digits;
  return digits > 0 && (digits == line.size() || line[digits] == ' ');
}

}  // namespace kolvane
