#include "build_command.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>

#include "build_summary.h"
#include "docbuild/build.h"
#include "docbuild/typeset.h"
#include "platform/file_watcher.h"
#include "platform/utf8_path.h"
#include "tool_tally.h"
#include "watched_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace kolvane {

namespace fs = std::filesystem;

CLI::App* AddBuildCommand(CLI::App& app, BuildCommandOptions& options) {
  CLI::App* build = app.add_subcommand(
      "build",
      "Turns every psfrag figure of the document into the PDF pdflatex uses, with one latex run "
      "of the real master file; redoes only what changed.");
  build->add_option("--jobs,-j", options.jobs, "Ghostscript runs at once (default: one per core)")
      ->check(CLI::PositiveNumber);
  build
      ->add_option("--timeout", options.timeout,
                   "Stop the latex run, or a Ghostscript run, after SECONDS (default: no limit)")
      ->type_name("SECONDS")
      ->check(CLI::NonNegativeNumber);
  build->add_flag("--force", options.force, "Replace PDFs that kolvane did not write");
  build->add_flag("--shell-escape", options.shellEscape,
                  "Let latex and pdflatex run any command the document names (for minted and the "
                  "like): only for a document you trust");
  build->add_flag("--quiet,-q", options.quiet, "Print nothing but errors");
  build->add_flag("--verbose,-v", options.verbose, "Show the output of the TeX tools");
  build->add_flag("--explain", options.explain, "Say why each TeX tool runs");
  CLI::Option* pdf =
      build->add_flag("--pdf", options.pdf,
                      "Then typeset the document with pdflatex and the companion package, as "
                      "often as its references need");
  // --pdf's pdflatex writes the .aux files beside the master, where the build reads them.
  build
      ->add_option("--aux-dir", options.auxDir,
                   "Where the document's pdflatex writes its .aux files (latexmk's %V; default: "
                   "beside the master)")
      ->type_name("DIR")
      ->excludes(pdf);
  build->add_flag("--watch", options.watch,
                  "Then build again whenever a file the build read changes, until Ctrl-C");
  build->add_flag("--clean", options.clean, "Remove the build directory and stop");
  build->add_flag("--clean-pdf", options.cleanPdf, "Remove the PDFs kolvane wrote and stop");
  build->add_option("MASTER", options.master, "The document's master .tex file")->required();
  return build;
}

namespace {

/// Progress on a terminal: one line that rewrites itself, cleared before any message.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(const std::string& stage, int done, int total) {
    if (!enabled_) return;
    std::string line = "kolvane: " + stage;
    if (total > 0) line += " [" + std::to_string(done) + "/" + std::to_string(total) + "]";
    err_ << '\r' << line << "\x1b[K" << std::flush;
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
};

/// kolvane's own lines carry its name; LaTeX's errors stand as LaTeX gave them.
std::string LineFor(const BuildMessage& message) {
  switch (message.kind) {
    case BuildMessage::Kind::kLatexError:
      return message.text;
    case BuildMessage::Kind::kWarning:
      return "kolvane: warning: " + message.text;
    case BuildMessage::Kind::kExplain:
      return "kolvane: explain: " + message.text;
    case BuildMessage::Kind::kError:
      break;
  }
  return "kolvane: " + message.text;
}

std::atomic<Cancellation*> stopRequests{nullptr};

void RequestStop() {
  if (Cancellation* cancellation = stopRequests.load()) cancellation->Request();
}

#ifdef _WIN32
/// Runs on a thread of its own that the console starts.
BOOL WINAPI RequestStopOnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  RequestStop();
  return TRUE;
}

/// While it lives, Ctrl-C, Ctrl-Break and a closed console window end the build and every tool
/// it started. Each tool runs in a job object that ends all it starts; a console closed before
/// that is done ends kolvane, and with it the jobs.
class StopOnSignals {
 public:
  StopOnSignals() {
    stopRequests.store(&cancellation);
    SetConsoleCtrlHandler(RequestStopOnConsoleEvent, TRUE);
  }
  ~StopOnSignals() {
    SetConsoleCtrlHandler(RequestStopOnConsoleEvent, FALSE);
    stopRequests.store(nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  Cancellation cancellation;
};
#else
extern "C" void RequestStopOnSignal(int) { RequestStop(); }

/// While it lives, INT, TERM and HUP (Ctrl-C, an editor's stop button, a closed terminal) end
/// the build and every tool it started, instead of the program alone.
class StopOnSignals {
 public:
  StopOnSignals() {
    stopRequests.store(&cancellation);
    struct sigaction action {};
    action.sa_handler = RequestStopOnSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~StopOnSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    stopRequests.store(nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  Cancellation cancellation;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)]{};
};
#endif

// How long the files stay unchanged before a change is built: an editor's save and a `make`
// write several files one after another.
constexpr std::chrono::milliseconds kSettle{300};

/// The exit status of a build a signal stopped, as a shell reports a program INT ended.
int Stopped(const std::function<void(const std::string&)>& say) {
  say("kolvane: stopped; the tools it started were ended");
  return 130;
}

/// One build, as the options ask: its messages and its last line on `err`; the exit status.
int BuildOnce(const BuildCommandOptions& options, std::ostream& err, bool terminal,
              const Cancellation& cancel) {
  auto say = [&err](const std::string& line) { err << line << '\n'; };
  ProgressLine progress(err, terminal && !options.quiet && !options.verbose);
  FiguresBuilt built;
  BuildEvents events;
  events.progress = [&progress](BuildStage stage, int done, int total) {
    progress.Show(StageName(stage), done, total);
  };
  events.message = [&progress, &say, &options](const BuildMessage& message) {
    if (message.kind == BuildMessage::Kind::kExplain && !options.explain) return;
    progress.Clear();
    say(LineFor(message));
  };
  events.finished = [&built](const BuildResult& result) { AddBuild(built, result); };
  BuildOptions buildOptions;
  buildOptions.cancel = &cancel;
  buildOptions.master = options.master;
  buildOptions.jobs = options.jobs;
  buildOptions.force = options.force;
  buildOptions.shellEscape = options.shellEscape;
  buildOptions.verbose = options.verbose;
  buildOptions.timeout = options.timeout;
  buildOptions.auxDir = options.auxDir;
  ToolTally tally(SystemRunner());
  if (options.pdf) {
    const TypesetResult typeset = BuildAndTypeset(buildOptions, events, tally);
    progress.Clear();
    const BuildResult& result = typeset.figures;
    if (result.cancelled) return Stopped(say);
    if (!result.ok || !typeset.typeset || !options.quiet) {
      const std::string figures = FiguresLine(built, tally.Tools());
      if (typeset.upToDate)
        say("kolvane: " + figures + "; pdflatex not needed");
      else if (!figures.empty())
        say("kolvane: " + figures);
      if (typeset.typeset && !typeset.upToDate)
        say("kolvane: " + TypesetLine(PathText(FsPath(options.master).stem()) + ".pdf",
                                      typeset.passes, tally.Tools()));
    }
    return result.ok && typeset.typeset ? 0 : 1;
  }
  const BuildResult result = Build(buildOptions, events, tally);
  progress.Clear();
  if (result.cancelled) return Stopped(say);
  if (!result.ok || !options.quiet)
    if (const std::string figures = FiguresLine(built, tally.Tools()); !figures.empty())
      say("kolvane: " + figures);
  return result.ok ? 0 : 1;
}

}  // namespace

int RunBuildCommand(const BuildCommandOptions& options, std::ostream& out, std::ostream& err,
                    bool terminal) {
  (void)out;
  auto say = [&err](const std::string& line) { err << line << '\n'; };
  if (options.clean || options.cleanPdf) {
    bool ok = true;
    auto sayOwn = [&say](const std::string& line) { say("kolvane: " + line); };
    if (options.cleanPdf) ok = CleanBuildPdfs(options.master, sayOwn) && ok;
    std::string message;
    if (options.clean && !CleanBuild(options.master, message)) {
      say("kolvane: " + message);
      ok = false;
    }
    return ok ? 0 : 1;
  }

  StopOnSignals stop;
  if (!options.watch) return BuildOnce(options, err, terminal, stop.cancellation);
  FileWatcher watcher;
  for (;;) {
    const auto started = fs::file_time_type::clock::now();
    const int status = BuildOnce(options, err, terminal, stop.cancellation);
    if (stop.cancellation.Requested()) return status;
    const auto ended = fs::file_time_type::clock::now();
    const std::vector<std::string> files = FilesToWatch(options.master);
    if (std::string error; !watcher.Watch(files, error)) {
      say("kolvane: " + error);
      return 1;
    }
    // A save while the tools ran is built at once.
    std::vector<std::string> changed = EditedBetween(files, started, ended, options.pdf);
    if (changed.empty()) {
      if (!options.quiet)
        say("kolvane: watching " + std::to_string(files.size()) + " files; Ctrl-C ends");
      changed = watcher.Wait(std::chrono::hours(24), kSettle, &stop.cancellation);
      if (stop.cancellation.Requested()) {
        say("kolvane: stopped watching");
        return 130;
      }
    }
    if (!options.quiet && !changed.empty())
      say("kolvane: " + ChangedLine(changed, options.master) + "; building again");
  }
}

}  // namespace kolvane
