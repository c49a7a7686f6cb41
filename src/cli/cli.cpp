#include "cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h's macro would rename the core's function of that name.
#undef CreateDirectory
#else
#include <unistd.h>
#endif

#include "build_command.h"
#include "generate/conversion_run.h"
#include "generate/generate.h"
#include "generate/host.h"
#include "generate/loader.h"
#include "generate/tool_state.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"
#include "usage.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kHostTarget = "windows";
#else
constexpr const char* kHostTarget = "unix";
#endif

struct Options {
  std::string target = kHostTarget;
  std::string output = "figures";
  bool quiet = false;
  bool run = false;
  std::string master;
};

/// Whether `err` is the error stream of a terminal that takes the escape sequences of the
/// progress line: on Windows, a console with them switched on (Windows Terminal's are).
bool ProgressTerminal(const std::ostream& err) {
  if (&err != &std::cerr) return false;
  // Emacs's shell and editors' consoles say so, and show the escape sequences as text.
  if (const char* term = std::getenv("TERM"); term != nullptr && std::string_view(term) == "dumb")
    return false;
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
  return isatty(2) == 1;
#endif
}

/// Message-box texts as lines on the error stream, while the command runs.
class MessagesTo final : public Host {
 public:
  explicit MessagesTo(std::ostream& err) : err_(err), installed_(*this) {}
  void ShowMessage(const std::string& text) override { err_ << text << '\n'; }

 private:
  std::ostream& err_;
  ScopedHost installed_;
};

/// Whether the master, its comments left out, brings in other files by \include or \input:
/// their figures are not the figure document's, which holds the master's own.
bool BringsInFiles(const LineBuffer& master) {
  for (int32_t i = 0; i < master.Count(); ++i) {
    std::string_view line = master.Get(i);
    for (size_t percent = line.find('%'); percent != std::string_view::npos;
         percent = line.find('%', percent + 1))
      if (percent == 0 || line[percent - 1] != '\\') {
        line = line.substr(0, percent);
        break;
      }
    for (std::string_view command : {"\\include", "\\input"})
      for (size_t at = line.find(command); at != std::string_view::npos;
           at = line.find(command, at + 1)) {
        const size_t next = at + command.size();
        // \includegraphics and \inputencoding are other commands.
        if (next == line.size() || !std::isalpha(static_cast<unsigned char>(line[next])))
          return true;
      }
  }
  return false;
}

int Execute(const Options& options, std::ostream& err) {
  MessagesTo messages(err);
  ToolState state = InitialToolState();
  const bool startDirRead = ReadStartDir(state.StartDir);
  if (!startDirRead) ShowMessage(kStartDirMessage);
  if (options.target == "unix") ApplyVocabulary(state, kUnixVocabulary);

  std::string outputError;
  if (!CheckOutputName(options.output, outputError)) {
    err << "kolvane: " << outputError << '\n';
    return 2;
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(FsPath(options.master), ec).lexically_normal();
  if (ec) {
    err << "kolvane: cannot locate \"" << options.master << "\": " << ec.message() << '\n';
    return 1;
  }
  Memos memos;
  std::string error;
  if (!LoadMasterFile(PathText(absolute), memos.MemMasterFile, state.MasterDir, error)) {
    err << "kolvane: " << error << '\n';
    return 1;
  }

  StatusSink status;
  if (!options.quiet)
    status = [&err](const std::string& text) {
      if (text != " ") err << text << '\n';
    };
  const GenerateResult result = Generate(state, memos, options.output, status);
  if (!result.saved) {
    err << "kolvane: " << result.error << '\n';
    return 1;
  }
  if (result.figureNames.empty()) {
    err << "kolvane: the figure document holds no figure: the master file has no graphic of its "
           "own";
    if (BringsInFiles(memos.MemMasterFile))
      err << "; for the figures of the files it \\includes or \\inputs, run \"kolvane build "
          << options.master << '"';
    err << '\n';
    if (options.run) {
      err << "kolvane: --run made no PDF\n";
      return 1;
    }
  }
  if (!options.run) return 0;

  if (!startDirRead) {
    err << "kolvane: cannot run the conversion without the start-up directory\n";
    return 1;
  }
  const auto start = fs::file_time_type::clock::now();
  std::cout.flush();
  err.flush();
  RunConversion(state);
  const auto missing = MissingPdfs(state.MasterDir, result.figureNames, start);
  for (const std::string& pdf : missing) err << "kolvane: not produced: " << pdf << '\n';
  return missing.empty() ? 0 : 1;
}

/// The edits (insertions, deletions, substitutions) that make `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

/// Whether `word`, given before the master file, is `build` mistyped rather than a file:
/// otherwise it is taken for the master and the real one for an argument too many.
bool MistypedBuild(const std::string& word) {
  if (word == "build" || word.empty() || word.front() == '-' || EditDistance(word, "build") > 2)
    return false;
  std::error_code ec;
  return !fs::exists(FsPath(word), ec) && !fs::exists(FsPath(word + ".tex"), ec);
}

}  // namespace

int RunKolvane(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Writes the figure document and the conversion scripts that turn the psfrag figures of a "
      "LaTeX document into PDF files for pdflatex.",
      "kolvane"};
  // "/x" is a path, never an option, on Windows too; `kolvane build` takes this over.
  app.allow_windows_style_options(false);
  app.formatter(HelpFormatter());
  Options options;
  app.add_option("--target", options.target, "System the scripts are written for")
      ->check(CLI::IsMember({"windows", "unix"}))
      ->capture_default_str();
  app.add_option("--output", options.output, "Base name of the figure document")
      ->capture_default_str();
  app.add_flag("--quiet", options.quiet, "Print no progress texts");
  app.add_flag("--run", options.run,
               "Run the conversion after generating and check that every figure's PDF was made");
  // Required unless a subcommand is given; checked after parsing.
  app.add_option("MASTER", options.master, "The document's master .tex file");
  BuildCommandOptions buildOptions;
  CLI::App* build = AddBuildCommand(app, buildOptions);
  app.set_version_flag("--version", VersionLine());

  if (args.size() <= 1) {
    err << ShortUsage();
    return 2;
  }
  if (args.size() > 2 && MistypedBuild(args[1])) {
    err << "kolvane: unknown command \"" << args[1] << "\": did you mean build?\n";
    return 2;
  }
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    if (!build->parsed() && options.master.empty()) throw CLI::RequiredError("MASTER");
    if (build->parsed())
      if (const std::string why = ConflictingBuildOptions(buildOptions); !why.empty()) {
        err << "kolvane: " << why << '\n';
        return 2;
      }
  } catch (const CLI::CallForHelp& e) {
    if (!app.get_subcommands().empty()) return app.exit(e, out, err);
    out << FullHelp(app, *build);
    return 0;
  } catch (const CLI::ParseError& e) {
    // A command line that cannot be used exits with 2, as is usual, whatever CLI11 calls it.
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }
  // The core reports its errors as values; what the system throws (no memory, a file system
  // that fails in a way no check foresaw) ends the command with one line, as the window shows
  // it in its error box.
  try {
    if (build->parsed()) return RunBuildCommand(buildOptions, out, err, ProgressTerminal(err));
    return Execute(options, err);
  } catch (const std::exception& error) {
    err << "kolvane: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace kolvane
