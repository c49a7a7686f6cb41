#pragma once

#include <string>
#include <vector>

namespace kolvane {

/// A program to start: its arguments (the program first, looked up on PATH), the directory it
/// runs in, and where its output goes. Its standard input is always closed, so that a tool that
/// stops to ask (latex at its `?` prompt) reads end of file and goes on.
struct ProcessSpec {
  std::vector<std::string> argv;
  std::string workingDir;
  /// Standard output and error go to this file (replaced); empty: to the caller's own.
  std::string outputFile;
  /// NAME=VALUE entries added to the environment.
  std::vector<std::string> extraEnv;
};

struct ProcessResult {
  bool started = false;
  int exitCode = -1;  // -1 when it could not start or was killed by a signal
  std::string error;  // why it could not start
};

/// Starts every program at once and waits for all of them.
std::vector<ProcessResult> RunProcesses(const std::vector<ProcessSpec>& commands);

inline ProcessResult RunProcess(const ProcessSpec& command) {
  return RunProcesses({command}).front();
}

#ifdef _WIN32
/// Runs `line` with the command interpreter (COMSPEC, or else cmd.exe) as `/s /c "line"`, so
/// that the interpreter takes the line exactly as it stands, in `directory` (empty: the
/// program's own current directory) and with the program's standard handles; waits for it.
ProcessResult RunInterpreterLine(const std::string& line, const std::string& directory);
#endif

}  // namespace kolvane
