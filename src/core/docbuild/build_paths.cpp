/*
 * Works out every path of a build from the master file's name and, if given, the directory of its
 * .aux files. Nothing is created or looked up as a file, so it can run before any of them exist.
 * Relative names are taken from the working directory at the time of the call.
 */
#include "docbuild/build_paths.h"

#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

fs::path BuildPaths::ToolLog(std::string_view tool) const {
  return work / FsPath(std::string(tool) + ".out");
}

BuildPaths BuildPathsFor(const std::string& master, const std::string& auxDir) {
  BuildPaths paths;
  std::error_code ec;
  paths.master = fs::absolute(FsPath(master), ec).lexically_normal();
  paths.dir = paths.master.parent_path();
  // Drops the last extension only, so "a.b.tex" gives "a.b". The names below add their endings to
  // this text, since replacing an extension would lose the ".b".
  paths.stem = PathText(paths.master.stem());
  paths.work = paths.dir / FsPath(paths.stem + ".kolvane");
  paths.auxDir = auxDir.empty() ? paths.dir : fs::absolute(FsPath(auxDir), ec).lexically_normal();
  // "out/" and "out" are one directory.
  if (paths.auxDir.has_parent_path() && paths.auxDir.filename().empty())
    paths.auxDir = paths.auxDir.parent_path();
  paths.hook = paths.work / "kolvane-hook.tex";
  paths.lock = paths.work / "lock";
  paths.state = paths.work / "state";
  paths.typesetRecord = paths.work / "typeset";
  paths.log = paths.work / FsPath(paths.stem + ".log");
  paths.recorder = paths.work / FsPath(paths.stem + ".fls");
  paths.dvi = paths.work / FsPath(paths.stem + ".dvi");
  paths.ps = paths.work / FsPath(paths.stem + ".ps");
  paths.pages = paths.work / "pages";
  paths.pageCache = paths.work / "page-cache";
  paths.pageIndex = paths.work / "page-index";
  paths.graphicBoxes = paths.work / "boxes";
  paths.companionData = paths.work / "figures.tex";
  paths.committedCompanionData = paths.dir / FsPath(paths.stem + "-kolvane.tex");
  paths.companionDir = paths.work / "companion";
  paths.keyTex = paths.companionDir / "kolvane-key.tex";
  paths.bodyMarker = paths.companionDir / "kolvane-body.tex";
  return paths;
}

}  // namespace kolvane
