/*
 * Declares the build subcommand on a CLI11 app and carries out what was parsed: cleaning, one
 * pdflatex step for latexmk, one build, or a build repeated after each change. Parsing only fills
 * BuildCommandOptions; RunBuildCommand then resolves the master, deals with the clean options, and
 * hands the rest to PdflatexStepOnce or BuildOnce. Those two pass callbacks for messages and
 * results into the docbuild calls and turn what comes back into an exit status. One StopOnSignals
 * object owns the Cancellation that the signal handlers, the builds and the file watcher share, so
 * a Ctrl-C reaches whichever of them is at work.
 */
#include "build_command.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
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

namespace {

/// A whole number of at least `least`, and where it is not, the option's value in plain words.
CLI::Validator WholeNumberFrom(int least, const std::string& what) {
  // CLI11 reads an empty string from this function as "valid" and any other text as the error to
  // show.
  return CLI::Validator(
      [least, what](const std::string& value) -> std::string {
        int number = 0;
        const char* end = value.data() + value.size();
        // from_chars stops at the first character that is not part of the number, so the test of
        // stop against end is what refuses "4x", which would otherwise pass as 4. An empty value
        // fails through ec.
        const auto [stop, ec] = std::from_chars(value.data(), end, number);
        if (ec == std::errc() && stop == end && number >= least) return "";
        // With least 1, the value 0 gives "... is a whole number from 1 up, not "0"". A value that
        // does not fit an int gets int's largest value as the upper end instead, since "up" would
        // not explain the refusal.
        return what + " is a whole number from " + std::to_string(least) +
               (ec == std::errc::result_out_of_range
                    ? " to " + std::to_string(std::numeric_limits<int>::max())
                    : " up") +
               ", not \"" + value + "\"";
      },
      "");
}

}  // namespace

// CLI11 keeps references to the fields of options and writes them while it parses, so options must
// outlive the parse. A field whose option is not given keeps the default of the struct.
CLI::App* AddBuildCommand(CLI::App& app, BuildCommandOptions& options) {
  CLI::App* build = app.add_subcommand(
      "build",
      "Turns every psfrag figure of the document into the PDF pdflatex uses, with one latex run "
      "of the real master file; redoes only what changed.");
  // The check refuses 0, so a jobs value of 0 after parsing means that the option was not given.
  build->add_option("--jobs,-j", options.jobs, "Ghostscript runs at once (default: one per core)")
      ->type_name("N")
      ->check(WholeNumberFrom(1, "the number of Ghostscript runs at once"));
  build
      ->add_option("--timeout", options.timeout,
                   "Stop the latex run, or a Ghostscript run, after SECONDS (default: no limit)")
      ->type_name("SECONDS")
      ->check(WholeNumberFrom(0, "the time limit in seconds (0: none)"));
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
  // The step is a single run inside latexmk's loop, whereas --pdf runs the whole loop itself, so
  // the two exclude each other.
  CLI::Option* step =
      build
          ->add_flag("--pdflatex", options.pdflatex,
                     "Run pdflatex once with the figures made right, in its place for latexmk: "
                     "kolvane build --pdflatex -- %O %S")
          ->excludes(pdf);
  // --pdf's pdflatex writes the .aux files beside the master, where the build reads them.
  build
      ->add_option("--aux-dir", options.auxDir,
                   "Where the document's pdflatex writes its .aux files (latexmk's %V; default: "
                   "beside the master)")
      ->type_name("DIR")
      ->excludes(pdf)
      ->excludes(step);
  build->add_flag("--watch", options.watch,
                  "Then build again whenever a file the build read changes, until Ctrl-C");
  // Without the option the string stays empty, which LatexmkLoop takes as a request for
  // kDefaultLoop.
  build
      ->add_option("--loop", options.loop,
                   "--pdf's loop around pdflatex: latexmk, with kolvane's step as its pdflatex "
                   "(where it is on PATH), or own (the default: faster after an edit of prose)")
      ->check(CLI::IsMember({"latexmk", "own"}))
      ->needs(pdf);
  build->add_flag("--clean", options.clean, "Remove the build directory and stop");
  build->add_flag("--clean-pdf", options.cleanPdf, "Remove the PDFs kolvane wrote and stop");
  // Positionals fill in the order they are added, so with --pdflatex the first word after -- lands
  // here even when it is an option of pdflatex; PdflatexStepOnce puts it back in front of the
  // others.
  build->add_option("MASTER", options.master, "The document's master .tex file")->required();
  // needs(step) makes a second positional an error in an ordinary build, instead of words that are
  // silently ignored.
  build
      ->add_option("PDFLATEX_ARGS", options.pdflatexArgs,
                   "With --pdflatex, after --: pdflatex's options and the master file, as latexmk "
                   "gives them (%O %S)")
      ->needs(step);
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
    // A total of 0 leaves the counter out, for a stage that has no known number of steps.
    if (total > 0) line += " [" + std::to_string(done) + "/" + std::to_string(total) + "]";
    // The carriage return goes back to the first column and the escape sequence erases to the end
    // of the line, so a short stage name leaves no tail of a longer one. The flush is needed
    // because no newline is written.
    err_ << '\r' << line << "\x1b[K" << std::flush;
    shown_ = true;
  }
  // Does nothing unless a line is showing, so repeated calls and the destructor write no escape
  // codes where progress is disabled.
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
  // kError leaves the switch for the plain prefix below. There is no default label, so a compiler
  // can point out a kind that is added later and not handled.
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

// A signal handler takes no argument of ours, so it finds the running build through this pointer;
// it is null while no StopOnSignals lives. There is one slot, so only one such object may exist at
// a time: a second would take over the slot and empty it when it ends.
std::atomic<Cancellation*> stopRequests{nullptr};

void RequestStop() {
  if (Cancellation* cancellation = stopRequests.load()) cancellation->Request();
}

#ifdef _WIN32
/// Runs on a thread of its own that the console starts.
BOOL WINAPI RequestStopOnConsoleEvent(DWORD event) {
  // FALSE passes the event to the next handler in the console's list, so log-off and shutdown keep
  // their usual handling.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  RequestStop();
  return TRUE;
}

/// While it lives, Ctrl-C, Ctrl-Break and a closed console window end the build and every tool
/// it started. Each tool runs in a job object that ends all it starts; a console closed before
/// that is done ends kolvane, and with it the jobs.
class StopOnSignals {
 public:
  // The pointer is set before the handler is registered, so that the first event already finds a
  // cancellation to request.
  StopOnSignals() {
    stopRequests.store(&cancellation);
    SetConsoleCtrlHandler(RequestStopOnConsoleEvent, TRUE);
  }
  // Undone in reverse order: if the pointer were cleared first, an event arriving between the two
  // calls would be reported as handled while stopping nothing.
  ~StopOnSignals() {
    SetConsoleCtrlHandler(RequestStopOnConsoleEvent, FALSE);
    stopRequests.store(nullptr);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  Cancellation cancellation;
};
#else
// C linkage, because sigaction takes a C function. The signal's number is dropped: all three
// signals ask for the same stop.
extern "C" void RequestStopOnSignal(int) { RequestStop(); }

/// While it lives, INT, TERM and HUP (Ctrl-C, an editor's stop button, a closed terminal) end
/// the build and every tool it started, instead of the program alone.
class StopOnSignals {
 public:
  StopOnSignals() {
    stopRequests.store(&cancellation);
    // The braces zero the struct, so sa_flags holds no SA_RESTART: a blocking call that the signal
    // interrupts can return with EINTR rather than resume.
    struct sigaction action {};
    action.sa_handler = RequestStopOnSignal;
    sigemptyset(&action.sa_mask);
    // The action each signal had before is kept at the same index in previous_, and the destructor
    // puts it back from there.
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
  // previous_ is sized from this array and matched to it by index, so a signal added here is also
  // saved and restored.
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)]{};
};
#endif

// --pdf's loop where --loop does not say.
constexpr std::string_view kDefaultLoop = "own";

// How long the files stay unchanged before a change is built: an editor's save and a `make`
// write several files one after another.
constexpr std::chrono::milliseconds kSettle{300};

/// The exit status of a build a signal stopped, as a shell reports a program INT ended.
int Stopped(const std::function<void(const std::string&)>& say) {
  // 130 is 128 plus 2, the number of SIGINT. TERM and HUP end in the same status, as the
  // cancellation does not say which signal came.
  say("kolvane: stopped; the tools it started were ended");
  return 130;
}

/// latexmk as --pdf's loop, where it is on PATH and the options leave it that; nothing for the
/// own loop.
std::optional<LatexmkEngine> LatexmkLoop(const BuildCommandOptions& options) {
  // As kDefaultLoop is "own", a build without --loop returns here, and only an explicit "latexmk"
  // goes further.
  if (options.loop == "own" || (options.loop.empty() && kDefaultLoop != "latexmk")) return {};
  LatexmkEngine engine;
  engine.kolvane = ThisProgram();
  // Without latexmk on PATH, or without a path to this program for latexmk to call back, the
  // caller falls back to the own loop, and no message says so.
  if (engine.kolvane.empty() || ProgramOnPath("latexmk").empty()) return {};
  // These options go to the kolvane step that latexmk runs as its pdflatex. Jobs and timeout are
  // passed only above 0, because 0 means "not given" and --jobs would refuse it.
  std::vector<std::string>& step = engine.stepOptions;
  step.push_back("--quiet");
  if (options.explain) step.push_back("--explain");
  if (options.force) step.push_back("--force");
  if (options.jobs > 0) step.insert(step.end(), {"--jobs", std::to_string(options.jobs)});
  if (options.timeout > 0) step.insert(step.end(), {"--timeout", std::to_string(options.timeout)});
  return engine;
}

/// latexmk's `$pdflatex`: one pdflatex run, on latexmk's options, with the figures made right;
/// the exit status pdflatex's own where it failed, 1 where a figure did.
int PdflatexStepOnce(const BuildCommandOptions& options, std::ostream& err,
                     const Cancellation& cancel) {
  auto say = [&err](const std::string& line) { err << line << '\n'; };
  // Rebuilds pdflatex's argument list in its first order: for "-recorder main.tex" the parser left
  // "-recorder" in master and "main.tex" in pdflatexArgs.
  std::vector<std::string> args = {options.master};
  args.insert(args.end(), options.pdflatexArgs.begin(), options.pdflatexArgs.end());
  BuildOptions buildOptions;
  PdflatexCall call;
  if (std::string error; !ReadPdflatexArguments(args, buildOptions, call, error)) {
    say("kolvane: " + error);
    // 2 sets arguments that could not be read apart from a figure that failed, which gives 1.
    return 2;
  }
  BuildEvents events;
  // Only explanations are filtered; warnings and errors are printed even with --quiet.
  events.message = [&say, &options](const BuildMessage& message) {
    if (message.kind != BuildMessage::Kind::kExplain || options.explain) say(LineFor(message));
  };
  FiguresBuilt built;
  events.finished = [&built](const BuildResult& result) { AddBuild(built, result); };
  buildOptions.cancel = &cancel;
  buildOptions.jobs = options.jobs;
  buildOptions.force = options.force;
  buildOptions.verbose = options.verbose;
  buildOptions.timeout = options.timeout;
  // The tally wraps the system's runner and is handed on in its place, so that the summary can
  // name the tools that ran.
  ToolTally tally(SystemRunner());
  const PdflatexStep step = TypesetWithFiguresRight(buildOptions, events, tally, {}, call);
  // Tested before ok and typeset, so that a stop is reported as a stop and not as a failure.
  if (step.figures.cancelled) return Stopped(say);
  for (const BuildMessage& message : step.errors) say(LineFor(message));
  if (!step.figures.ok || (!options.quiet && !step.byKeys))
    if (const std::string figures = FiguresLine(built, tally.Tools()); !figures.empty())
      say("kolvane: " + figures);
  // A failed figure decides the status before pdflatex's own does. A run that typeset nothing yet
  // reports exit code 0 still returns 1, so latexmk never sees success for it.
  if (!step.figures.ok) return 1;
  if (!step.typeset) return step.exitCode != 0 ? step.exitCode : 1;
  return 0;
}

/// One build, as the options ask: its messages and its last line on `err`; the exit status.
int BuildOnce(const BuildCommandOptions& options, std::ostream& err, bool terminal,
              const Cancellation& cancel) {
  auto say = [&err](const std::string& line) { err << line << '\n'; };
  // Off with --verbose as well, since the tools' output would mix with a line that rewrites
  // itself. It is declared before the callbacks that refer to it, and its destructor clears the
  // line on each way out.
  ProgressLine progress(err, terminal && !options.quiet && !options.verbose);
  FiguresBuilt built;
  BuildEvents events;
  events.progress = [&progress](BuildStage stage, int done, int total) {
    progress.Show(StageName(stage), done, total);
  };
  events.message = [&progress, &say, &options](const BuildMessage& message) {
    // Returns before Clear, so an explanation nobody asked for does not wipe the progress line.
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
    const std::optional<LatexmkEngine> engine = LatexmkLoop(options);
    const TypesetResult typeset = engine ? TypesetByLatexmk(buildOptions, *engine, events, tally)
                                         : BuildAndTypeset(buildOptions, events, tally);
    progress.Clear();
    const BuildResult& result = typeset.figures;
    if (result.cancelled) return Stopped(say);
    // --quiet silences the summary of a success only; a failure still prints what was reached.
    if (!result.ok || !typeset.typeset || !options.quiet) {
      const std::string figures = FiguresLine(built, tally.Tools());
      if (typeset.upToDate)
        say("kolvane: " + figures + "; pdflatex not needed");
      else if (!figures.empty())
        say("kolvane: " + figures);
      // For thesis.tex the line names thesis.pdf. Where latexmk ran the loop, the tools come from
      // its own result rather than from the tally.
      if (typeset.typeset && !typeset.upToDate)
        say("kolvane: " + TypesetLine(PathText(FsPath(options.master).stem()) + ".pdf",
                                      typeset.passes,
                                      typeset.byLatexmk ? typeset.tools : tally.Tools(),
                                      typeset.byLatexmk ? "latexmk" : ""));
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

std::string ConflictingBuildOptions(const BuildCommandOptions& options) {
  if (options.quiet && options.verbose)
    return "--quiet prints nothing but errors and --verbose all the TeX tools say: give one of "
           "them";
  // --clean and --clean-pdf may go together; the message then names --clean. Of several
  // conflicting options, the first in the list below is reported.
  if (options.clean || options.cleanPdf) {
    const std::string clean = options.clean ? "--clean" : "--clean-pdf";
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // braced entries after it convert to that type.
    for (const auto& [given, name] : {std::pair{options.pdf, "--pdf"},
                                      {options.watch, "--watch"},
                                      {options.pdflatex, "--pdflatex"}})
      if (given) return clean + " removes what kolvane made and stops: it does not go with " + name;
  }
  return "";
}

int RunBuildCommand(const BuildCommandOptions& given, std::ostream& out, std::ostream& err,
                    bool terminal) {
  (void)out;
  auto say = [&err](const std::string& line) { err << line << '\n'; };
  // A copy, because master is replaced below by the path that FindMasterFile settles on.
  BuildCommandOptions options = given;
  // latexmk names the file itself, as pdflatex takes it.
  if (!options.pdflatex) {
    MasterFile master;
    if (std::string error; !FindMasterFile(options.master, master, error)) {
      say("kolvane: " + error);
      return 1;
    }
    if (!master.note.empty() && !options.quiet) say("kolvane: " + master.note);
    options.master = master.path;
  }
  if (options.clean || options.cleanPdf) {
    bool ok = true;
    auto sayOwn = [&say](const std::string& line) { say("kolvane: " + line); };
    if (options.cleanPdf) {
      int removed = 0;
      // The call stands before "&& ok" so that it runs whatever ok holds; a failure here does not
      // keep --clean below from running, but it still makes the status 1.
      ok = CleanBuildPdfs(options.master, sayOwn, &removed) && ok;
      if (!options.quiet)
        say("kolvane: " + (removed == 0
                               ? std::string("no PDF of kolvane's to remove")
                               : "removed " + std::to_string(removed) +
                                     (removed == 1 ? " PDF" : " PDFs") + " kolvane wrote"));
    }
    if (options.clean) {
      std::string message;
      const bool removed = CleanBuild(options.master, message);
      if (!removed || !options.quiet) say("kolvane: " + message);
      ok = removed && ok;
    }
    return ok ? 0 : 1;
  }

  // Installed only after the clean options have returned, so during cleaning a Ctrl-C ends the
  // program in the usual way.
  StopOnSignals stop;
  if (options.pdflatex) return PdflatexStepOnce(options, err, stop.cancellation);
  if (!options.watch) return BuildOnce(options, err, terminal, stop.cancellation);
  // Lives outside the loop, so one watcher serves every round and is given a new list of files
  // after each build.
  FileWatcher watcher;
  for (;;) {
    // Taken from the file system's clock, so that the times compare directly with the files'
    // modification times.
    const auto started = fs::file_time_type::clock::now();
    const int status = BuildOnce(options, err, terminal, stop.cancellation);
    // Apart from a stop, the status is not used while watching: a failed build goes on to wait,
    // and the edit that repairs it starts the next one.
    if (stop.cancellation.Requested()) return status;
    const auto ended = fs::file_time_type::clock::now();
    // Asked for again after each build, since an edit can change which files the document reads.
    const std::vector<std::string> files = FilesToWatch(options.master);
    if (std::string error; !watcher.Watch(files, error)) {
      say("kolvane: " + error);
      return 1;
    }
    // A save while the tools ran is built at once.
    std::vector<std::string> changed = EditedBetween(files, started, ended, options.pdf);
    // Files edited while the build ran skip the wait and lead straight to the next round.
    if (changed.empty()) {
      if (!options.quiet)
        say("kolvane: watching " + std::to_string(files.size()) + " files; Ctrl-C ends");
      // The wait ends after a day at the latest. If it brings no changed file, the loop still
      // builds, only without the "building again" line.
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
