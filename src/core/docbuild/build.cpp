#include "docbuild/build.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "docbuild/build_state.h"
#include "docbuild/companion_data.h"
#include "docbuild/delivery.h"
#include "docbuild/file_hash.h"
#include "docbuild/graphic_boxes.h"
#include "docbuild/latex_pass.h"
#include "docbuild/page_conversion.h"
#include "docbuild/path_inside.h"
#include "docbuild/pdf_write.h"
#include "docbuild/plan.h"
#include "docbuild/prose_path.h"
#include "docbuild/state_after.h"
#include "docbuild/tex_tools.h"
#include "docbuild/tool_identity.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

/// A state file's record of a written file that may be acted on: one named .pdf inside the
/// document, its links resolved, and, where it is there, a regular file (not a link) marked as
/// kolvane's own; or the companion's data beside the master, a regular file where it is there.
bool IsOwnOutput(const FileStamp& stamp, const BuildPaths& paths) {
  const fs::path path = FsPath(stamp.path);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (path == paths.committedCompanionData)
    return !fs::exists(status) || fs::is_regular_file(status);
  if (path.extension() != ".pdf" || !InsideResolved(path, paths.dir)) return false;
  if (!fs::exists(status)) return true;
  std::string bytes, error;
  return fs::is_regular_file(status) && ReadWholeFile(PathText(path), bytes, error) &&
         IsOwnPdf(bytes);
}

/// The state the last build left; empty when there is none or it cannot be read. Records of
/// written PDFs that do not hold up are dropped, never carried on.
BuildState PreviousState(const BuildDir& dir, const BuildPaths& paths) {
  BuildState state = dir.LoadState().value_or(BuildState());
  // A build ended between a PDF's write and its state's: what it noted and wrote is kolvane's.
  for (const auto& entry : dir.LoadDelivering()) {
    const std::string& path = entry.first;
    FileStamp written;
    if (!StampFile(path, written) || written.hash != entry.second) continue;
    std::erase_if(state.outputs, [&path](const FileStamp& stamp) { return stamp.path == path; });
    state.outputs.push_back(std::move(written));
  }
  std::erase_if(state.outputs,
                [&paths](const FileStamp& stamp) { return !IsOwnOutput(stamp, paths); });
  return state;
}

/// What a build's state must name to hold for this one: kolvane's own part, and the directory the
/// document's .aux files come from where that is not the master's own, so that reading them
/// from elsewhere is a change.
std::string FingerprintFor(const BuildPaths& paths) {
  if (paths.auxDir == paths.dir) return BuildFingerprint();
  return HashBytes(BuildFingerprint() + "\naux " + PathText(paths.auxDir));
}

/// The files the last build read besides its graphics, when only graphics changed since, each
/// keeping its bounding box, and latex is the one that build ran: then that build's latex run
/// still holds, and none is needed.
std::optional<std::vector<std::string>> OnlyDrawingsChanged(const BuildPaths& paths,
                                                            const BuildDir& dir,
                                                            const BuildState& previous,
                                                            const ToolIdentity& latex,
                                                            std::vector<std::string>& drawings) {
  std::error_code ec;
  if (!previous.complete || previous.fingerprint != FingerprintFor(paths) ||
      !(previous.tools.latex == latex) || !fs::is_regular_file(paths.dvi, ec) ||
      !fs::is_regular_file(paths.log, ec))
    return std::nullopt;
  const std::optional<std::map<std::string, std::string>> boxes = dir.LoadBoxes();
  if (!boxes) return std::nullopt;
  std::vector<std::string> others;
  for (const FileStamp& input : previous.inputs) {
    const auto graphic = boxes->find(input.path);
    if (graphic == boxes->end()) {
      if (!StillTheSame(input)) return std::nullopt;
      others.push_back(input.path);
    } else if (!StillTheSame(input)) {
      if (BoxesHash(FsPath(input.path)) != graphic->second) return std::nullopt;
      drawings.push_back(PathText(FsPath(input.path).lexically_normal()));
    }
  }
  return others;
}

/// The pages that show the graphics `drawings` (with the DVI as it was, only their PostScript
/// changed); none when one of them is on no page, so that every page is done again.
std::vector<size_t> PagesShowing(const std::vector<PlannedFigure>& figures,
                                 const std::vector<std::string>& drawings) {
  std::vector<size_t> pages;
  for (const std::string& drawing : drawings) {
    bool shown = false;
    for (const PlannedFigure& figure : figures) {
      if (PathText(figure.source.lexically_normal()) != drawing) continue;
      for (const PageUse& use : figure.uses)
        if (use.page > 0) pages.push_back(static_cast<size_t>(use.page));
      shown = true;
    }
    if (!shown) return {};
  }
  return pages;
}

class Run {
 public:
  Run(const BuildOptions& options, const BuildEvents& events, ProcessRunner& runner)
      : options_(options),
        events_(events),
        paths_(BuildPathsFor(options.master, options.auxDir)),
        dir_(paths_),
        tools_{paths_,         runner,          options.verbose,
               options.cancel, options.timeout, options.shellEscape} {}

  BuildResult Go();

 private:
  bool Ready();
  PageSplit ConvertFigurePages(const LatexPass& latex, const TexToolIdentities& tools,
                               const std::vector<size_t>& changed);
  void Remember(const BuildState& previous, const TexToolIdentities& tools, std::int64_t started,
                const LatexPass& latex, const PageSplit& split,
                const std::vector<PlannedFigure>& figures, const Delivery& delivery);

  void Say(BuildMessage message) {
    if (events_.message) events_.message(message);
  }
  void Explain(std::string why) { Say({BuildMessage::Kind::kExplain, std::move(why)}); }
  void Say(std::vector<BuildMessage> messages) {
    for (BuildMessage& message : messages) Say(std::move(message));
  }
  void Progress(BuildStage stage, int done, int total) {
    if (events_.progress) events_.progress(stage, done, total);
  }
  BuildResult Cancelled() {
    result_.cancelled = true;
    return result_;
  }

  const BuildOptions& options_;
  const BuildEvents& events_;
  BuildPaths paths_;
  BuildDir dir_;
  TexTools tools_;
  BuildResult result_;
};

BuildResult Run::Go() {
  if (!Ready()) return result_;
  const BuildState previous = PreviousState(dir_, paths_);
  // Taken without starting a tool: a changed latex, dvips or Ghostscript is a change.
  const TexToolIdentities toolsNow = IdentifyTexTools();
  const std::string why = WhyNotUpToDate(previous, FingerprintFor(paths_), toolsNow, paths_.dir);
  if (why.empty()) return UpToDateResult(previous);

  // What is saved from now on may not have reached the tools: a file changed since counts as
  // not built.
  const std::int64_t started = dir_.FileSystemNow();
  Progress(BuildStage::kLatex, 0, 0);
  std::vector<std::string> drawings;
  const std::optional<std::vector<std::string>> unchanged =
      OnlyDrawingsChanged(paths_, dir_, previous, toolsNow.latex, drawings);
  Explain(unchanged ? "latex not run: its last run still holds; " + why : "latex runs: " + why);
  LatexPass latex =
      unchanged ? ReadLatexOutput(paths_, *unchanged) : RunLatexPass(tools_, options_.timeout);
  Say(std::move(latex.messages));
  if (latex.cancelled) return Cancelled();
  if (!latex.logRead) return result_;

  std::vector<PlannedFigure> figures = PlanFigures(paths_, latex.log, latex.inputs);
  std::erase_if(figures, [this](const PlannedFigure& figure) {
    if (figure.leftToPdflatex)
      Say({BuildMessage::Kind::kWarning,
           figure.display + " lies outside the document and has no psfrag replacement in force: "
                            "pdflatex shows it by its own conversion"});
    return figure.leftToPdflatex;
  });
  result_.total = static_cast<int>(figures.size());
  result_.counted = true;
  result_.stoppedEarly = latex.log.stoppedEarly;

  const PageSplit split = ConvertFigurePages(
      latex, toolsNow, unchanged ? PagesShowing(figures, drawings) : std::vector<size_t>());
  if (split.cancelled) return Cancelled();

  // What is written from here on is noted first: a build ended before it saves its state leaves
  // the next one the PDFs it wrote as kolvane's own.
  std::string error;
  if (!dir_.StartDelivering(error)) {
    Say({BuildMessage::Kind::kError, error});
    result_.ok = false;
    return result_;
  }
  Delivery delivery = DeliverFigures(
      figures, split, latex.log, previous.outputs, options_.force, paths_,
      [this](int done) { Progress(BuildStage::kWriting, done, result_.total); }, &dir_,
      SiblingOutputs(paths_));
  Say(std::move(delivery.messages));
  result_.made = delivery.made;
  result_.figures = std::move(delivery.reports);
  result_.ok = result_.made == result_.total && !latex.errors && !split.errors;

  Remember(previous, toolsNow, started, latex, split, figures, delivery);
  return result_;
}

/// The master file is there under a name pdflatex takes, and the build directory is this
/// build's alone.
bool Run::Ready() {
  std::error_code ec;
  if (!fs::is_regular_file(paths_.master, ec)) {
    Say({BuildMessage::Kind::kError,
         "cannot read \"" + options_.master +
             "\": " + (fs::exists(paths_.master, ec) ? "not a regular file" : "no such file")});
    return false;
  }
  // Figures for a document pdflatex cannot typeset are of no use.
  const std::string name = PathText(paths_.master.filename());
  if (const std::string why = NamePdflatexCannotTake(name); !why.empty()) {
    Say({BuildMessage::Kind::kError,
         "pdflatex cannot take the name \"" + name + "\" (" + why + "); rename the master file"});
    return false;
  }
  if (std::string error; !dir_.Open(error)) {
    // A document on a read-only mount, built here before: where nothing changed there is
    // nothing to write, and it is up to date.
    if (dir_.ReadOnlyButOurs()) {
      const BuildState previous = PreviousState(dir_, paths_);
      if (WhyNotUpToDate(previous, FingerprintFor(paths_), IdentifyTexTools(), paths_.dir)
              .empty()) {
        result_ = UpToDateResult(previous);
        return false;
      }
    }
    Say({BuildMessage::Kind::kError, error});
    return false;
  }
  return true;
}

/// dvips and Ghostscript (those of `tools`) over the pages that hold a graphic (only `changed`
/// ones, when given).
PageSplit Run::ConvertFigurePages(const LatexPass& latex, const TexToolIdentities& tools,
                                  const std::vector<size_t>& changed) {
  std::error_code ec;
  if (latex.log.pages.empty() || !fs::exists(paths_.dvi, ec)) return {};
  Progress(BuildStage::kDvips, 0, result_.total);
  const int jobs = options_.jobs > 0
                       ? options_.jobs
                       : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  PageSplit split = ConvertPages(
      tools_, latex.log.pages, jobs, ConversionToolsKey(tools),
      [this](BuildStage stage) { Progress(stage, 0, result_.total); }, changed);
  Say(std::move(split.messages));
  split.messages.clear();
  return split;
}

/// What the next build starts from: the companion's data, the graphics' boxes and the state.
void Run::Remember(const BuildState& previous, const TexToolIdentities& tools, std::int64_t started,
                   const LatexPass& latex, const PageSplit& split,
                   const std::vector<PlannedFigure>& figures, const Delivery& delivery) {
  std::vector<fs::path> graphics;
  for (const PlannedFigure& figure : figures) graphics.push_back(figure.source);
  // What dvips read besides latex's files (a `\special{header=...}`) is as much an input.
  std::vector<std::string> inputs = latex.inputs;
  for (const std::string& read : split.reads)
    if (!InsideByName(FsPath(read), paths_.work) &&
        std::find(inputs.begin(), inputs.end(), read) == inputs.end())
      inputs.push_back(read);

  // The companion names what the figures are made from, so that a tool watching pdflatex's
  // inputs sees a source change: the graphics, and the document's files dvips read (headers,
  // fonts), which it reads whatever pages it writes. latex's own inputs are left out: among them
  // are the .aux files pdflatex writes, and a set that grows between runs is a change itself.
  std::vector<fs::path> sources = graphics;
  for (const std::string& read : split.reads)
    if (InsideByName(FsPath(read), paths_.dir) && !InsideByName(FsPath(read), paths_.work))
      sources.push_back(FsPath(read));
  std::string error;
  // The copy beside the master is kolvane's as its PDFs are: kept up to date, and removed by
  // --clean-pdf.
  std::vector<FileStamp> written = delivery.written;
  if (!dir_.SaveCompanionData(CompanionData(latex.log, delivery.companion, sources, paths_.dir),
                              error))
    Say({BuildMessage::Kind::kError, error});
  else if (FileStamp stamp; StampFile(PathText(paths_.committedCompanionData), stamp))
    written.push_back(std::move(stamp));
  BuildState state = StateAfter(previous, tools, inputs, graphics, written, result_.total,
                                result_.ok && !delivery.unresolved, result_.figures);
  // StateAfter names kolvane's own part; this build's names where the .aux files came from.
  state.fingerprint = FingerprintFor(paths_);
  for (const FileStamp& input : state.inputs)
    if (std::int64_t saved = 0; FileChangeTime(input.path, saved) && saved >= started)
      state.complete = false;
  // What the figures look like, by which pdflatex's run can tell that an edit changed none. The
  // body's own files are the document's: a font or package file changed under it is a change
  // of the TeX system, which the keys do not see.
  state.keyed = true;
  state.keys = latex.log.keys;
  for (const std::string& read : latex.body)
    if (InsideByName(FsPath(read), paths_.dir) &&
        std::none_of(graphics.begin(), graphics.end(), [&read](const fs::path& graphic) {
          return graphic.lexically_normal() == FsPath(read).lexically_normal();
        }))
      state.body.push_back(read);
  state.preamble = PreambleHash(PathText(paths_.master));
  if (!dir_.SaveBoxes(graphics, error)) Say({BuildMessage::Kind::kError, error});
  if (!dir_.SaveState(state, error)) {
    // Without its state the next build cannot tell what it made: this one did not succeed.
    Say({BuildMessage::Kind::kError, error});
    result_.ok = false;
    return;
  }
  dir_.EndDelivering();
}

}  // namespace

BuildResult Build(const BuildOptions& options, const BuildEvents& events, ProcessRunner& runner) {
  BuildResult result = Run(options, events, runner).Go();
  if (events.finished) events.finished(result);
  return result;
}

BuildResult UpToDateResult(const BuildState& state) {
  BuildResult result;
  result.made = result.total = state.figures;
  result.upToDate = result.ok = result.counted = true;
  result.figures = state.reports;
  for (FigureReport& report : result.figures) report.outcome = FigureOutcome::kUnchanged;
  return result;
}

bool CleanBuild(const std::string& master, std::string& message) {
  const BuildPaths paths = BuildPathsFor(master);
  const BuildDir dir(paths);
  const std::string shown = PathText(paths.work.filename()) + "/";
  if (!dir.Existing(message)) {
    if (!message.empty()) return false;
    message = "no build directory " + shown + " to remove";
    return true;
  }
  if (!dir.Remove(message)) return false;
  message = "removed the build directory " + shown;
  return true;
}

bool CleanBuildPdfs(const std::string& master, const std::function<void(const std::string&)>& say,
                    int* removed) {
  const BuildPaths paths = BuildPathsFor(master);
  const BuildDir dir(paths);
  std::string error;
  if (!dir.Existing(error)) {
    if (!error.empty()) say(error);
    return error.empty();
  }
  const std::optional<BuildState> state = dir.LoadState();
  if (!state) return true;
  std::error_code ec;
  bool ok = true;
  BuildState kept = *state;
  kept.outputs.clear();
  kept.complete = false;
  for (const FileStamp& stamp : state->outputs) {
    // A state file may come with the document: it names what to remove, so a line is taken
    // only for a file of kolvane's own inside the document, as kolvane recorded it.
    if (!IsOwnOutput(stamp, paths)) continue;
    if (!fs::exists(fs::symlink_status(FsPath(stamp.path), ec))) continue;
    if (!StillTheSame(stamp)) {
      say("kept " + RelativeText(FsPath(stamp.path), paths.dir) +
          ": changed since kolvane wrote it");
      kept.outputs.push_back(stamp);
      continue;
    }
    if (!fs::remove(FsPath(stamp.path), ec)) {
      say("cannot remove " + stamp.path + ": " + ec.message());
      kept.outputs.push_back(stamp);
      ok = false;
    } else if (removed != nullptr && FsPath(stamp.path) != paths.committedCompanionData) {
      // The companion's data beside the master goes with the PDFs, but is none of them.
      ++*removed;
    }
  }
  if (!dir.SaveState(kept, error)) {
    say(error);
    ok = false;
  }
  return ok;
}

}  // namespace kolvane
