#pragma once

#include <string>
#include <vector>

#include "docbuild/types.h"

namespace kolvane {

// What the last build of a document left in its build directory, read without starting any
// tool: for a front end that shows a document found up to date and watches its files.

/// The master file, then every file the last build of `master` read: its state's inputs (what
/// latex read outside the build directory, and every graphic), or, where no state is there,
/// its recorder's list. Each once, absolute.
std::vector<std::string> LastBuildInputs(const std::string& master);

}  // namespace kolvane
