/*
 * Makes one PDF for each graphic a LaTeX document uses. Run stops early if the saved state is up
 * to date; otherwise latex typesets the document behind a hook file, its log yields the pages and
 * their graphics, dvips turns the DVI into PostScript, and Ghostscript runs side by side turn
 * chunks of it into single-page PDFs. Each is checked, then written beside its graphic. The state
 * file in the working directory links one build to the next and tells CleanBuildPdfs what was
 * written. A graphic's failure is kept in its Figure and does not stop the others.
 */
#include "build/build.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/disk.h"
#include "build/build_hook_text.h"
#include "build/build_state.h"
#include "build/file_hash.h"
#include "build/latex_log.h"
#include "build/pdf_info.h"
#include "build/postscript_split.h"
#include "platform/process_runner.h"
#include "build/recorder.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHookName = "kolvane-hook.tex";
constexpr const char* kStateName = "state";
// IsOurs searches a PDF for exactly these bytes. If they differed from the key in the page
// dictionary, Deliver would take kolvane's own PDFs for somebody else's and keep them.
constexpr const char* kOwnMark = "/KolvaneBuild true";
// A marker in Figure::failure, not a message: Run compares against it to leave out the "not made"
// line, since Deliver has already said why the file was kept.
constexpr const char* kKept = "kept";
// A figure page as large as a letter or A4 sheet means the page was not cropped to the graphic.
constexpr double kFullPageWidth = 595;
constexpr double kFullPageHeight = 792;

/// The paths of one build: the master file and the working directory beside it.
struct Layout {
  fs::path master;   // absolute, normalised
  fs::path dir;      // the master's directory
  std::string stem;  // the master's name without ".tex", latex's job name
  fs::path work;
};

// For /d/main.tex this gives the directory /d, the stem main and the working directory
// /d/main.kolvane. It creates nothing, so BuildDirFor and the clean functions can use it as well.
Layout LayoutFor(const std::string& master) {
  Layout layout;
  std::error_code ec;
  layout.master = fs::absolute(fs::path(master), ec).lexically_normal();
  layout.dir = layout.master.parent_path();
  layout.stem = layout.master.stem().string();
  layout.work = layout.dir / (layout.stem + ".kolvane");
  return layout;
}

/// One graphic file used by the document, and the pages on which latex typeset it.
struct Figure {
  std::string display;  // the graphic as the messages name it, relative to the master's directory
  fs::path source;      // the graphic file
  fs::path target;      // its PDF
  // Points into LatexLog::pages, so the log has to outlive these pointers and its vector must not
  // change meanwhile. CollectFigures gives each figure at least one use, which is why CheckedPdf
  // may call front().
  std::vector<const PageUse*> uses;
  std::string failure;  // why it was not made; empty while all is well
  FileStamp written;
};

// Depends on the version and the hook text, so a change in either gives a new fingerprint. Run
// hands it to UpToDate along with the saved state.
std::string Fingerprint() { return HashBytes(std::string(KOLVANE_VERSION) + "\n" + kBuildHookTex); }

/// TeX reads a name with blanks only in quotes.
std::string TexName(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

std::string Relative(const fs::path& path, const fs::path& base) {
  const fs::path relative = path.lexically_relative(base);
  return relative.empty() ? path.string() : relative.generic_string();
}

bool Inside(const fs::path& path, const fs::path& dir) {
  const fs::path relative = path.lexically_relative(dir);
  return !relative.empty() && *relative.begin() != "..";
}

/// `\include` writes an .aux file for each chapter into the output directory, under the
/// chapter's own subdirectory, which latex does not create: mirror every directory of the
/// document that holds TeX sources.
void MirrorSourceDirs(const Layout& layout) {
  std::error_code ec;
  fs::recursive_directory_iterator it(layout.dir, fs::directory_options::skip_permission_denied,
                                      ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory(ec)) {
      // The working directories of other masters are skipped too, as are hidden directories and
      // deep nesting. The size test asks for at least one character before the eight of
      // ".kolvane".
      const bool buildDir = name.size() > 8 && name.substr(name.size() - 8) == ".kolvane";
      if (path == layout.work || buildDir || name.empty() || name[0] == '.' || it.depth() > 6)
        it.disable_recursion_pending();
      continue;
    }
    // A source at depth 0 needs nothing, since its directory is mirrored by the working directory
    // itself, which Prepare has created before. For chap/one.tex the next line creates
    // main.kolvane/chap.
    if (path.extension() != ".tex" || it.depth() == 0) continue;
    fs::create_directories(layout.work / path.parent_path().lexically_relative(layout.dir), ec);
  }
}

std::vector<std::string> TexEnvironment() {
  // One log line per message, so that the hook's lines and file:line errors are never cut.
  return {"max_print_line=100000", "error_line=254", "half_error_line=238"};
}

std::string LogOf(const Layout& layout, const char* tool) {
  return (layout.work / (std::string(tool) + ".out")).string();
}

/// The graphic file latex found for `resolved`: beside the master file, or, when kpathsea found
/// it elsewhere, the file the recorder saw.
fs::path SourceFile(const Layout& layout, const std::string& resolved,
                    const std::vector<std::string>& inputs) {
  const fs::path name = fs::path(resolved).lexically_normal();
  const fs::path local = name.is_absolute() ? name : (layout.dir / name).lexically_normal();
  std::error_code ec;
  if (fs::exists(local, ec)) return local;
  // The leading slash makes a match begin at a whole path component: figs/a.eps matches
  // /texmf/figs/a.eps but not /texmf/oldfigs/a.eps. The first match wins; without one the local
  // path is returned although nothing was found there.
  const std::string suffix = "/" + name.generic_string();
  for (const std::string& input : inputs)
    if (input.size() > suffix.size() &&
        input.compare(input.size() - suffix.size(), suffix.size(), suffix) == 0)
      return fs::path(input);
  return local;
}

/// kolvane's own PDFs carry a key in their page dictionary.
bool IsOurs(const std::string& pdf) { return pdf.find(kOwnMark) != std::string::npos; }

/// Pages [first, last) of the PostScript file for each Ghostscript run.
using Chunking = std::vector<std::pair<size_t, size_t>>;

/// Chunks of pages for Ghostscript runs side by side, as even as they come.
Chunking Chunks(size_t pages, int jobs) {
  Chunking chunks;
  if (pages == 0) return chunks;
  const size_t count = std::min(pages, static_cast<size_t>(std::max(jobs, 1)));
  // Rounded up so that no page is left over: 10 pages for 4 jobs give size 3 and the chunks [0,3),
  // [3,6), [6,9) and [9,10). This can leave fewer chunks than jobs, as 5 pages for 4 jobs give
  // size 2 and three chunks.
  const size_t size = (pages + count - 1) / count;
  for (size_t first = 0; first < pages; first += size)
    chunks.emplace_back(first, std::min(pages, first + size));
  return chunks;
}

// Carries one build and is meant for a single Run, since figures_ and errors_ are never reset. It
// holds references to the options and events, which must outlive it. Later steps rely on what
// earlier ones left in the working directory, chunks_ and figures_, so their order in Run matters.
class Builder {
 public:
  Builder(const BuildOptions& options, const BuildEvents& events)
      : options_(options),
        events_(events),
        layout_(LayoutFor(options.master)),
        jobs_(options.jobs > 0
                  ? options.jobs
                  : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))) {}

  BuildResult Run();

 private:
  void Say(const std::string& line) {
    if (events_.message) events_.message(line);
  }
  void Progress(const std::string& stage, int done, int total) {
    if (events_.progress) events_.progress(stage, done, total);
  }
  // The result is always false, so that a step can report a problem and give up in one return
  // statement.
  bool Fail(const std::string& line) {
    Say("kolvane: " + line);
    return false;
  }
  // Tools start in the master's directory, so that relative names in the document resolve there.
  // Unless verbose, the output goes to a file named after the tool; Convert replaces that name for
  // Ghostscript, whose parallel runs would otherwise share one file.
  Program Tool(std::vector<std::string> argv, const char* name) const {
    Program command;
    command.argv = std::move(argv);
    command.workingDir = layout_.dir.string();
    if (!options_.verbose) {
      command.output = Program::Output::kFile;
      command.outputFile = LogOf(layout_, name);
    }
    command.environment = TexEnvironment();
    return command;
  }
  bool RunTool(const Program& command, const char* name, bool mustSucceed);

  bool Prepare();
  bool RunLatex(LatexLog& log, std::vector<std::string>& inputs);
  void CollectFigures(const LatexLog& log, const std::vector<std::string>& inputs);
  bool Convert(size_t pages);
  std::string CheckedPdf(const Figure& figure, std::string& pdf);
  void Deliver(Figure& figure, const std::string& pdf);
  void SaveState(const std::vector<std::string>& inputs, bool complete);

  const BuildOptions& options_;
  const BuildEvents& events_;
  Layout layout_;
  int jobs_;
  Chunking chunks_;  // the pages of each Ghostscript run
  BuildState previous_;
  std::vector<Figure> figures_;
  // Set by LaTeX errors, an early stop of latex or a failed Ghostscript run. The build still
  // delivers the figures it can, but Run then reports ok as false.
  bool errors_ = false;
};

// A tool that cannot be started fails the step in either case; a nonzero exit status does so only
// with mustSucceed.
bool Builder::RunTool(const Program& command, const char* name, bool mustSucceed) {
  const ProgramResult result = SystemRunner().RunOne(command);
  if (!result.started) return Fail("cannot run " + command.argv.front() + ": " + result.error);
  if (mustSucceed && result.exitCode != 0)
    return Fail(std::string(name) + " failed (exit status " + std::to_string(result.exitCode) +
                ")" + (options_.verbose ? "" : "; see " + LogOf(layout_, name)));
  return true;
}

bool Builder::Prepare() {
  std::error_code ec;
  // symlink_status does not follow links, so a link here is seen as one and refused even if it
  // leads to a directory. A real directory from an earlier build is reused, as create_directory
  // reports no error for it.
  const fs::file_status work = fs::symlink_status(layout_.work, ec);
  if (fs::exists(work) && (fs::is_symlink(work) || !fs::is_directory(work)))
    return Fail(layout_.work.string() + " is in the way: it is not a directory kolvane made");
  fs::create_directory(layout_.work, ec);
  if (ec) return Fail("cannot create " + layout_.work.string() + ": " + ec.message());
  MirrorSourceDirs(layout_);
  std::string error;
  if (!WriteFileIfChanged((layout_.work / kHookName).string(), kBuildHookTex, error))
    return Fail(error);
  return true;
}

bool Builder::RunLatex(LatexLog& log, std::vector<std::string>& inputs) {
  std::error_code ec;
  // Leftovers of an earlier run have to go first, or a latex that ends before writing its files
  // would have the old log and DVI taken for new ones.
  for (const char* suffix : {".dvi", ".log", ".fls", ".ps"})
    fs::remove(layout_.work / (layout_.stem + suffix), ec);
  const std::string hook = Relative(layout_.work / kHookName, layout_.dir);
  // Takes the place of a file name on latex's command line. For main.tex it is
  // \input{main.kolvane/kolvane-hook.tex}\input{main.tex}, so the hook is read before the
  // document. TeX would name its output after the first file it reads, the hook, which is why
  // -jobname is passed below.
  const std::string firstLine =
      "\\input{" + TexName(hook) + "}\\input{" + TexName(layout_.master.filename().string()) + "}";
  Progress("latex", 0, 0);
  // A nonzero exit status is accepted here, because latex also returns one after errors it got
  // past in nonstopmode. The log read below tells what happened.
  if (!RunTool(Tool({"latex", "-interaction=nonstopmode", "-recorder", "-file-line-error",
                     "-output-directory=" + layout_.work.string(), "-jobname=" + layout_.stem,
                     firstLine},
                    "latex"),
               "latex", false))
    return false;

  std::string text, error;
  if (!ReadWholeFile((layout_.work / (layout_.stem + ".log")).string(), text, error))
    return Fail("latex wrote no log: " + error);
  log = ParseLatexLog(text);
  // The recorder's file is optional: without it the input list stays empty, and SaveState still
  // records the graphics. Files under the working directory are left out because the build itself
  // writes there.
  if (ReadWholeFile((layout_.work / (layout_.stem + ".fls")).string(), text, error)) {
    for (std::string& input : RecordedInputs(text))
      if (!Inside(fs::path(input), layout_.work)) inputs.push_back(std::move(input));
  }
  // One mistake can set off hundreds of errors; the first ones tell what went wrong.
  constexpr size_t kErrorsShown = 20;
  for (size_t i = 0; i < log.errors.size(); ++i) {
    LogError& logError = log.errors[i];
    if (!logError.figure.empty())
      logError.figure = fs::path(logError.figure).lexically_normal().generic_string();
    if (i < kErrorsShown) Say(FormatError(logError));
  }
  if (log.errors.size() > kErrorsShown)
    Say("kolvane: " + std::to_string(log.errors.size() - kErrorsShown) +
        " more LaTeX errors; see " + (layout_.work / (layout_.stem + ".log")).string());
  errors_ = !log.errors.empty();
  if (log.stoppedEarly) {
    errors_ = true;
    Say("kolvane: latex stopped before the end of the document; later figures were not found");
  }
  return true;
}

void Builder::CollectFigures(const LatexLog& log, const std::vector<std::string>& inputs) {
  // Figures are told apart by target, not by source. If a.eps is written once as "a" and once as
  // "a.eps", the targets are a.pdf and a-eps-converted-to.pdf, which makes two figures; further
  // uses with the same target join the existing figure.
  std::map<fs::path, size_t> byTarget;
  for (const PageUse& use : log.pages) {
    const fs::path source = SourceFile(layout_, use.resolved, inputs);
    // Only the file name of the target is used, because SourceFile may have found the graphic in
    // another directory than the resolved name says. The PDF belongs beside the graphic itself.
    const fs::path target =
        source.parent_path() / fs::path(TargetPdfFor(use.written, use.resolved)).filename();
    auto [it, added] = byTarget.emplace(target, figures_.size());
    if (added) {
      Figure figure;
      figure.source = source;
      figure.target = target;
      figure.display =
          Inside(source, layout_.dir) ? Relative(source, layout_.dir) : source.string();
      // The figure stays in the list with its failure set, so it counts towards the total and is
      // reported, but its PDF is never written.
      if (!Inside(target, layout_.dir))
        figure.failure = "its PDF would go outside the document's directory: " + target.string();
      figures_.push_back(std::move(figure));
    }
    figures_[it->second].uses.push_back(&use);
  }
  // A LaTeX error while a graphic was typeset spoils that graphic's page.
  for (const LogError& error : log.errors)
    for (Figure& figure : figures_)
      if (!error.figure.empty() && figure.failure.empty() &&
          fs::path(error.figure).lexically_normal() == fs::path(figure.display).lexically_normal())
        figure.failure = "a LaTeX error in this figure (see above)";
}

// False makes Run mark every figure that has no failure yet as not converted. A Ghostscript run
// that starts and then fails does not lead there: other chunks may be complete, so errors_ is set
// and CheckedPdf judges each figure by its own page.
bool Builder::Convert(size_t pages) {
  std::error_code ec;
  const fs::path dvi = layout_.work / (layout_.stem + ".dvi");
  const fs::path ps = layout_.work / (layout_.stem + ".ps");
  Progress("dvips", 0, static_cast<int>(figures_.size()));
  // With -K dvips drops the comments inside included graphics, whose own page marks could
  // otherwise be mistaken for those of the document.
  if (!RunTool(Tool({"dvips", "-q", "-R1", "-K", "-o", ps.string(), dvi.string()}, "dvips"),
               "dvips", true))
    return false;

  std::string text, error;
  if (!ReadWholeFile(ps.string(), text, error)) return Fail(error);
  const PostScriptPages split = SplitPostScript(text);
  // Page numbers from latex's log later pick the PDFs by position, so both counts have to agree;
  // otherwise a figure could receive the page of another.
  if (split.pages.size() != pages)
    return Fail("dvips wrote " + std::to_string(split.pages.size()) +
                " pages where latex shipped " + std::to_string(pages));

  const fs::path pageDir = layout_.work / "pages";
  // Page PDFs have the same names in each build, so an old one left here could pass for the output
  // of a run that failed.
  fs::remove_all(pageDir, ec);
  fs::create_directory(pageDir, ec);
  std::vector<Program> commands;
  const Chunking& chunks = chunks_;
  for (size_t k = 0; k < chunks.size(); ++k) {
    const fs::path chunk = pageDir / ("chunk" + std::to_string(k) + ".ps");
    if (!WriteWholeFile(chunk.string(), PostScriptChunk(split, chunks[k].first, chunks[k].second),
                        false, error))
      return Fail(error);
    Program command = Tool(
        {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dAutoRotatePages=/None", "-dOmitInfoDate", "-dOmitID", "-dOmitXMP",
         "-dWriteObjStms=false", "-dWriteXRefStm=false", "-dParseDSCComments=false",
         "-sOutputFile=" + (pageDir / (std::to_string(k) + "-%d.pdf")).string(), chunk.string()},
        "gs");
    if (!options_.verbose)
      command.outputFile = (pageDir / ("gs" + std::to_string(k) + ".out")).string();
    commands.push_back(std::move(command));
  }
  Progress("converting", 0, static_cast<int>(figures_.size()));
  const auto results = SystemRunner().Run(commands);
  for (size_t k = 0; k < results.size(); ++k) {
    if (!results[k].started) return Fail("cannot run gs: " + results[k].error);
    if (results[k].exitCode != 0) {
      // Chunks count from 0 and exclude their end, so [3,6) is reported as pages 4-6.
      Say("kolvane: gs failed on pages " + std::to_string(chunks[k].first + 1) + "-" +
          std::to_string(chunks[k].second) +
          (options_.verbose ? "" : "; see " + commands[k].outputFile));
      errors_ = true;
    }
  }
  return true;
}

/// The PDF Ghostscript wrote for DVI page `page` (1-based).
fs::path PagePdf(const fs::path& pageDir, int page, const Chunking& chunks) {
  // With the chunks [0,3), [3,6), [6,9) and [9,10), page 8 has index 7, lies in chunk 2 and gives
  // 2-2.pdf, since the %d in Convert's output name counts from 1 within each run. A page number
  // below 1 is treated as the first page, and one beyond the last chunk gives an empty path.
  const size_t index = static_cast<size_t>(page > 0 ? page - 1 : 0);
  for (size_t k = 0; k < chunks.size(); ++k)
    if (index >= chunks[k].first && index < chunks[k].second)
      return pageDir /
             (std::to_string(k) + "-" + std::to_string(index - chunks[k].first + 1) + ".pdf");
  return {};
}

// Loads the PDF of the figure's first use into pdf, which Run then hands to Deliver. The return
// value is the reason it cannot be used, or an empty string if it can.
std::string Builder::CheckedPdf(const Figure& figure, std::string& pdf) {
  const Chunking& chunks = chunks_;
  const fs::path pageDir = layout_.work / "pages";
  std::string error;
  if (!ReadWholeFile(PagePdf(pageDir, figure.uses.front()->page, chunks).string(), pdf, error))
    return "Ghostscript made no PDF of its page";
  const PdfInfo info = InspectPdf(pdf);
  if (info.pages != 1) return "its PDF has " + std::to_string(info.pages) + " pages";
  if (!info.hasContent || info.width < 1 || info.height < 1) return "its PDF is empty";
  // Both sides have to reach the limit: a page of 600 by 300 passes as a wide graphic, while one
  // of 612 by 792 is refused.
  if (info.width >= kFullPageWidth && info.height >= kFullPageHeight)
    return "its PDF was not cropped to the graphic";

  // One PDF serves every use of the graphic; uses that look different cannot all be shown.
  for (size_t i = 1; i < figure.uses.size(); ++i) {
    std::string other;
    // Comparing bytes works because Convert tells Ghostscript to leave out dates, IDs and XMP
    // data, which could differ between equal pages. A difference only causes a warning, given once
    // per figure, and a use whose page cannot be read is passed over.
    if (ReadWholeFile(PagePdf(pageDir, figure.uses[i]->page, chunks).string(), other, error) &&
        other != pdf) {
      const PageUse& shown = *figure.uses.front();
      Say("kolvane: warning: " + figure.display + " is used " + std::to_string(figure.uses.size()) +
          " times with different labels; its PDF shows the use at " + shown.currentFile + ":" +
          std::to_string(shown.line));
      break;
    }
  }
  return "";
}

void Builder::Deliver(Figure& figure, const std::string& pdf) {
  std::error_code ec;
  std::string error;
  // Looking at the link itself makes a dangling one count as an existing target. It cannot be
  // read, so without --force it is kept.
  const bool exists = fs::exists(fs::symlink_status(figure.target, ec));
  // The PDF there is read once: to see whose it is and whether it already holds these bytes.
  std::string current;
  const bool read = exists && ReadWholeFile(figure.target.string(), current, error);
  if (exists && !options_.force && !(read && IsOurs(current))) {
    Say("kolvane: kept " + Relative(figure.target, layout_.dir) +
        ": not written by kolvane (use --force to replace it)");
    figure.failure = kKept;
    return;
  }
  const bool same = read && current == pdf;
  if (!same) {
    if (!WriteWholeFile(figure.target.string(), pdf, false, error)) {
      figure.failure = error;
      return;
    }
  } else if (fs::last_write_time(figure.source, ec) > fs::last_write_time(figure.target, ec)) {
    // The graphic changed but its PDF did not: the PDF still becomes newer than its source, as
    // make expects, and pdflatex does not convert an EPS named with its extension again (which
    // would replace ours with a PDF without labels).
    fs::last_write_time(figure.target, fs::file_time_type::clock::now(), ec);
  }
  // Comes after the write or the change of time, so that the stamp describes the file as it is
  // left. The early returns above leave written empty, and SaveState skips such figures.
  StampFile(figure.target.string(), figure.written);
}

void Builder::SaveState(const std::vector<std::string>& inputs, bool complete) {
  BuildState state;
  state.fingerprint = Fingerprint();
  state.complete = complete;
  state.figures = static_cast<int>(figures_.size());
  for (const std::string& input : inputs) {
    FileStamp stamp;
    if (StampFile(input, stamp)) state.inputs.push_back(std::move(stamp));
  }
  for (const Figure& figure : figures_) {
    FileStamp stamp;
    if (StampFile(figure.source.string(), stamp)) state.inputs.push_back(std::move(stamp));
  }
  // PDFs written by earlier builds stay on record until --clean-pdf removes them.
  std::map<std::string, FileStamp> outputs;
  // The earlier stamps go in first, so that a PDF delivered by this build replaces its old entry.
  // Keying by path leaves one stamp per file.
  for (const FileStamp& stamp : previous_.outputs) outputs[stamp.path] = stamp;
  for (const Figure& figure : figures_)
    if (!figure.written.path.empty()) outputs[figure.written.path] = figure.written;
  for (auto& [path, stamp] : outputs) state.outputs.push_back(stamp);
  std::string error;
  if (!WriteFileIfChanged((layout_.work / kStateName).string(),
                          SerializeState(state, layout_.dir.string()), error))
    Say("kolvane: " + error);
}

BuildResult Builder::Run() {
  BuildResult result;
  std::string text, error;
  const fs::path statePath = layout_.work / kStateName;
  // A state that does not parse is replaced by an empty one, so that nothing of a half-read state
  // is used later.
  if (ReadWholeFile(statePath.string(), text, error) &&
      !ParseState(text, layout_.dir.string(), previous_))
    previous_ = BuildState();
  std::error_code ec;
  if (!fs::is_regular_file(layout_.master, ec)) {
    Fail("cannot read \"" + options_.master +
         "\": " + (fs::exists(layout_.master, ec) ? "not a regular file" : "no such file"));
    return result;
  }
  // Returns before the working directory or any PDF is touched. Both counts come from the saved
  // state, as no figures have been collected yet.
  if (UpToDate(previous_, Fingerprint())) {
    result.made = result.total = previous_.figures;
    result.upToDate = result.ok = true;
    return result;
  }
  if (!Prepare()) return result;

  LatexLog log;
  std::vector<std::string> inputs;
  if (!RunLatex(log, inputs)) return result;
  CollectFigures(log, inputs);
  result.total = static_cast<int>(figures_.size());

  const size_t pages = log.pages.size();
  chunks_ = Chunks(pages, jobs_);
  bool converted = false;
  // Without pages there are no figures either, so the loop below marks nothing and the outcome
  // rests on errors_ alone.
  if (pages > 0 && fs::exists(layout_.work / (layout_.stem + ".dvi"), ec))
    converted = Convert(pages);
  if (!converted)
    for (Figure& figure : figures_)
      if (figure.failure.empty()) figure.failure = "no page was converted";

  int done = 0;
  Progress("writing", done, result.total);
  for (Figure& figure : figures_) {
    std::string pdf;
    if (figure.failure.empty()) figure.failure = CheckedPdf(figure, pdf);
    if (figure.failure.empty()) Deliver(figure, pdf);
    // Tested anew after each step, because CheckedPdf and Deliver can both set a failure. A kept
    // figure is not counted as made, so it too turns ok to false.
    if (figure.failure.empty()) {
      ++result.made;
    } else if (figure.failure != kKept) {
      Say("kolvane: " + figure.display + ": not made: " + figure.failure);
    }
    Progress("writing", ++done, result.total);
  }
  result.ok = result.made == result.total && !errors_;
  // Also saved after a build with failures, then marked incomplete, so that the PDFs it did write
  // stay on record for CleanBuildPdfs.
  SaveState(inputs, result.ok);
  return result;
}

}  // namespace

std::string BuildDirFor(const std::string& master) { return LayoutFor(master).work.string(); }

// The name as written in the document decides: "figs/a.eps" gives figs/a-eps-converted-to.pdf, the
// name pdflatex's own conversion uses, while "figs/a" resolved to figs/a.eps gives figs/a.pdf.
std::string TargetPdfFor(const std::string& written, const std::string& resolved) {
  const fs::path source = fs::path(resolved).lexically_normal();
  if (fs::path(written).extension() == ".eps")
    return (source.parent_path() / (source.stem().string() + "-eps-converted-to.pdf"))
        .generic_string();
  fs::path base = source;
  // "fig.eps.gz" has two extensions to drop.
  if (base.extension() == ".gz" || base.extension() == ".Z" || base.extension() == ".bz2")
    base.replace_extension();
  base.replace_extension(".pdf");
  return base.generic_string();
}

BuildResult Build(const BuildOptions& options, const BuildEvents& events) {
  return Builder(options, events).Run();
}

// True means that no working directory is left, whether it was removed or never there. The state
// file goes with it, so CleanBuildPdfs has to run first if the PDFs are to be removed as well.
bool CleanBuild(const std::string& master, std::string& message) {
  const Layout layout = LayoutFor(master);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(layout.work, ec);
  if (!fs::exists(status)) return true;
  if (fs::is_symlink(status) || !fs::is_directory(status)) {
    message = layout.work.string() + " is not a directory kolvane made; left as it is";
    return false;
  }
  fs::remove_all(layout.work, ec);
  if (ec) {
    message = "cannot remove " + layout.work.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Removes the PDFs on record and writes back a state that lists only those still there. Without a
// readable state there is no record to go by, so it leaves everything alone and returns true.
bool CleanBuildPdfs(const std::string& master, const std::function<void(const std::string&)>& say) {
  const Layout layout = LayoutFor(master);
  const fs::path statePath = layout.work / kStateName;
  std::string text, error;
  BuildState state;
  if (!ReadWholeFile(statePath.string(), text, error) ||
      !ParseState(text, layout.dir.string(), state))
    return true;
  bool ok = true;
  BuildState kept = state;
  kept.outputs.clear();
  // Once its PDFs are removed, the state no longer stands for a finished build.
  kept.complete = false;
  for (const FileStamp& stamp : state.outputs) {
    std::error_code ec;
    // A PDF that is already gone drops off the record without a message.
    if (!fs::exists(fs::symlink_status(stamp.path, ec))) continue;
    // A PDF changed since its stamp stays on disk and on record, and this does not count as a
    // failure. Only a removal that fails or a state that cannot be written makes the result false.
    if (!StillTheSame(stamp)) {
      say("kolvane: kept " + Relative(stamp.path, layout.dir) + ": changed since kolvane wrote it");
      kept.outputs.push_back(stamp);
      continue;
    }
    if (!fs::remove(stamp.path, ec)) {
      say("kolvane: cannot remove " + stamp.path + ": " + ec.message());
      kept.outputs.push_back(stamp);
      ok = false;
    }
  }
  if (!WriteFileIfChanged(statePath.string(), SerializeState(kept, layout.dir.string()), error)) {
    say("kolvane: " + error);
    ok = false;
  }
  return ok;
}

}  // namespace kolvane
