/*
 * Derives each path of a build from the master's name alone, creating nothing: the working files
 * lie in one directory beside the master, so /d/thesis.tex has its log at
 * /d/thesis.kolvane/thesis.log.
 */
#include "build/build_paths.h"

namespace kolvane {

namespace fs = std::filesystem;

fs::path BuildPaths::ToolLog(std::string_view tool) const {
  return work / (std::string(tool) + ".out");
}

BuildPaths BuildPathsFor(const std::string& master) {
  BuildPaths paths;
  std::error_code ec;
  paths.master = fs::absolute(fs::path(master), ec).lexically_normal();
  paths.dir = paths.master.parent_path();
  // Only the last extension goes: a.b.tex has the stem a.b, and appending to it keeps the dot that
  // replace_extension would cut at.
  paths.stem = paths.master.stem().string();
  paths.work = paths.dir / (paths.stem + ".kolvane");
  paths.hook = paths.work / "kolvane-hook.tex";
  paths.state = paths.work / "state";
  paths.log = paths.work / (paths.stem + ".log");
  paths.recorder = paths.work / (paths.stem + ".fls");
  paths.dvi = paths.work / (paths.stem + ".dvi");
  paths.ps = paths.work / (paths.stem + ".ps");
  paths.pages = paths.work / "pages";
  paths.pageCache = paths.work / "page-cache";
  paths.graphicBoxes = paths.work / "boxes";
  paths.companionData = paths.work / "figures.tex";
  return paths;
}

}  // namespace kolvane
