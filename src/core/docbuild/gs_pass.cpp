#include "docbuild/gs_pass.h"

#include <optional>
#include <string_view>
#include <utility>

#include "docbuild/deadline.h"
#include "docbuild/ink_cut.h"
#include "docbuild/numbers.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

std::vector<std::string> GsArguments(std::vector<std::string> device, const std::string& input) {
  // No fonts of the system: a graphic draws with the fonts it carries or Ghostscript's own, the
  // same on every machine (and Ghostscript starts faster without looking for them).
  std::vector<std::string> argv = {GhostscriptProgram(), "-q",      "-dBATCH",
                                   "-dNOPAUSE",          "-dSAFER", "-dNOPLATFONTS"};
  argv.insert(argv.end(), device.begin(), device.end());
  argv.push_back(input);
  return argv;
}

std::vector<std::string> PdfwriteOptions() {
  return {"-sDEVICE=pdfwrite",
          "-dCompatibilityLevel=1.5",
          "-dAutoRotatePages=/None",
          "-dOmitInfoDate",
          "-dOmitID",
          "-dOmitXMP",
          "-dWriteObjStms=false",
          "-dWriteXRefStm=false",
          "-dParseDSCComments=false"};
}

std::string GsOutputName(const std::string& path) {
  std::string name;
  for (char c : path) name += c == '%' ? std::string("%%") : std::string(1, c);
  return name;
}

std::string OutputPattern(size_t k) { return std::to_string(k) + "-%d.pdf"; }

namespace {

std::string MarginsSetup(const PageMargins& margins) {
  return "userdict/kolvane@margins[" + NumberText(margins.left) + " " + NumberText(margins.bottom) +
         " " + NumberText(margins.right) + " " + NumberText(margins.top) + "]put";
}

/// Ghostscript's SAFER mode lets PostScript write and remove files in its temporary directory:
/// that is one of the build's own.
/// Ghostscript runs in the pages directory, on names relative to it.
std::string PrivateTemp() { return "TMPDIR=tmp"; }

/// The rounds of one pass, its runs numbered across them so that no round's files meet
/// another's.
class Pass {
 public:
  Pass(const TexTools& tools, const PostScriptPages& postscript)
      : tools_(tools), postscript_(postscript) {
    result_.pages.resize(postscript.pages.size());
  }

  /// Each of `groups` measured and written by two runs at once. Gives back the pages of the
  /// groups of several that failed as a whole, to be tried again alone; nothing when the pass
  /// cannot go on.
  std::optional<std::vector<size_t>> Round(const PageGroups& groups);

  GsPass Result() && { return std::move(result_); }

 private:
  std::optional<std::vector<size_t>> Stop(std::string why) {
    result_.error = std::move(why);
    return std::nullopt;
  }
  static std::string ChunkName(size_t run) { return "chunk" + std::to_string(run) + ".ps"; }
  std::string ChunkFile(size_t run) const { return PathText(tools_.paths.pages / ChunkName(run)); }
  /// The two runs of each group: first every measuring one, then every writing one.
  std::optional<std::vector<Program>> RunsOf(const PageGroups& groups, size_t base);

  const TexTools& tools_;
  const PostScriptPages& postscript_;
  size_t runsSoFar_ = 0;
  GsPass result_;
};

std::optional<std::vector<Program>> Pass::RunsOf(const PageGroups& groups, size_t base) {
  const BuildPaths& paths = tools_.paths;
  // Each page is drawn grown far past its graphic, as labels may stick out of it.
  const std::string setup =
      MarginsSetup({kMeasuringMargin, kMeasuringMargin, kMeasuringMargin, kMeasuringMargin});
  std::vector<Program> runs;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string error;
    if (!WriteExactFile(ChunkFile(base + g),
                        PostScriptChunk(postscript_, groups[g], [&](size_t) { return setup; }),
                        error)) {
      Stop(std::move(error));
      return std::nullopt;
    }
    Program measure = tools_.Tool(GsArguments({"-sDEVICE=bbox"}, ChunkName(base + g)), "gs");
    measure.workingDir = PathText(paths.pages);
    measure.environment.push_back(PrivateTemp());
    measure.output = Program::Output::kLines;
    measure.outputFile.clear();
    runs.push_back(std::move(measure));
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<std::string> options = PdfwriteOptions();
    options.push_back("-sOutputFile=" + OutputPattern(base + g));
    runs.push_back(tools_.Tool(GsArguments(options, ChunkName(base + g)), "gs",
                               PathText(paths.pages / ("gs" + std::to_string(base + g) + ".out"))));
    runs.back().workingDir = PathText(paths.pages);
    runs.back().environment.push_back(PrivateTemp());
  }
  return runs;
}

std::optional<std::vector<size_t>> Pass::Round(const PageGroups& groups) {
  if (groups.empty()) return std::vector<size_t>();
  const size_t base = runsSoFar_;
  runsSoFar_ += groups.size();
  const std::optional<std::vector<Program>> runs = RunsOf(groups, base);
  if (!runs) return std::nullopt;
  std::vector<std::vector<std::string>> measured(groups.size());
  // A graphic that loops for ever holds its run until the time runs out; the runs stopped then
  // fail as their pages, and are tried again page by page, so that only the culprit fails.
  const Deadline deadline(tools_.cancel, tools_.gsTimeout);
  const std::vector<ProgramResult> results =
      tools_.runner.Run(*runs, deadline.cancel(), [&measured](size_t i, std::string_view line) {
        if (i < measured.size()) measured[i].emplace_back(line);
      });
  const bool outOfTime = deadline.Expired() && !(tools_.cancel && tools_.cancel->Requested());
  if (!outOfTime)
    for (const ProgramResult& result : results)
      result_.cancelled = result_.cancelled || result.cancelled;
  if (result_.cancelled) return std::nullopt;

  std::vector<size_t> retry;
  for (size_t g = 0; g < groups.size(); ++g) {
    const ProgramResult& measure = results[g];
    const ProgramResult& write = results[groups.size() + g];
    if (!measure.started) return Stop("cannot run gs: " + measure.error);
    if (!write.started) return Stop("cannot run gs: " + write.error);
    const std::vector<size_t>& group = groups[g];
    // A graphic that shows a page of its own shifts every later page of its chunk, so that no
    // page can be told apart; a chunk that failed may have cut a page short. Such a chunk
    // delivers nothing.
    const std::vector<Box> boxes = InkBoxes(measured[g]);
    const bool stopped = measure.cancelled || write.cancelled;
    const bool failed = stopped || measure.exitCode != 0 || write.exitCode != 0;
    if (failed || boxes.size() != group.size()) {
      if (group.size() > 1) {
        retry.insert(retry.end(), group.begin(), group.end());
        continue;
      }
      const std::string& log = (*runs)[groups.size() + g].outputFile;
      const std::string seconds = std::to_string(tools_.gsTimeout);
      result_.pages[group.front()].failure =
          stopped ? "Ghostscript did not finish its PostScript within " + seconds +
                        " seconds (--timeout " + seconds + ") and was stopped"
          : failed ? "Ghostscript failed on its PostScript" + (log.empty() ? "" : "; see " + log)
                   : "it shows a page of its own (its PostScript calls showpage)";
      continue;
    }
    for (size_t index = 0; index < group.size(); ++index)
      result_.pages[group[index]] = {tools_.paths.pages / (std::to_string(base + g) + "-" +
                                                           std::to_string(index + 1) + ".pdf"),
                                     boxes[index],
                                     {}};
  }
  return retry;
}

}  // namespace

GsPass RunGsPass(const TexTools& tools, const PostScriptPages& postscript, const PageGroups& groups,
                 int jobs) {
  Pass pass(tools, postscript);
  // One graphic's PostScript error fails its whole chunk: each page of a failed chunk is tried
  // again on its own, so that only the culprit fails, by name.
  if (const std::optional<std::vector<size_t>> retry = pass.Round(groups))
    for (const PageGroups& round : RoundsOfOne(*retry, jobs))
      if (!pass.Round(round)) break;
  return std::move(pass).Result();
}

}  // namespace kolvane
