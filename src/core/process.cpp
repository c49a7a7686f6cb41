/*
 * Runs a batch of programs side by side on POSIX hosts: all are started before the first is waited
 * for. Results stand in the order of the commands, whatever order the programs end in. A program
 * that cannot be started leaves the reason in its own result and does not stop the others. On
 * Windows nothing is started and each result only carries an error.
 */
#include "process.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace kolvane {

#ifdef _WIN32

std::vector<ProcessResult> RunProcesses(const std::vector<ProcessSpec>& commands) {
  std::vector<ProcessResult> results(commands.size());
  for (auto& result : results) result.error = "starting programs is not supported on Windows yet";
  return results;
}

#else

namespace {

/// posix_spawn's file actions, released on every path out.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The pointers lead into the buffers of `strings`, which must outlive them unchanged; the null at
// the end marks where the list stops.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Start(const ProcessSpec& command, std::string& error) {
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (!command.outputFile.empty()) {
    posix_spawn_file_actions_addopen(actions.get(), 1, command.outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  }
  // File actions run in the order they were added, so a relative `outputFile` is opened from the
  // caller's directory, before this change.
  if (!command.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), command.workingDir.c_str());

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), command.extraEnv.begin(), command.extraEnv.end());
  std::vector<std::string> argv = command.argv;
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(env);

  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, argv.front().c_str(), actions.get(), nullptr,
                                   argvPointers.data(), envPointers.data());
  // posix_spawnp returns the error number itself instead of reporting through errno.
  if (failure != 0) {
    error = failure == ENOENT ? "not found on PATH" : std::strerror(failure);
    return -1;
  }
  return pid;
}

}  // namespace

std::vector<ProcessResult> RunProcesses(const std::vector<ProcessSpec>& commands) {
  std::vector<ProcessResult> results(commands.size());
  std::vector<pid_t> pids(commands.size(), -1);
  for (size_t i = 0; i < commands.size(); ++i) {
    pids[i] = Start(commands[i], results[i].error);
    results[i].started = pids[i] > 0;
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    // waitpid with -1 would wait for any child, so a command that did not start must be skipped.
    if (pids[i] <= 0) continue;
    int status = 0;
    while (waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
    }
    // A program that exits with 3 gives 3; one ended by a signal gives -1.
    results[i].exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return results;
}

#endif

}  // namespace kolvane
