/*
 * Prepares the runs of TeX programs: their environment, the commands and search paths they are
 * given, and the wording of their failures. Tool fills in a Program with TexEnvironment's
 * settings, and SetShellEscape may then change one of them. In such a list NAME=value sets a
 * variable and a bare NAME removes it. TexCommand and TexInput write file names so that TeX takes
 * them literally, while KpathseaCanSearch and NamePdflatexCannotTake tell which names have no such
 * way out.
 */
#include "docbuild/tex_tools.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/utf8_path.h"

namespace kolvane {
namespace {

#ifdef _WIN32
constexpr char kSearchPathSeparator = ';';
#else
constexpr char kSearchPathSeparator = ':';
#endif

}  // namespace

Program TexTools::Tool(std::vector<std::string> argv, std::string_view name,
                       std::string log) const {
  Program program;
  program.argv = std::move(argv);
  program.workingDir = PathText(paths.dir);
  program.environment = TexEnvironment();
  // A verbose run names no log file, and ToolFailure then leaves out its "see" part.
  if (!verbose) {
    program.output = Program::Output::kFile;
    program.outputFile = log.empty() ? PathText(paths.ToolLog(name)) : std::move(log);
  }
  return program;
}

namespace {

/// `variable` set to `value` (none: removed) for every program: the caller's settings of it for
/// one program, which kpathsea would take first, removed.
void Pin(std::vector<std::string>& settings, const std::string& variable,
         const std::optional<std::string>& value) {
  // For openout_any this removes names such as openout_any_latex and openout_any.latex.
  for (const char* separator : {"_", "."})
    for (std::string& name : InheritedNamesStartingWith(variable + separator))
      settings.push_back(std::move(name));
  settings.push_back(value ? variable + "=" + *value : variable);
}

}  // namespace

std::vector<std::string> TexEnvironment() {
  // The long print line keeps TeX from breaking messages and file names across lines. TeX wants
  // half_error_line to be at most error_line - 15, here 239, so the two must be changed together.
  // The bare GS_ names keep the caller's options and library directories away from Ghostscript.
  std::vector<std::string> settings = {"max_print_line=100000", "error_line=254",
                                       "half_error_line=238", "GS_OPTIONS", "GS_LIB"};
  Pin(settings, "TEXMFOUTPUT", std::nullopt);
  // With "p" TeX refuses to write to absolute paths outside its output directory or to parent
  // directories.
  Pin(settings, "openout_any", "p");
  Pin(settings, "shell_escape", "f");
  return settings;
}

void SetShellEscape(Program& program, ShellEscape level) {
  // Added behind the "f" that TexEnvironment has put in the list, so this relies on the later of
  // two settings winning.
  Pin(program.environment, "shell_escape",
      level == ShellEscape::kAny ? "t" : (level == ShellEscape::kRestricted ? "p" : "f"));
}

std::string GhostscriptProgram() {
#ifdef _WIN32
  // In order of preference: the 64-bit console program, the 32-bit one, then a plain gs.
  return FirstOnPath({"gswin64c", "gswin32c", "gs"});
#else
  return "gs";
#endif
}

std::string TexCommand(const std::string& command, const std::string& name) {
  constexpr std::string_view kSpecial = "{}#%\\~^";
  if (name.find_first_of(kSpecial) == std::string::npos) return "\\" + command + "{" + name + "}";
  // Each such character as \string gives it, with no escape character: one of the name.
  std::string literal;
  // "a#b" becomes "a\string\#b", which yields a plain # once \escapechar is -1.
  for (char c : name) {
    if (kSpecial.find(c) != std::string_view::npos) literal += "\\string\\";
    literal += c;
  }
  // \edef expands each \string while \escapechar is -1. Running \x then closes the group first,
  // which restores \escapechar and any earlier \x before the command sees the name.
  return "\\begingroup\\escapechar=-1 \\edef\\x{\\endgroup\\noexpand\\" + command + "{" + literal +
         "}}\\x";
}

std::string TexInput(const std::string& name) {
  // The quotes keep a name with blanks together, since \input would otherwise stop at the first
  // blank.
  return TexCommand("input", name.find(' ') == std::string::npos ? name : "\"" + name + "\"");
}

// kpathsea expands braces and $ in a search path and splits it at the separator: on POSIX
// "/home/a:b" would be searched as "/home/a" and "b".
bool KpathseaCanSearch(const std::filesystem::path& dir) {
  return PathText(dir).find_first_of(std::string("{}$") + kSearchPathSeparator) ==
         std::string::npos;
}

// Gives the first reason that applies, or "" when none does. A { or - matters only at the start,
// so "a{b" and "a-b" pass.
std::string NamePdflatexCannotTake(const std::string& name) {
  if (name.starts_with("{")) return "it reads a { at its start as the start of a group";
  if (name.starts_with("-")) return "it takes the name for an option";
  if (name.find('%') != std::string::npos) return "TeX reads % as the start of a comment";
  if (name.find('\\') != std::string::npos) return "TeX reads \\ as the start of a command";
  if (name.find('~') != std::string::npos) return "TeX reads ~ as a command";
  if (name.find('"') != std::string::npos) return "TeX reads \" as a quote";
  if (name.find("^^") != std::string::npos) return "TeX reads ^^ as a character code";
  if (name.find("  ") != std::string::npos) return "TeX reads two blanks as one";
  return "";
}

std::string SearchPathFirst(const char* variable, const std::filesystem::path& dir) {
  return SearchPathFirst(variable, std::vector<std::filesystem::path>{dir});
}

std::string SearchPathFirst(const char* variable, const std::vector<std::filesystem::path>& dirs) {
  // What was inherited goes last. With "/d" and nothing inherited the result ends in a separator,
  // "/d:", and kpathsea puts its default path in place of the empty end; without it the standard
  // files would not be found.
  const std::string inherited = EnvironmentText(variable);
  std::string first;
  // Such a directory is left out rather than searched as another; latex still finds what it
  // wrote in its output directory, where TeX Live looks.
  for (const std::filesystem::path& dir : dirs)
    if (KpathseaCanSearch(dir)) first += PathText(dir) + kSearchPathSeparator;
  if (first.empty())
    return std::string(variable) + "=" +
           (!inherited.empty() ? inherited : std::string(1, kSearchPathSeparator));
  return std::string(variable) + "=" + first + inherited;
}

std::string ToolFailure(const Program& program, const ProgramResult& result, std::string_view name,
                        bool mustSucceed) {
  // A program that did not start is a failure even without `mustSucceed`, which only decides
  // whether a nonzero exit status counts.
  if (!result.started) return "cannot run " + program.argv.front() + ": " + result.error;
  if (!mustSucceed || result.exitCode == 0) return "";
  return std::string(name) + " failed (exit status " + std::to_string(result.exitCode) + ")" +
         (program.outputFile.empty() ? "" : "; see " + program.outputFile);
}

}  // namespace kolvane
