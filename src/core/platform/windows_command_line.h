#pragma once

#include <string>
#include <vector>

namespace kolvane {

/// `argv` as one Windows command line, which CommandLineToArgvW and the C runtime's start-up
/// code split back into exactly these arguments. The program (argv[0]) is quoted only with a
/// pair of quotes, as both read it up to the next quote without any escapes, and as
/// CreateProcessW reads it to look the program up. Plain text on every host, so that the
/// rules can be checked anywhere.
std::string WindowsCommandLine(const std::vector<std::string>& argv);

}  // namespace kolvane
