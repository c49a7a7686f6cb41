#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kolvane {

/// What `kolvane build --watch` waits on after a build of `master`: the master file and every file
/// the build read (LastBuildInputs), but what lies in the build directory and the PDFs, which
/// kolvane itself writes, so that a build does not bring on the next.
std::vector<std::string> FilesToWatch(const std::string& master);

/// Those of `files` written between `started` and `ended`, while a build ran: saved too late for
/// it. With `typeset`, the auxiliary files pdflatex, bibtex and makeindex write (.aux, .toc,
/// .bbl ...) are left out, since the build itself wrote them.
std::vector<std::string> EditedBetween(const std::vector<std::string>& files,
                                       std::filesystem::file_time_type started,
                                       std::filesystem::file_time_type ended, bool typeset);

/// "main.tex, figs/a.eps changed", each relative to the directory of `master`.
std::string ChangedLine(const std::vector<std::string>& files, const std::string& master);

}  // namespace kolvane
