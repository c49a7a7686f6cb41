#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "docbuild/build_state.h"

namespace kolvane {

/// Changes whenever kolvane's own part of the run changes: its version and the hook.
std::string BuildFingerprint();

/// What the build directory remembers after a build: the stamps of `inputs` and `graphics` as
/// they are now, and the PDFs written, this time's in `written` and, until --clean-pdf removes
/// them, every earlier build's in `previous`.
BuildState StateAfter(const BuildState& previous, const std::vector<std::string>& inputs,
                      const std::vector<std::filesystem::path>& graphics,
                      const std::vector<FileStamp>& written, int figures, bool complete);

}  // namespace kolvane
