#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/process_runner.h"

namespace kolvane {
namespace {

using Clock = std::chrono::steady_clock;

// How often a run that can be cancelled looks at its cancellation, and how long a cancelled
// program is given to end after it was asked to, before it is killed.
constexpr int kPollMs = 5;
constexpr auto kStopGrace = std::chrono::seconds(2);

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

/// A descriptor of ours, closed when it goes.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { Reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

/// A pipe whose both ends are closed on exec and lie above the standard descriptors, so that
/// putting a program's standard descriptors in place never lands on one of them.
bool OpenPipe(OwnedFd& readEnd, OwnedFd& writeEnd) {
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.Reset(ends[0]);
  writeEnd.Reset(ends[1]);
  for (OwnedFd* end : {&readEnd, &writeEnd})
    if (end->get() <= STDERR_FILENO) {
      const int above = fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      if (above < 0) return false;
      end->Reset(above);
    }
  return true;
}

/// Why the child could not become the program, as it writes it to its parent: the step that
/// failed and its errno.
struct StartFailure {
  enum class Step : int { kParentGone, kGroup, kInput, kOutput, kDirectory, kExec };
  Step step;
  int error;
};

/// What the child does between fork and exec: only calls that are safe after a fork of a
/// process with threads, and everything it needs made before the fork.
struct ChildSetup {
  const char* program = nullptr;  // a path: the search of PATH is done
  char** argv = nullptr;
  char** envp = nullptr;
  const char* outputFile = nullptr;  // Output::kFile
  int linesEnd = -1;                 // Output::kLines: the write end of the pipe
  const char* workingDir = nullptr;
  bool grouped = false;
  bool endsWithParent = true;
  pid_t parent = -1;
  int report = -1;  // where a StartFailure goes; closed on exec
};

/// Puts `fd` at `target`, open across exec.
bool MoveTo(int fd, int target) {
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  if (dup2(fd, target) < 0) return false;
  close(fd);
  return true;
}

[[noreturn]] void FailStart(const ChildSetup& setup, StartFailure::Step step) {
  const StartFailure failure{step, errno};
  ssize_t written;
  do {
    written = write(setup.report, &failure, sizeof failure);
  } while (written < 0 && errno == EINTR);
  _exit(127);
}

[[noreturn]] void BecomeProgram(const ChildSetup& setup) {
  using Step = StartFailure::Step;
#ifdef __linux__
  // Killed when the thread that started it ends, which the runner outlives: so when kolvane
  // ends, however it ends. A parent that ended before this took effect is seen here.
  if (setup.endsWithParent &&
      (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != setup.parent)) {
    errno = ESRCH;
    FailStart(setup, Step::kParentGone);
  }
#endif
  if (setup.grouped && setpgid(0, 0) != 0) FailStart(setup, Step::kGroup);
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || !MoveTo(input, STDIN_FILENO)) FailStart(setup, Step::kInput);
  if (setup.outputFile != nullptr) {
    // A link in the log's place is not written through: the program then cannot start.
    const int output =
        open(setup.outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (output < 0 || !MoveTo(output, STDOUT_FILENO) || dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
      FailStart(setup, Step::kOutput);
  } else if (setup.linesEnd >= 0) {
    if (dup2(setup.linesEnd, STDOUT_FILENO) < 0 || dup2(setup.linesEnd, STDERR_FILENO) < 0)
      FailStart(setup, Step::kOutput);
  }
  if (setup.workingDir != nullptr && chdir(setup.workingDir) != 0)
    FailStart(setup, Step::kDirectory);
  execve(setup.program, setup.argv, setup.envp);
  FailStart(setup, Step::kExec);
}

/// The failure the child reported before it could exec, read until the report's pipe closes;
/// nothing once the program runs.
std::optional<StartFailure> ReadStartFailure(int report) {
  StartFailure failure{};
  size_t got = 0;
  while (got < sizeof failure) {
    const ssize_t n = read(report, reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof failure) return std::nullopt;
  return failure;
}

std::string FailureText(const Program& program, const StartFailure& failure) {
  using Step = StartFailure::Step;
  const std::string why = std::strerror(failure.error);
  switch (failure.step) {
    case Step::kExec:
      return failure.error == ENOENT ? "not found on PATH" : why;
    case Step::kOutput:
      return program.output == Program::Output::kFile ? program.outputFile + ": " + why : why;
    case Step::kDirectory:
      return program.workingDir + ": " + why;
    case Step::kParentGone:
    case Step::kGroup:
    case Step::kInput:
      break;
  }
  return why;
}

/// The file `name` names: itself where it holds a slash, as exec takes it, else the program of
/// that name on PATH; empty where PATH holds none.
std::string ProgramFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return ProgramOnPath(name);
}

/// Starts `program`; in a process group of its own when `grouped`.
pid_t Start(const Program& program, bool grouped, int& outputPipe, std::string& error) {
  if (program.argv.empty()) {
    error = std::strerror(EINVAL);
    return -1;
  }
  const std::string file = ProgramFile(program.argv.front());
  if (file.empty()) {
    error = "not found on PATH";
    return -1;
  }
  OwnedFd linesRead, linesWrite, reportRead, reportWrite;
  if ((program.output == Program::Output::kLines && !OpenPipe(linesRead, linesWrite)) ||
      !OpenPipe(reportRead, reportWrite)) {
    error = std::strerror(errno);
    return -1;
  }
  std::vector<std::string> env = MergedEnvironment(InheritedEnvironment(), program.environment);
  std::vector<std::string> argv = program.argv;
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(env);
  ChildSetup setup;
  setup.program = file.c_str();
  setup.argv = argvPointers.data();
  setup.envp = envPointers.data();
  if (program.output == Program::Output::kFile) setup.outputFile = program.outputFile.c_str();
  setup.linesEnd = linesWrite.get();
  if (!program.workingDir.empty()) setup.workingDir = program.workingDir.c_str();
  setup.grouped = grouped;
  setup.endsWithParent = !program.outlivesKolvane;
  setup.parent = getpid();
  setup.report = reportWrite.get();

  const pid_t pid = fork();
  if (pid == 0) BecomeProgram(setup);
  if (pid < 0) {
    error = std::strerror(errno);
    return -1;
  }
  linesWrite.Reset();
  reportWrite.Reset();
  if (const std::optional<StartFailure> failure = ReadStartFailure(reportRead.get())) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = FailureText(program, *failure);
    return -1;
  }
  outputPipe = linesRead.Release();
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
