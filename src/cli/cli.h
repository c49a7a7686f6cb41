#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kolvane {

/// The command line: `args` as the program received them, program name first. Returns the
/// exit status.
int RunKolvane(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kolvane
