#include "docbuild/last_build.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "docbuild/build_dir.h"
#include "docbuild/build_paths.h"
#include "docbuild/latex_pass.h"
#include "docbuild/path_inside.h"
#include "docbuild/plan.h"
#include "docbuild/recorder.h"
#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

void AddOnce(std::vector<std::string>& files, std::string file) {
  if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
}

}  // namespace

std::vector<std::string> LastBuildInputs(const std::string& master) {
  const BuildPaths paths = BuildPathsFor(master);
  std::vector<std::string> inputs{PathText(paths.master)};
  std::string text, error;
  if (std::optional<BuildState> state = BuildDir(paths).LoadState()) {
    for (FileStamp& input : state->inputs) AddOnce(inputs, std::move(input.path));
  } else if (ReadWholeFile(PathText(paths.recorder), text, error)) {
    for (std::string& input : RecordedInputs(text))
      if (!InsideByName(fs::path(input), paths.work)) AddOnce(inputs, std::move(input));
  }
  return inputs;
}

std::vector<FigureReport> LastBuildFigures(const std::string& master) {
  const BuildPaths paths = BuildPathsFor(master);
  std::error_code ec;
  if (!fs::is_regular_file(paths.log, ec)) return {};
  const LatexPass latex = ReadLatexOutput(paths, {});
  std::vector<FigureReport> reports;
  for (const PlannedFigure& figure : PlanFigures(paths, latex.log, latex.inputs)) {
    FigureReport report = FigureReportOf(figure, paths);
    if (figure.failure.empty()) {
      report.outcome = FigureOutcome::kUnchanged;
    } else {
      report.messages.push_back(figure.failure);
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

}  // namespace kolvane
