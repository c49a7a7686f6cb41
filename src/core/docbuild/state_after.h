#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build_state.h"

namespace kolvane {

/// What the build directory remembers after a build with `tools`: the stamps of `inputs` and
/// `graphics` as they are now, and the PDFs written, this time's in `written` and, until
/// --clean-pdf removes them, every earlier build's in `previous`; and `reports`, for the next
/// build to give back when nothing changed.
BuildState StateAfter(const BuildState& previous, const TexToolIdentities& tools,
                      const std::vector<std::string>& inputs,
                      const std::vector<std::filesystem::path>& graphics,
                      const std::vector<FileStamp>& written, int figures, bool complete,
                      const std::vector<FigureReport>& reports = {});

}  // namespace kolvane
