/*
 * Finds the files one LaTeX run leaves for the next and tells which of them changed.
 * AuxiliaryFiles picks them from the recorder listing, HashEach takes a snapshot of their
 * contents, and ChangedFiles compares two such snapshots over the same list.
 */
#include "docbuild/aux_files.h"

#include <algorithm>
#include <array>

#include "docbuild/file_hash.h"
#include "docbuild/path_inside.h"
#include "docbuild/recorder.h"
#include "platform/utf8_path.h"

namespace kolvane {
namespace {

namespace fs = std::filesystem;

// The files LaTeX and its common packages write for a later run to read: labels and citations,
// the lists of contents, hyperref's outlines, beamer's navigation, the bibliography, the
// index, glossaries, acronyms, listings and theorems.
constexpr std::array<std::string_view, 15> kAuxiliaryExtensions = {
    ".aux", ".toc", ".lof", ".lot", ".out", ".nav", ".snm", ".bbl",
    ".ind", ".gls", ".acr", ".lol", ".loa", ".thm", ".vrb"};

bool IsAuxiliary(const fs::path& file) {
  // Only the last extension counts, and its case matters: main.AUX does not match.
  const std::string extension = PathText(file.extension());
  return std::find(kAuxiliaryExtensions.begin(), kAuxiliaryExtensions.end(), extension) !=
         kAuxiliaryExtensions.end();
}

}  // namespace

std::vector<std::string> AuxiliaryFiles(std::string_view fls, const fs::path& documentDir,
                                        const fs::path& buildDir) {
  std::vector<std::string> files;
  // Inputs go first, so a file both read and written keeps the place of its reading.
  for (const std::vector<std::string>& named : {RecordedInputs(fls), RecordedOutputs(fls)})
    for (const std::string& name : named) {
      const fs::path file = FsPath(name);
      // Both directory checks are needed, as the build directory may lie within the document's:
      // thesis/main.kolvane/main.aux passes the first and is dropped by the second.
      if (!IsAuxiliary(file) || !InsideByName(file, documentDir) || InsideByName(file, buildDir))
        continue;
      if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
    }
  return files;
}

FileHashes HashEach(const std::vector<std::string>& files) {
  FileHashes hashes;
  // An unreadable file gets no entry at all, which ChangedFiles then takes as changed.
  for (const std::string& file : files)
    if (std::string hash; HashFile(file, hash)) hashes[file] = std::move(hash);
  return hashes;
}

std::vector<std::string> ChangedFiles(const std::vector<std::string>& files,
                                      const FileHashes& before, const FileHashes& after) {
  std::vector<std::string> changed;
  for (const std::string& file : files) {
    const auto was = before.find(file);
    const auto is = after.find(file);
    // The end checks come first because the hashes are read through both iterators. A file absent
    // from both maps counts as changed too.
    if (was == before.end() || is == after.end() || was->second != is->second)
      changed.push_back(file);
  }
  return changed;
}

}  // namespace kolvane
