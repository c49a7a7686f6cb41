#include "docbuild/master_file.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/disk.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// Enough to see what a file is and find a document's \documentclass behind a long preamble
// comment; a master larger than this is read by latex alone.
constexpr size_t kLooked = 1 << 20;
// TeXShop and latexmk read `% !TEX root` in a file's first lines only.
constexpr int kRootLines = 20;

/// The first kLooked bytes of `path`; false where it cannot be read (the build says why).
bool ReadStart(const fs::path& path, std::string& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  bool notAFile = false;
  std::FILE* file = OpenFileToRead(PathText(path), notAFile);
  if (file == nullptr) return false;
  bytes.resize(kLooked);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return true;
}

/// What the file is when it is plainly not LaTeX source, "" otherwise.
std::string_view NotLatex(std::string_view start) {
  if (start.starts_with("%PDF-")) return "a PDF";
  if (start.starts_with("%!PS")) return "PostScript";
  if (start.starts_with("\xC5\xD0\xD3\xC6")) return "an EPS file";
  if (start.find('\0') != std::string_view::npos) return "a binary file";
  return "";
}

/// The file a `% !TEX root = FILE` line names, "" where none of the first lines has one.
std::string RootLine(std::string_view text) {
  for (int n = 0; n < kRootLines && !text.empty(); ++n) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t at = line.find("!TEX root");
    if (!line.starts_with('%') || at == std::string_view::npos) continue;
    if (line.substr(1, at - 1).find_first_not_of(" \t") != std::string_view::npos) continue;
    line.remove_prefix(at + 9);
    const size_t equals = line.find_first_not_of(" \t");
    if (equals == std::string_view::npos || line[equals] != '=') continue;
    line.remove_prefix(equals + 1);
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t\r");
    if (first != std::string_view::npos) return std::string(line.substr(first, last - first + 1));
  }
  return "";
}

/// Whether the source, its comments left out, opens a document: a part of one has neither.
bool OpensADocument(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    for (size_t percent = line.find('%'); percent != std::string_view::npos;
         percent = line.find('%', percent + 1))
      if (percent == 0 || line[percent - 1] != '\\') {
        line = line.substr(0, percent);
        break;
      }
    for (std::string_view opening : {"\\documentclass", "\\documentstyle", "\\begin{document}"})
      if (line.find(opening) != std::string_view::npos) return true;
  }
  return false;
}

/// `given`, or `given.tex` where only that names a file.
fs::path AsPdflatexTakesIt(const fs::path& given) {
  std::error_code ec;
  if (fs::exists(given, ec) || given.extension() == ".tex") return given;
  fs::path withTex = given;
  withTex += ".tex";
  return fs::is_regular_file(withTex, ec) ? withTex : given;
}

}  // namespace

bool FindMasterFile(const std::string& given, MasterFile& master, std::string& error) {
  fs::path path = AsPdflatexTakesIt(FsPath(given));
  std::string start;
  if (!ReadStart(path, start)) {
    master.path = PathText(path);
    return true;
  }
  if (const std::string root = RootLine(start); !root.empty()) {
    const fs::path rootPath =
        AsPdflatexTakesIt((path.parent_path() / FsPath(root)).lexically_normal());
    if (!ReadStart(rootPath, start)) {
      error = PathText(path) + " names " + root +
              " as its root (% !TEX root), and there is no such file";
      return false;
    }
    master.note = PathText(path) + " names its root: building " + PathText(rootPath);
    path = rootPath;
  }
  const std::string shown = PathText(path);
  if (const std::string_view what = NotLatex(start); !what.empty()) {
    fs::path tex = path;
    tex.replace_extension(".tex");
    std::error_code ec;
    error = shown + " is " + std::string(what) + ", not a LaTeX file: give the master .tex file" +
            (tex != path && fs::is_regular_file(tex, ec) ? " (" + PathText(tex) + "?)" : "");
    return false;
  }
  if (!OpensADocument(start)) {
    error = shown +
            " has neither \\documentclass nor \\begin{document}: it is a part of a document; give "
            "the master file that \\includes or \\inputs it (or put % !TEX root = MASTER.tex in "
            "its first line)";
    return false;
  }
  master.path = shown;
  return true;
}

}  // namespace kolvane
