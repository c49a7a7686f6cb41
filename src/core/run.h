#pragma once

#include <string>
#include <vector>

#include "tool_state.h"

namespace kolvane {

/// One command line of "Run!": `line` as the command interpreter is given it, and, for POSIX
/// hosts, the same command as a program and its arguments, with every path handed over as an
/// argument of its own so that no character of it is read as shell syntax.
struct RunCommand {
  std::string line;
  std::vector<std::string> argv;
};

/// The drive line, the directory line and the script line of "Run!" for the current state.
std::vector<RunCommand> RunCommands(const ToolState& state);

/// Issues the three commands one after another and waits for each; their results are not
/// examined. The commands write to the process's own output.
void RunConversion(const ToolState& state);

}  // namespace kolvane
