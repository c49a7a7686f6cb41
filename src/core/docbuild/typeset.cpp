#include "docbuild/typeset.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "docbuild/aux_files.h"
#include "docbuild/bibliography.h"
#include "docbuild/bibliography_run.h"
#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "docbuild/build_state.h"
#include "docbuild/file_hash.h"
#include "docbuild/latex_log.h"
#include "docbuild/latexmk_output.h"
#include "docbuild/latexmk_rc.h"
#include "docbuild/path_inside.h"
#include "docbuild/pdflatex_arguments.h"
#include "docbuild/prose_path.h"
#include "docbuild/recorder.h"
#include "docbuild/tex_tools.h"
#include "docbuild/tool_identity.h"
#include "docbuild/typeset_record.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// latexmk's own bound: a document whose references never settle is not run for ever.
constexpr int kMaxPasses = 5;

/// True when the build wrote a figure's PDF anew, which the last pdflatex run has not read. A
/// build that ran but wrote the same bytes again is no change to pdflatex.
bool WroteAFigure(const BuildResult& figures) {
  if (figures.upToDate) return false;
  return std::any_of(
      figures.figures.begin(), figures.figures.end(),
      [](const FigureReport& report) { return report.outcome == FigureOutcome::kMade; });
}

/// "FILE, ...", each relative to the document.
std::string NamesOf(const std::vector<std::string>& files, const fs::path& documentDir) {
  std::string names;
  for (const std::string& file : files)
    names += (names.empty() ? "" : ", ") + RelativeText(FsPath(file), documentDir);
  return names;
}

/// "FILE, ... was rewritten" of the figures' PDFs the build wrote anew, for --explain.
std::string Rewritten(const BuildResult& figures) {
  std::string names;
  for (const FigureReport& report : figures.figures)
    if (report.outcome == FigureOutcome::kMade) names += (names.empty() ? "" : ", ") + report.pdf;
  return names + " was rewritten";
}

/// "; FILE, ... kept changing" for the warning of a loop that did not settle, the files named
/// relative to the document; nothing where only the log asked for another run.
std::string KeptChanging(const std::vector<std::string>& changed, const fs::path& documentDir) {
  if (changed.empty()) return "";
  return "; " + NamesOf(changed, documentDir) + " kept changing";
}

}  // namespace

bool AsksForRerun(std::string_view log) {
  for (std::string_view asks :
       {"Rerun to get", "Label(s) may have changed", "Rerun LaTeX", "Please rerun LaTeX"})
    if (log.find(asks) != std::string_view::npos) return true;
  return false;
}

namespace {

/// The stamps of what the last pdflatex run, by its record `fls`, read (the companion's data in
/// the build directory too) and wrote (but its log and the record itself), and of the
/// `databases` bibtex read: what a later run checks before it starts pdflatex again. A file that
/// cannot be read is left out.
std::vector<FileStamp> TypesetFiles(std::string_view fls, const std::vector<std::string>& databases,
                                    const BuildPaths& paths) {
  std::vector<std::string> names = RecordedInputs(fls);
  for (const std::string& written : RecordedOutputs(fls))
    if (!InsideByName(FsPath(written), paths.work)) names.push_back(written);
  names.insert(names.end(), databases.begin(), databases.end());
  std::vector<FileStamp> stamps;
  std::vector<std::string> taken;
  for (const std::string& name : names) {
    const fs::path file = FsPath(name);
    if (file.extension() == ".log" || file.extension() == ".fls") continue;
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    taken.push_back(name);
    if (FileStamp stamp; StampFile(name, stamp)) stamps.push_back(std::move(stamp));
  }
  return stamps;
}

/// Runs pdflatex once, on the document's own auxiliary files, with the companion package; fills
/// the step's log, record and changed files, or its errors.
void RunPdflatex(const TexTools& tools, const BuildOptions& options, const PdflatexCall& call,
                 PdflatexStep& step) {
  const BuildPaths& paths = tools.paths;
  auto fail = [&step](std::string text) {
    step.errors.push_back({BuildMessage::Kind::kError, std::move(text)});
  };
  step.typeset = false;
  step.exitCode = 0;
  std::string error;
  if (!BuildDir(paths).WriteTexFiles(error)) return fail(error);
  // The auxiliary files the last pdflatex run read or wrote; before the first, those an earlier
  // run's record names.
  const fs::path recorder = paths.auxDir / FsPath(paths.stem + ".fls");
  if (step.auxFiles.empty())
    if (std::string fls, ignored; ReadWholeFile(PathText(recorder), fls, ignored))
      step.auxFiles = AuxiliaryFiles(fls, paths.dir, paths.work);
  // The companion package stands alone in a directory searched first, so that pdflatex reads
  // the document's own .aux and .toc, never the latex run's copies beside them; where kpathsea
  // cannot search it, the package is named by its path.
  const std::string companion =
      KpathseaCanSearch(paths.companionDir)
          ? "\\RequirePackage{kolvane}"
          : TexCommand("RequirePackage",
                       "./" + GenericPathText(paths.companionDir.lexically_relative(paths.dir)) +
                           "/kolvane");
  std::vector<std::string> argv = {"pdflatex", "-interaction=" + call.interaction, "-recorder",
                                   "-file-line-error", "-jobname=" + paths.stem};
  argv.insert(argv.end(), call.options.begin(), call.options.end());
  argv.push_back(companion + TexInput(PathText(paths.master.filename())));
  argv.insert(argv.end(), call.after.begin(), call.after.end());
  Program pdflatex = tools.Tool(std::move(argv), "pdflatex");
  pdflatex.environment.push_back(SearchPathFirst("TEXINPUTS", paths.companionDir));
  SetShellEscape(pdflatex, options.shellEscape ? ShellEscape::kAny : ShellEscape::kRestricted);
  const FileHashes before = HashEach(step.auxFiles);
  const ProgramResult ran = tools.runner.RunOne(pdflatex, options.cancel);
  ++step.runs;
  if (ran.cancelled) {
    step.figures.cancelled = true;
    return;
  }
  if (std::string why = ToolFailure(pdflatex, ran, "pdflatex", false); !why.empty())
    return fail(why);
  const fs::path logFile = paths.auxDir / FsPath(paths.stem + ".log");
  if (!ReadWholeFile(PathText(logFile), step.log, error))
    return fail("pdflatex wrote no log: " + error);
  const LatexLog parsed = ParseLatexLog(step.log);
  if (!parsed.errors.empty() || ran.exitCode != 0) {
    for (const LogError& latexError : parsed.errors)
      step.errors.push_back({BuildMessage::Kind::kLatexError, FormatError(latexError)});
    step.exitCode = ran.exitCode;
    return fail("pdflatex failed (exit status " + std::to_string(ran.exitCode) + "); see " +
                PathText(logFile));
  }
  if (!ReadWholeFile(PathText(recorder), step.fls, error))
    return fail("pdflatex wrote no record of its files: " + error);
  step.auxFiles = AuxiliaryFiles(step.fls, paths.dir, paths.work);
  step.changed = ChangedFiles(step.auxFiles, before, HashEach(step.auxFiles));
  step.typeset = true;
}

/// The state the build directory keeps once pdflatex's keys show the figures unchanged: the
/// last build's, with the edited files stamped as they are; nothing where the keys must not
/// judge (see CheckProsePath), or the last build holds as it is and Build says so at no cost.
std::optional<BuildState> ProsePathState(const BuildPaths& paths) {
  const std::optional<BuildState> state = BuildDir(paths).LoadState();
  if (!state) return std::nullopt;
  const TexToolIdentities tools = IdentifyTexTools();
  if (UpToDate(*state, BuildFingerprint(), tools)) return std::nullopt;
  ProsePath prose = CheckProsePath(*state, BuildFingerprint(), tools, PathText(paths.master));
  if (!prose.possible) return std::nullopt;
  return std::move(prose.restamped);
}

/// The loop of BuildAndTypeset, on the record the last run left, which it brings up to date.
TypesetResult Typeset(const BuildOptions& options, const BuildEvents& events, ProcessRunner& runner,
                      const BuildPaths& paths, TypesetRecord& record) {
  TypesetResult result;
  auto say = [&events](BuildMessage::Kind kind, std::string text) {
    if (events.message) events.message({kind, std::move(text)});
  };
  const TexTools tools{paths, runner, options.verbose, options.cancel};
  bool rerun = false;
  // What the figures' last build that did something said: a label's reference that the first
  // build could not resolve is resolved by a later one.
  std::vector<BuildMessage> said;
  // The auxiliary files the last pdflatex run read or wrote; before the first, those an earlier
  // run's record names.
  const fs::path recorder = paths.dir / FsPath(paths.stem + ".fls");
  std::vector<std::string> auxFiles;
  std::string lastFls;
  if (std::string ignored; ReadWholeFile(PathText(recorder), lastFls, ignored))
    auxFiles = AuxiliaryFiles(lastFls, paths.dir, paths.work);
  std::vector<std::string> changed;
  std::string rerunWhy;  // why pdflatex runs again, for --explain
  ToolInputs& toolInputs = record.toolInputs;
  std::string fls;
  std::vector<std::string> databases;
  auto tell = [&] {
    for (const BuildMessage& message : said)
      if (events.message) events.message(message);
    said.clear();
  };
  for (;;) {
    std::vector<BuildMessage> round;
    BuildEvents collecting;
    collecting.progress = events.progress;
    collecting.finished = events.finished;
    collecting.message = [&round, &events](const BuildMessage& message) {
      // Why a tool runs is told in the order the tools run.
      if (message.kind != BuildMessage::Kind::kExplain)
        round.push_back(message);
      else if (events.message)
        events.message(message);
    };
    bool upToDate = false, settled = false, bound = false, earlyCancelled = false;
    const PdflatexStep step =
        TypesetWithFiguresRight(options, collecting, runner, [&](const BuildResult& figures) {
          // Every file the last run read holds what it held, the figures' PDFs and figures.tex
          // among them: another run would typeset the same document.
          upToDate = result.passes == 0 && !WroteAFigure(figures) && StillTypeset(record);
          settled = result.passes > 0 && !rerun && !WroteAFigure(figures);
          bound = result.passes == kMaxPasses;
          const bool runs = !upToDate && !settled && !bound;
          // latexmk's order: a database edited since the last run goes through bibtex first, so
          // that the first pdflatex run reads the new .bbl instead of a second one. A failure
          // here may be the old .aux files' (a database the document no longer names): pdflatex
          // writes them anew, and bibtex runs again after it and says what still fails.
          if (runs && result.passes == 0 && !lastFls.empty()) {
            const BibliographyRun early =
                RunBibliographyAndIndex(tools, lastFls, auxFiles, toolInputs);
            for (const std::string& why : early.explained) say(BuildMessage::Kind::kExplain, why);
            earlyCancelled = early.cancelled;
          }
          if (runs && !earlyCancelled)
            say(BuildMessage::Kind::kExplain,
                "pdflatex runs: " + (WroteAFigure(figures) ? Rewritten(figures)
                                     : result.passes == 0  ? WhyNotTypeset(record, paths.dir)
                                                           : rerunWhy));
          return runs && !earlyCancelled;
        });
    if (earlyCancelled) {
      result.figures.cancelled = true;
      return result;
    }
    result.figures = step.figures;
    if (!result.figures.upToDate || result.passes == 0) said = std::move(round);
    result.passes += step.runs;
    if (!result.figures.ok || result.figures.cancelled) {
      tell();
      return result;
    }
    if (upToDate) {
      tell();
      result.typeset = result.upToDate = true;
      return result;
    }
    if (settled) break;
    if (bound) {
      tell();
      say(BuildMessage::Kind::kWarning, "the references did not settle after " +
                                            std::to_string(kMaxPasses) + " pdflatex runs" +
                                            KeptChanging(changed, paths.dir));
      return result;
    }
    if (!step.errors.empty() || !step.typeset) {
      tell();
      for (const BuildMessage& message : step.errors) say(message.kind, message.text);
      return result;
    }
    // latexmk's rule: another run while a file the run reads back changed over this one. Its
    // .aux may now define what a label refers to: the next step's figures see it, and start no
    // tool when nothing they read changed.
    fls = step.fls;
    const BibliographyRun bibliography =
        RunBibliographyAndIndex(tools, fls, step.auxFiles, toolInputs);
    if (bibliography.cancelled) {
      result.figures.cancelled = true;
      return result;
    }
    if (!bibliography.error.empty()) {
      tell();
      say(BuildMessage::Kind::kError, bibliography.error);
      return result;
    }
    databases = bibliography.databases;
    for (const std::string& why : bibliography.explained) say(BuildMessage::Kind::kExplain, why);
    changed = step.changed;
    for (const std::string& written : bibliography.changed)
      if (std::find(changed.begin(), changed.end(), written) == changed.end())
        changed.push_back(written);
    rerun = !changed.empty() || AsksForRerun(step.log);
    rerunWhy = changed.empty() ? "its log asks for another run"
                               : NamesOf(changed, paths.dir) + " changed over the last run";
  }
  tell();
  result.typeset = true;
  record.files = TypesetFiles(fls, databases, paths);
  return result;
}

}  // namespace

PdflatexStep TypesetWithFiguresRight(const BuildOptions& options, const BuildEvents& events,
                                     ProcessRunner& runner,
                                     const std::function<bool(const BuildResult&)>& runNeeded,
                                     const PdflatexCall& call) {
  const BuildPaths paths = BuildPathsFor(options.master, options.auxDir);
  const TexTools tools{paths, runner, options.verbose, options.cancel};
  PdflatexStep step;
  auto build = [&] {
    step.figures = Build(options, events, runner);
    return step.figures.ok && !step.figures.cancelled;
  };
  std::optional<BuildState> restamped;
  {
    // Held while the keys are read and the state saved, but never across Build, which takes
    // the lock itself.
    BuildDir dir(paths);
    std::string error;
    if (dir.Open(error)) restamped = ProsePathState(paths);
    if (restamped) {
      step.figures = UpToDateResult(*restamped);
      if (runNeeded && !runNeeded(step.figures)) {
        step.skipped = true;
        return step;
      }
      RunPdflatex(tools, options, call, step);
      if (!step.typeset) return step;
      if (KeysMatch(restamped->keys, ParseLatexLog(step.log).keys)) {
        step.byKeys = true;
        if (!dir.SaveState(*restamped, error))
          step.errors.push_back({BuildMessage::Kind::kError, error});
        return step;
      }
    }
  }
  if (restamped) {
    // A use looks otherwise than the figures were built for: built now, on the document as
    // pdflatex just left it, and shown by another run where that changed what it shows.
    const std::string companionBefore = HashOfFile(PathText(paths.companionData));
    if (!build()) return step;
    if (!WroteAFigure(step.figures) && HashOfFile(PathText(paths.companionData)) == companionBefore)
      return step;
  } else {
    if (!build()) return step;
    if (runNeeded && !runNeeded(step.figures)) {
      step.skipped = true;
      return step;
    }
  }
  RunPdflatex(tools, options, call, step);
  return step;
}

TypesetResult BuildAndTypeset(const BuildOptions& options, const BuildEvents& events,
                              ProcessRunner& runner) {
  const BuildPaths paths = BuildPathsFor(options.master);
  const BuildDir dir(paths);
  TypesetRecord record = dir.LoadTypesetRecord().value_or(TypesetRecord());
  TypesetResult result = Typeset(options, events, runner, paths, record);
  // Where pdflatex ran, the document's files are no longer what an earlier record holds.
  if (result.passes == 0) return result;
  record.settled = result.typeset;
  if (!result.typeset) record.files.clear();
  if (std::string error; !dir.SaveTypesetRecord(record, error)) {
    if (events.message) events.message({BuildMessage::Kind::kError, error});
    result.typeset = false;
  }
  return result;
}

}  // namespace kolvane

namespace kolvane {
namespace {

/// The databases the .aux files among `auxFiles` name, where they stand beside the document:
/// what bibtex read for latexmk.
std::vector<std::string> NamedDatabases(const std::vector<std::string>& auxFiles,
                                        const fs::path& documentDir) {
  std::vector<std::string> databases;
  for (const std::string& name : auxFiles) {
    if (FsPath(name).extension() != ".aux") continue;
    std::string text, ignored;
    if (!ReadWholeFile(name, text, ignored)) continue;
    for (const std::string& database : BibDatabases(text))
      if (const fs::path file = documentDir / FsPath(database); fs::exists(file))
        databases.push_back(PathText(file.lexically_normal()));
  }
  return databases;
}

/// Why latexmk failed where the own loop says it otherwise than "latexmk failed": a bibtex run
/// that failed, with its log's first error; a database no .aux file's \bibdata finds, which
/// latexmk does not hand bibtex at all.
std::vector<std::string> LatexmkFailures(const LatexmkRuns& runs, const BuildPaths& paths) {
  std::vector<std::string> failures;
  for (const auto& [rule, code] : runs.failed) {
    if (rule.rfind("bibtex ", 0) != 0) continue;
    const fs::path blg = paths.dir / FsPath(rule.substr(7) + ".blg");
    std::string text, ignored;
    const std::string error =
        ReadWholeFile(PathText(blg), text, ignored) ? FirstBibtexError(text) : "";
    failures.push_back("bibtex failed (exit status " + std::to_string(code) + ")" +
                       (error.empty() ? "" : ": " + error) + "; see " + PathText(blg));
  }
  for (const auto& [rule, file] : runs.notFound) {
    const size_t blank = rule.find(' ');
    failures.push_back(rule.substr(0, blank) + " did not run" +
                       (blank == std::string::npos ? "" : " for " + rule.substr(blank + 1)) +
                       ": latexmk finds no file " + file);
  }
  return failures;
}

}  // namespace

bool ReadPdflatexArguments(const std::vector<std::string>& args, BuildOptions& options,
                           PdflatexCall& call, std::string& error) {
  PdflatexArguments parsed;
  if (!ParsePdflatexArguments(args, parsed, error)) return false;
  const std::string stem = PathText(FsPath(parsed.master).stem());
  if (!parsed.jobname.empty() && parsed.jobname != stem) {
    error = "-jobname=" + parsed.jobname + ": the companion finds the figures of " + parsed.master +
            " by the job name " + stem;
    return false;
  }
  auto absolute = [](const std::string& dir) {
    return PathText(fs::absolute(FsPath(dir)).lexically_normal());
  };
  call = PdflatexCall();
  for (std::string option : parsed.options) {
    for (const std::string named : {"-output-directory=", "-aux-directory="})
      if (option.rfind(named, 0) == 0) option = named + absolute(option.substr(named.size()));
    call.options.push_back(std::move(option));
  }
  call.after = parsed.after;
  if (!parsed.interaction.empty()) call.interaction = parsed.interaction;
  options.master = parsed.master;
  options.auxDir = parsed.auxDir.empty() ? "" : absolute(parsed.auxDir);
  return true;
}

TypesetResult TypesetByLatexmk(const BuildOptions& options, const LatexmkEngine& engine,
                               const BuildEvents& events, ProcessRunner& runner) {
  const BuildPaths paths = BuildPathsFor(options.master);
  const BuildDir dir(paths);
  TypesetRecord record = dir.LoadTypesetRecord().value_or(TypesetRecord());
  TypesetResult result;
  result.byLatexmk = true;
  auto say = [&events](BuildMessage::Kind kind, std::string text) {
    if (events.message) events.message({kind, std::move(text)});
  };
  // The own loop's first check: the figures made right, and nothing changed since the last run
  // typeset the document, starts neither pdflatex nor latexmk.
  bool upToDate = false;
  std::string why;
  std::vector<std::string> toldBefore;
  BuildEvents checking = events;
  checking.message = [&](const BuildMessage& message) {
    toldBefore.push_back(message.text);
    if (events.message) events.message(message);
  };
  const PdflatexStep check =
      TypesetWithFiguresRight(options, checking, runner, [&](const BuildResult& figures) {
        upToDate = !WroteAFigure(figures) && StillTypeset(record);
        why = WroteAFigure(figures) ? Rewritten(figures) : WhyNotTypeset(record, paths.dir);
        return false;
      });
  result.figures = check.figures;
  if (!result.figures.ok || result.figures.cancelled) return result;
  if (upToDate) {
    result.typeset = result.upToDate = true;
    return result;
  }
  say(BuildMessage::Kind::kExplain, "latexmk runs: " + why);
  const fs::path rc = paths.work / "latexmkrc";
  if (std::string error;
      !WriteFileIfChanged(PathText(rc), LatexmkRcText(engine.kolvane, engine.stepOptions), error)) {
    say(BuildMessage::Kind::kError, error);
    return result;
  }
  const TexTools tools{paths, runner, false, options.cancel};
  Program latexmk = tools.Tool(
      {"latexmk", "-pdf", "-norc", "-r", PathText(rc), PathText(paths.master.filename())},
      "latexmk");
  // Its lines are read as they come, so that the step's messages are told at once; all of them
  // go to its log afterwards.
  latexmk.output = Program::Output::kLines;
  // A message the step repeats (a build's warning before each of latexmk's runs) is told once.
  std::vector<std::string> told = toldBefore;
  std::string output;
  LatexmkRuns runs;
  const ProgramResult ran =
      runner.RunOne(latexmk, options.cancel, [&](size_t, std::string_view line) {
        output.append(line).append("\n");
        ReadLatexmkLine(line, runs);
        std::optional<BuildMessage> message = StepMessage(line);
        if (!message || std::find(told.begin(), told.end(), message->text) != told.end()) return;
        told.push_back(message->text);
        if (events.message) events.message(*message);
      });
  result.passes = runs.pdflatex;
  result.tools = runs.tools;
  if (ran.cancelled) {
    result.figures.cancelled = true;
    return result;
  }
  const std::string log = PathText(paths.ToolLog("latexmk"));
  if (std::string error; !WriteWholeFile(log, output, false, error))
    say(BuildMessage::Kind::kError, error);
  if (std::string failure = ToolFailure(latexmk, ran, "latexmk", true); !failure.empty()) {
    for (std::string& text : LatexmkFailures(runs, paths))
      say(BuildMessage::Kind::kError, std::move(text));
    say(BuildMessage::Kind::kError, std::move(failure));
    record.settled = false;
    record.files.clear();
  } else {
    std::string fls, ignored;
    const fs::path recorder = paths.dir / FsPath(paths.stem + ".fls");
    if (ReadWholeFile(PathText(recorder), fls, ignored)) {
      const std::vector<std::string> auxFiles = AuxiliaryFiles(fls, paths.dir, paths.work);
      record.files = TypesetFiles(fls, NamedDatabases(auxFiles, paths.dir), paths);
    }
    record.settled = result.typeset = true;
  }
  if (std::string error; !dir.SaveTypesetRecord(record, error)) {
    say(BuildMessage::Kind::kError, error);
    result.typeset = false;
  }
  return result;
}

}  // namespace kolvane
