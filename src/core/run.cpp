/*
 * Turns the tool state into three commands and carries them out in order, each waited for before
 * the next starts. On Windows the `line` of a command goes to std::system; elsewhere its `argv`
 * goes to posix_spawn and `line` is not used.
 */
#include "run.h"

#include <cerrno>
#include <cstdlib>

#include "generate.h"
#include "paths.h"
#include "platform.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace kolvane {

std::vector<RunCommand> RunCommands(const ToolState& state) {
  std::string workDir = GenDirOf(state);
  ReplaceSeparators(workDir, state.PathSep);
  // "C:/doc/gen" gives "C:", and "/my docs/gen" gives "/:".
  const std::string drive = workDir.substr(0, 1) + ":";
  const std::string script = workDir + state.PathSep + "runme";
  const std::string hostDir = HostPath(workDir);
  // After -c and its script, "sh" fills $0, so the path arrives as $1 and is not parsed as shell
  // text.
  return {
      {state.DriveCmd + " " + drive, {"/bin/sh", "-c", state.DriveCmd + " \"$1\"", "sh", drive}},
      {state.ChDirCmd + " \"" + workDir + "\"",
       {"/bin/sh", "-c", state.ChDirCmd + " \"$1\"", "sh", hostDir}},
      // A script without a "#!" line is run by the shell, as a shell itself does for it.
      {"\"" + script + "\"", {"/bin/sh", HostPath(script)}},
  };
}

namespace {

void RunAndWait(const RunCommand& command) {
#ifdef _WIN32
  std::system(command.line.c_str());
#else
  std::vector<char*> argv;
  for (const auto& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
#endif
}

}  // namespace

void RunConversion(const ToolState& state) {
  for (const RunCommand& command : RunCommands(state)) RunAndWait(command);
}

}  // namespace kolvane
