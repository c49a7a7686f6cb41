#include "docbuild/dvips_run.h"

#include <cstdio>
#include <unordered_set>

#include "docbuild/text_lines.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTrace = "kdebug:";
constexpr std::string_view kOpen = "kdebug:fopen(";

/// NAME and MODE of one `fopen(NAME, MODE) => HANDLE` record that opened a file for reading;
/// false for a write, a failed open or a line of another form. A name may hold ", " or ") => ":
/// the last of each ends it.
bool ReadOpen(std::string_view record, std::string_view& name) {
  const size_t arrow = record.rfind(") => ");
  if (arrow == std::string_view::npos) return false;
  const std::string_view handle = record.substr(arrow + 5);
  if (handle.empty() || handle == "0x0" || handle == "(nil)" || handle == "0") return false;
  const std::string_view call = record.substr(0, arrow);
  const size_t comma = call.rfind(", ");
  if (comma == std::string_view::npos || comma == 0) return false;
  const std::string_view mode = call.substr(comma + 2);
  if (mode.empty() || mode.front() != 'r' || mode.find('+') != std::string_view::npos) return false;
  name = call.substr(0, comma);
  return true;
}

}  // namespace

std::string_view UntracedPart(std::string_view line) { return line.substr(0, line.find(kTrace)); }

std::vector<std::string> TracedReads(std::string_view trace, const fs::path& dir) {
  std::vector<std::string> reads;
  std::unordered_set<std::string> seen;
  while (!trace.empty()) {
    const std::string_view line = TakeLine(trace);
    const size_t at = line.find(kOpen);
    std::string_view name;
    if (at == std::string_view::npos || !ReadOpen(line.substr(at + kOpen.size()), name)) continue;
    fs::path file = FsPath(name);
    if (file.filename() == "ls-R") continue;
    if (file.is_relative()) file = dir / file;
    std::string normal = PathText(file.lexically_normal());
    if (seen.insert(normal).second) reads.push_back(std::move(normal));
  }
  return reads;
}

DvipsRun RunDvips(const TexTools& tools, size_t first, size_t last) {
  const BuildPaths& paths = tools.paths;
  DvipsRun run;
  std::vector<std::string> argv = {"dvips", "-q", "-R1", "-K", "-o", PathText(paths.ps)};
  if (last > 0)  // `=N` counts pages in the DVI's order, not by their TeX page numbers
    argv.insert(argv.end(), {"-p", "=" + std::to_string(first), "-l", "=" + std::to_string(last)});
  argv.push_back(PathText(paths.dvi));
  run.program = tools.Tool(argv, "dvips");
  // What latex wrote for dvips (hyperref's and bookmark's headers, `\special{header=}` and
  // `PSfile=` files of the run) lies in the build directory; dvips runs beside the master.
  for (const char* variable : {"TEXPICTS", "DVIPSHEADERS"})
    run.program.environment.push_back(SearchPathFirst(variable, paths.work));
  // kpathsea names each file it opens for dvips: what the document's specials have dvips read
  // decides, as latex's own inputs do, whether the next build has something to do.
  run.program.environment.push_back("KPATHSEA_DEBUG=4");
  const std::string log = run.program.outputFile;
  run.program.output = Program::Output::kLines;
  run.program.outputFile.clear();
  std::string trace, own;
  run.result = tools.runner.RunOne(run.program, tools.cancel, [&](size_t, std::string_view line) {
    trace.append(line).push_back('\n');
    const std::string_view part = UntracedPart(line);
    if (part.empty() && line.size() > 0) return;
    if (log.empty()) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(part.size()), part.data());
    } else {
      own.append(part).push_back('\n');
    }
  });
  run.program.outputFile = log;
  if (!log.empty()) WriteExactFile(log, own, run.logError);
  run.reads = TracedReads(trace, paths.dir);
  return run;
}

}  // namespace kolvane
