/*
 * Works out which files a watcher waits on, which of them were saved while a build ran, and how a
 * change is reported. The lists hold paths as text, turned into filesystem paths for each
 * comparison. The build directory is derived here from the master's name and has to match the one
 * build.cpp uses: main.kolvane for main.tex.
 */
#include "watched_files.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "docbuild/last_build.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace fs = std::filesystem;

namespace {

/// True when `path` lies in `dir`, by name.
bool InDirectory(const fs::path& path, const fs::path& dir) {
  // For the directory /d/main.kolvane, /d/main.kolvane/x gives x and lies inside, while /d/a.eps
  // gives ../a.eps and does not. An empty result means no relative path exists, as between two
  // Windows drives.
  const fs::path relative = path.lexically_normal().lexically_relative(dir.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

/// What pdflatex and the tools between its runs write beside the document.
bool IsAuxiliary(const fs::path& path) {
  static constexpr std::array<std::string_view, 14> kWritten = {
      ".aux", ".toc", ".lof", ".lot", ".out", ".bbl", ".blg",
      ".idx", ".ind", ".ilg", ".bcf", ".nav", ".snm", ".vrb"};
  const std::string extension = PathText(path.extension());
  return std::find(kWritten.begin(), kWritten.end(), extension) != kWritten.end();
}

}  // namespace

std::vector<std::string> FilesToWatch(const std::string& master) {
  const fs::path masterPath = fs::absolute(FsPath(master)).lexically_normal();
  const fs::path buildDir =
      masterPath.parent_path() / FsPath(PathText(masterPath.stem()) + ".kolvane");
  std::vector<std::string> files = LastBuildInputs(master);
  std::erase_if(files, [&buildDir](const std::string& file) {
    const fs::path path = FsPath(file);
    return path.extension() == ".pdf" || InDirectory(path, buildDir);
  });
  return files;
}

std::vector<std::string> EditedBetween(const std::vector<std::string>& files,
                                       fs::file_time_type started, fs::file_time_type ended,
                                       bool typeset) {
  std::vector<std::string> edited;
  for (const std::string& file : files) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(FsPath(file), ec);
    // A file whose time cannot be read, such as a deleted one, is passed over. Both ends of the
    // span count as within it.
    if (ec || written < started || written > ended) continue;
    if (typeset && IsAuxiliary(FsPath(file))) continue;
    edited.push_back(file);
  }
  return edited;
}

std::string ChangedLine(const std::vector<std::string>& files, const std::string& master) {
  const fs::path dir = fs::absolute(FsPath(master)).lexically_normal().parent_path();
  std::string line;
  for (const std::string& file : files) {
    const fs::path relative = FsPath(file).lexically_relative(dir);
    // A file outside the master's directory keeps its whole path instead of one that starts with
    // "..".
    line += (line.empty() ? "" : ", ") +
            PathText(relative.empty() || *relative.begin() == ".." ? FsPath(file) : relative);
  }
  return line + " changed";
}

}  // namespace kolvane
