/*
 * Starts programs and waits for them, reporting for each whether it started, its exit code and any
 * reason for failure. On POSIX, RunProcesses passes each command to Start, which sets up files,
 * directory and environment for posix_spawnp, and then collects the exit statuses in a second
 * pass. On Windows it starts nothing and fills in an error per command; there RunInterpreterLine
 * runs a single line through the command interpreter instead.
 */
#include "platform/process.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8_path.h"
#else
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

namespace {

// Gives the system's text for `code` on one line, without its closing full stop and line break, so
// "Access is denied.\r\n" becomes "Access is denied". A code without a text gives "system error"
// and the number.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8Text(std::wstring_view(text, length))
                                   : "system error " + std::to_string(code);
  // FormatMessageW allocated this buffer, so it is released here, after the text has been
  // converted.
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

/// The standard handle `which`, made inheritable so that the interpreter writes where we do.
HANDLE InheritedStdHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

// The line is wrapped in one outer pair of quotes and its own quotes are not escaped: `dir "a b"`
// is passed on as `/s /c "dir "a b""`. The call blocks until the interpreter ends, with no time
// limit.
ProcessResult RunInterpreterLine(const std::string& line, const std::string& directory) {
  ProcessResult result;
  const wchar_t* comspec = _wgetenv(L"COMSPEC");
  const bool named = comspec != nullptr && *comspec != L'\0';
  // Without COMSPEC, cmd.exe is looked up as any program is.
  const std::wstring interpreter = named ? comspec : L"cmd.exe";
  // With /s the interpreter removes exactly the outer pair of quotes and keeps the rest as it
  // stands; a path never goes into the line, since no quoting keeps cmd from expanding %NAME%.
  std::wstring commandLine = L"\"" + interpreter + L"\" /s /c \"" + WideText(line) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritedStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritedStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritedStdHandle(STD_ERROR_HANDLE);
  const std::wstring wideDirectory = WideText(directory);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line, hence the mutable data(). Handle inheritance
  // must be TRUE for the standard handles in `startup` to reach the interpreter. With a null
  // program name, Windows takes the first quoted word of the command line and searches for it.
  if (!CreateProcessW(named ? interpreter.c_str() : nullptr,
                      commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      directory.empty() ? nullptr : wideDirectory.c_str(), &startup, &process)) {
    result.error = SystemMessage(GetLastError());
    return result;
  }
  result.started = true;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // If the code cannot be read, exitCode keeps its -1. Large codes turn negative in the cast:
  // 0xC0000005 becomes -1073741819.
  if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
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

// Builds the null-terminated array that posix_spawnp expects. The pointers lead into `strings`,
// which must outlive them and stay unchanged meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts one command without waiting for it; gives its pid, or -1 with `error` set. The file
// actions run in the order they are added, so a relative outputFile is opened from the caller's
// directory, before the change to workingDir. `argv` must not be empty, since its first entry
// names the program.
pid_t Start(const ProcessSpec& command, std::string& error) {
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (!command.outputFile.empty()) {
    posix_spawn_file_actions_addopen(actions.get(), 1, command.outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  }
  if (!command.workingDir.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), command.workingDir.c_str());

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), command.extraEnv.begin(), command.extraEnv.end());
  // A copy, because posix_spawnp takes pointers to non-const characters and `command` is const.
  std::vector<std::string> argv = command.argv;
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(env);

  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, argv.front().c_str(), actions.get(), nullptr,
                                   argvPointers.data(), envPointers.data());
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (failure != 0) {
    error = failure == ENOENT ? "not found on PATH" : std::strerror(failure);
    return -1;
  }
  return pid;
}

}  // namespace

// All programs are started before the first wait, so they run side by side. Results keep the order
// of `commands`, whichever program ends first.
std::vector<ProcessResult> RunProcesses(const std::vector<ProcessSpec>& commands) {
  std::vector<ProcessResult> results(commands.size());
  std::vector<pid_t> pids(commands.size(), -1);
  for (size_t i = 0; i < commands.size(); ++i) {
    pids[i] = Start(commands[i], results[i].error);
    results[i].started = pids[i] > 0;
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    // A program that did not start keeps exitCode -1. It must be skipped: waitpid with -1 would
    // wait for any child and could take another program's status.
    if (pids[i] <= 0) continue;
    int status = 0;
    // A signal handled by the caller can interrupt the wait, which is then simply repeated.
    while (waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
    }
    // A program that exits with 3 gives 3; one killed by a signal has no exit status and gives -1.
    results[i].exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return results;
}

#endif

}  // namespace kolvane
