#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/process_runner.h"

extern char** environ;

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

// How often a run that can be cancelled looks at its cancellation, and how long a cancelled
// program is given to end after it was asked to, before it is killed.
constexpr int kPollMs = 5;
constexpr auto kStopGrace = std::chrono::seconds(2);

/// posix_spawn's file actions and attributes, released on every path out.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// One started program and, for Output::kLines, the read end of its output pipe.
struct Child {
  pid_t pid = -1;
  int output = -1;
  std::string pending;  // output after the last line break
  bool exited = false;
};

/// Starts `program`; in a process group of its own when `grouped`.
pid_t Start(const Program& program, bool grouped, int& outputPipe, std::string& error) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  int pipeEnds[2] = {-1, -1};
  switch (program.output) {
    case Program::Output::kInherit:
      break;
    case Program::Output::kFile:
      // Opened in the child as its descriptor 1, which must stay open across exec: no
      // O_CLOEXEC here, or the program would find its standard output closed. A link in the
      // log's place is not written through: the program then cannot start.
      posix_spawn_file_actions_addopen(setup.actions(), 1, program.outputFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
      posix_spawn_file_actions_adddup2(setup.actions(), 1, 2);
      break;
    case Program::Output::kLines:
      if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
      }
      posix_spawn_file_actions_adddup2(setup.actions(), pipeEnds[1], 1);
      posix_spawn_file_actions_adddup2(setup.actions(), pipeEnds[1], 2);
      break;
  }
  if (!program.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(setup.actions(), program.workingDir.c_str());
  if (grouped) {
    posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(setup.attributes(), 0);
  }

  std::vector<std::string> inherited;
  for (char** e = environ; *e != nullptr; ++e) inherited.emplace_back(*e);
  std::vector<std::string> env = MergedEnvironment(inherited, program.environment);
  std::vector<std::string> argv = program.argv;
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(env);

  pid_t pid = 0;
  const int failure =
      argv.empty() ? EINVAL
                   : posix_spawnp(&pid, argv.front().c_str(), setup.actions(), setup.attributes(),
                                  argvPointers.data(), envPointers.data());
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (failure != 0) {
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    error = failure == ENOENT ? "not found on PATH" : std::strerror(failure);
    return -1;
  }
  outputPipe = pipeEnds[0];
  return pid;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

/// Hands on the whole lines of `child`'s output; at the end, the rest too.
void Deliver(Child& child, size_t index, const LineSink& lines, bool atEnd) {
  size_t start = 0;
  for (size_t end = child.pending.find('\n'); end != std::string::npos;
       end = child.pending.find('\n', start)) {
    std::string_view line(child.pending.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lines) lines(index, line);
    start = end + 1;
  }
  child.pending.erase(0, start);
  if (atEnd && !child.pending.empty()) {
    if (lines) lines(index, child.pending);
    child.pending.clear();
  }
}

/// Reads what the pipe holds now; false once it is closed.
bool ReadAvailable(Child& child) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(child.output, buffer, sizeof buffer);
    if (got > 0) {
      child.pending.append(buffer, static_cast<size_t>(got));
      if (static_cast<size_t>(got) < sizeof buffer) return true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

void CloseOutput(Child& child, size_t index, const LineSink& lines) {
  if (child.output < 0) return;
  // What the program wrote before it ended is in the pipe; a program it left running that
  // still holds the pipe is not waited for.
  fcntl(child.output, F_SETFL, fcntl(child.output, F_GETFL) | O_NONBLOCK);
  ReadAvailable(child);
  close(child.output);
  child.output = -1;
  Deliver(child, index, lines, true);
}

class PosixRunner final : public ProcessRunner {
 public:
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation* cancel,
                                 const LineSink& lines) override {
    std::vector<ProgramResult> results(programs.size());
    std::vector<Child> children(programs.size());
    bool watched = cancel != nullptr;
    for (size_t i = 0; i < programs.size(); ++i) {
      children[i].pid = Start(programs[i], cancel != nullptr, children[i].output, results[i].error);
      results[i].started = children[i].pid > 0;
      children[i].exited = !results[i].started;
      watched = watched || children[i].output >= 0;
    }
    if (watched)
      Watch(children, results, cancel, lines);
    else
      WaitForAll(children, results);
    return results;
  }

 private:
  /// Nothing to read and nothing to cancel: one blocking wait per program.
  static void WaitForAll(std::vector<Child>& children, std::vector<ProgramResult>& results) {
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i].exited) continue;
      int status = 0;
      while (waitpid(children[i].pid, &status, 0) < 0 && errno == EINTR) {
      }
      results[i].exitCode = ExitCodeOf(status);
    }
  }

  static void Watch(std::vector<Child>& children, std::vector<ProgramResult>& results,
                    const Cancellation* cancel, const LineSink& lines) {
    bool asked = false, killed = false;
    Clock::time_point askedAt;
    for (;;) {
      std::vector<pollfd> fds;
      std::vector<size_t> owners;
      bool running = false;
      for (size_t i = 0; i < children.size(); ++i) {
        running = running || !children[i].exited;
        if (children[i].output >= 0) {
          fds.push_back({children[i].output, POLLIN, 0});
          owners.push_back(i);
        }
      }
      if (!running) break;
      while (poll(fds.data(), fds.size(), kPollMs) < 0 && errno == EINTR) {
      }
      for (size_t k = 0; k < fds.size(); ++k) {
        if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        Child& child = children[owners[k]];
        if (ReadAvailable(child)) {
          Deliver(child, owners[k], lines, false);
        } else {
          close(child.output);
          child.output = -1;
          Deliver(child, owners[k], lines, true);
        }
      }
      for (size_t i = 0; i < children.size(); ++i) {
        Child& child = children[i];
        if (child.exited) continue;
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) != child.pid) continue;
        child.exited = true;
        results[i].exitCode = ExitCodeOf(status);
        results[i].cancelled = asked;
        CloseOutput(child, i, lines);
        // What the program started and left behind in its group goes with it.
        if (asked) kill(-child.pid, SIGKILL);
      }
      if (cancel != nullptr && cancel->Requested() && !asked) {
        asked = true;
        askedAt = Clock::now();
        for (const Child& child : children)
          if (!child.exited) kill(-child.pid, SIGTERM);
      } else if (asked && !killed && Clock::now() - askedAt > kStopGrace) {
        killed = true;
        for (const Child& child : children)
          if (!child.exited) kill(-child.pid, SIGKILL);
      }
    }
    for (size_t i = 0; i < children.size(); ++i) CloseOutput(children[i], i, lines);
  }
};

}  // namespace

ProcessRunner& SystemRunner() {
  static PosixRunner runner;
  return runner;
}

}  // namespace kolvane
