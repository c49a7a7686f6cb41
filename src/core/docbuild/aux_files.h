#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// What a pdflatex run hands the next one: each file it read or wrote (its -recorder file says
/// which) of a kind TeX writes to read back (.aux, .toc, .lof, .lot, .out, .nav, .snm, .bbl,
/// .ind, .gls ...), inside the document's directory and outside the build directory. Absolute,
/// each once, in the order the recorder names them.
std::vector<std::string> AuxiliaryFiles(std::string_view fls,
                                        const std::filesystem::path& documentDir,
                                        const std::filesystem::path& buildDir);

/// Each file's content hash by its path; a file that cannot be read has none.
using FileHashes = std::map<std::string, std::string>;
FileHashes HashEach(const std::vector<std::string>& files);

/// Those of `files` whose content differs between `before` and `after`; a file one of them
/// lacks counts as changed, so that a file first written, or of unknown content before, asks
/// for another run as latexmk's rule does.
std::vector<std::string> ChangedFiles(const std::vector<std::string>& files,
                                      const FileHashes& before, const FileHashes& after);

}  // namespace kolvane
