#pragma once

#include <string>
#include <vector>

#include "docbuild/latex_log.h"

namespace kolvane {

/// What latex's log points to that the user can put right, each said once with its fix: psfrag
/// not loaded, a package not installed (with the Debian package that brings it), a \write18
/// that latex did not run for want of shell escape.
std::vector<std::string> KnownCauses(const LatexLog& log);

}  // namespace kolvane
