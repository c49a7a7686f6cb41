#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cwchar>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process_runner.h"
#include "platform/utf8_path.h"
#include "platform/windows_command_line.h"

namespace kolvane {

namespace {

// How often a run that can be cancelled looks at its cancellation.
constexpr DWORD kPollMs = 20;
// How many reads of one pipe a round of the wait takes at most, so that a program that writes
// without pause cannot keep the others from being looked at.
constexpr int kReadsPerRound = 16;
// What an output pipe holds before a program that writes to it waits.
constexpr DWORD kPipeBuffer = 64 * 1024;

/// The system's own words for the error `code`, in its language, without the closing period.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8Text(std::wstring_view(text, length))
                                   : "system error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

/// A handle of ours, closed when it goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  /// Takes `handle`; INVALID_HANDLE_VALUE, as the file functions fail, becomes none.
  explicit OwnedHandle(HANDLE handle) { Reset(handle); }
  ~OwnedHandle() { Reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

SECURITY_ATTRIBUTES Inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

/// An inheritable copy of the caller's standard handle `which`; none where the caller has none
/// (a program without a console).
OwnedHandle InheritableStdHandle(DWORD which) {
  const HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return {};
  return OwnedHandle(copy);
}

/// The three handles a program starts with, inheritable, and closed here once it has started.
struct StandardHandles {
  OwnedHandle input;
  OwnedHandle output;
  OwnedHandle error;  // none: standard error is `output` too

  HANDLE Error() const { return error ? error.get() : output.get(); }

  /// The handles the program inherits: these and no other of the caller's, each once, as the
  /// handle list refuses a handle twice.
  std::vector<HANDLE> Inherited() const {
    std::vector<HANDLE> handles;
    for (const HANDLE handle : {input.get(), output.get(), Error()}) {
      // Console handles before Windows 8 are no kernel handles: the console hands them on by
      // itself, and the list refuses them.
      const bool console = (reinterpret_cast<ULONG_PTR>(handle) & 3) == 3;
      if (handle != nullptr && !console &&
          std::find(handles.begin(), handles.end(), handle) == handles.end())
        handles.push_back(handle);
    }
    return handles;
  }
};

/// The caller's environment with `settings` in place of entries of their names, as the block
/// CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: sorted by name without case, the order
/// Windows keeps it in.
std::wstring EnvironmentBlock(const std::vector<std::string>& settings) {
  std::vector<std::wstring> entries;
  for (const std::string& entry : MergedEnvironment(InheritedEnvironment(), settings))
    entries.push_back(WideText(entry));
  // The name of "=C:=C:\dir", the current directory of a drive, ends at its second "=".
  const auto nameOf = [](const std::wstring& entry) {
    return std::wstring_view(entry).substr(0, entry.find(L'=', 1));
  };
  std::stable_sort(
      entries.begin(), entries.end(), [&nameOf](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view x = nameOf(a), y = nameOf(b);
        return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                    static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
      });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  // The block ends with an empty entry; an empty block still needs both.
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

/// The read end of a program's output pipe, read without ever blocking, so that neither a
/// program that has ended nor one it left behind still holding the write end holds up a run.
/// Whole lines go to the LineSink, without "\n" and a "\r" before it.
class OutputReader {
 public:
  OutputReader() = default;
  OutputReader(const OutputReader&) = delete;  // a read in flight knows its address
  OutputReader& operator=(const OutputReader&) = delete;
  ~OutputReader() { Abandon(); }

  /// Opens a pipe and gives its inheritable write end; false with the system's error code.
  /// A named pipe, since only one of those can be read with overlapped I/O.
  bool Open(OwnedHandle& writeEnd, DWORD& error) {
    static std::atomic<unsigned> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\kolvane-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(serial++);
    SECURITY_ATTRIBUTES inheritable = Inheritable();
    pipe_.Reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        kPipeBuffer, 0, nullptr));
    if (pipe_) done_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (done_)
      writeEnd.Reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                                 &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (writeEnd) return true;
    error = GetLastError();
    pipe_.Reset();
    return false;
  }

  /// The event a wait includes while a read is in flight; null otherwise.
  HANDLE Waitable() const { return reading_ ? done_.get() : nullptr; }

  /// Takes what finished reads brought, hands on its whole lines and starts the next read;
  /// returns how many bytes it took. Closes the pipe, with the rest as a last line, once every
  /// holder of the write end has closed it.
  size_t Pump(size_t index, const LineSink& lines) {
    size_t taken = 0;
    for (int round = 0; pipe_ && round < kReadsPerRound; ++round) {
      if (reading_) {
        DWORD got = 0;
        if (!GetOverlappedResult(pipe_.get(), &read_, &got, FALSE)) {
          if (GetLastError() == ERROR_IO_INCOMPLETE) break;
          reading_ = false;
          Close(index, lines);
          break;
        }
        reading_ = false;
        pending_.append(buffer_.data(), got);
        taken += got;
        Deliver(index, lines, false);
      }
      read_ = OVERLAPPED{};
      read_.hEvent = done_.get();
      if (!ReadFile(pipe_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr,
                    &read_) &&
          GetLastError() != ERROR_IO_PENDING) {
        Close(index, lines);
        break;
      }
      // Done at once or not, the result is taken in the next round.
      reading_ = true;
    }
    return taken;
  }

  /// Once the program has ended: takes what it wrote, hands on the rest as a last line and
  /// closes. What a program it left running writes after is not waited for.
  void Finish(size_t index, const LineSink& lines) {
    // All the program wrote is in a read that is done, at most a buffer full, or in the pipe.
    DWORD buffered = 0;
    if (pipe_ && !PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &buffered, nullptr)) buffered = 0;
    size_t left = buffer_.size() + buffered;
    while (pipe_ && left > 0) {
      const size_t taken = Pump(index, lines);
      left -= std::min(left, taken);
      if (!pipe_ || Drained()) break;
      if (taken == 0 && WaitForSingleObject(done_.get(), kPollMs) != WAIT_OBJECT_0) break;
    }
    if (!pipe_) return;
    if (reading_) {
      CancelIoEx(pipe_.get(), &read_);
      DWORD got = 0;
      // A read that was done before it could be cancelled keeps what it read.
      if (GetOverlappedResult(pipe_.get(), &read_, &got, TRUE))
        pending_.append(buffer_.data(), got);
      reading_ = false;
    }
    Close(index, lines);
  }

 private:
  /// Whether all that was written so far has been taken: a read waits, and the pipe is empty.
  bool Drained() const {
    DWORD available = 0;
    return reading_ && !HasOverlappedIoCompleted(&read_) &&
           PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr) && available == 0;
  }

  /// Hands on the whole lines of what was read; at the end, the rest too.
  void Deliver(size_t index, const LineSink& lines, bool atEnd) {
    size_t start = 0;
    for (size_t end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n', start)) {
      std::string_view line(pending_.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (lines) lines(index, line);
      start = end + 1;
    }
    pending_.erase(0, start);
    if (atEnd && !pending_.empty()) {
      if (lines) lines(index, pending_);
      pending_.clear();
    }
  }

  void Close(size_t index, const LineSink& lines) {
    pipe_.Reset();
    Deliver(index, lines, true);
  }

  /// Closes the pipe without a word, a read in flight cancelled first: its buffer is ours.
  void Abandon() {
    if (pipe_ && reading_) {
      CancelIoEx(pipe_.get(), &read_);
      DWORD got = 0;
      GetOverlappedResult(pipe_.get(), &read_, &got, TRUE);
    }
    reading_ = false;
    pipe_.Reset();
  }

  OwnedHandle pipe_;
  OwnedHandle done_;  // set when a read is done
  OVERLAPPED read_{};
  bool reading_ = false;
  std::array<char, 8192> buffer_{};
  std::string pending_;  // output after the last line break
};

/// One started program, the job that holds it and all it starts, and its output pipe.
struct Child {
  OwnedHandle process;
  OwnedHandle job;  // none where the system would not put the program in one
  bool ended = true;
  OutputReader reader;
};

/// A job whose programs all end when it is ended or when its last handle closes, so that
/// nothing that a program started outlives kolvane.
OwnedHandle KillOnCloseJob() {
  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job && !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits))
    job.Reset();
  return job;
}

bool HasProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) &&
         accounting.ActiveProcesses > 0;
}

/// Standard input the null device, so that a program that asks reads end of file; output and
/// error as `program` wants them. False with `error` where one cannot be opened.
bool OpenStandardHandles(const Program& program, OutputReader& reader, StandardHandles& handles,
                         std::string& error) {
  SECURITY_ATTRIBUTES inheritable = Inheritable();
  handles.input.Reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!handles.input) {
    error = SystemMessage(GetLastError());
    return false;
  }
  switch (program.output) {
    case Program::Output::kInherit:
      handles.output = InheritableStdHandle(STD_OUTPUT_HANDLE);
      handles.error = InheritableStdHandle(STD_ERROR_HANDLE);
      return true;
    case Program::Output::kFile:
      handles.output.Reset(CreateFileW(WideText(program.outputFile).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
      if (!handles.output) {
        const DWORD failure = GetLastError();
        error = program.outputFile + ": " + SystemMessage(failure);
      }
      return static_cast<bool>(handles.output);
    case Program::Output::kLines: {
      DWORD failure = 0;
      if (!reader.Open(handles.output, failure)) error = SystemMessage(failure);
      return static_cast<bool>(handles.output);
    }
  }
  return false;
}

/// Starts `program` in `child`; false with `result.error` where it cannot.
bool Start(const Program& program, Child& child, ProgramResult& result) {
  std::wstring application;  // empty: looked up as the command line's first word
  std::wstring commandLine;
  if (!program.interpreterLine.empty()) {
    const wchar_t* comspec = _wgetenv(L"COMSPEC");
    const bool named = comspec != nullptr && *comspec != L'\0';
    // Without COMSPEC, cmd.exe is looked up as any program is.
    const std::wstring interpreter = named ? comspec : L"cmd.exe";
    if (named) application = interpreter;
    // With /s the interpreter removes exactly the outer pair of quotes and keeps the rest as it
    // stands; a path never goes into the line, since no quoting keeps cmd from expanding %NAME%.
    commandLine = L"\"" + interpreter + L"\" /s /c \"" + WideText(program.interpreterLine) + L"\"";
  } else if (program.argv.empty()) {
    result.error = "no program given";
    return false;
  } else {
    commandLine = WideText(WindowsCommandLine(program.argv));
  }

  StandardHandles handles;
  if (!OpenStandardHandles(program, child.reader, handles, result.error)) return false;

  // The program inherits its own three handles and nothing else the caller holds, so that
  // programs started side by side never keep each other's pipes open.
  const std::vector<HANDLE> inherited = handles.Inherited();
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    result.error = SystemMessage(GetLastError());
    return false;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input.get();
  startup.StartupInfo.hStdOutput = handles.output.get();
  startup.StartupInfo.hStdError = handles.Error();
  startup.lpAttributeList = attributes;
  if (!inherited.empty() &&
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 const_cast<HANDLE*>(inherited.data()),
                                 inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    result.error = SystemMessage(GetLastError());
    DeleteProcThreadAttributeList(attributes);
    return false;
  }

  std::wstring environment;
  if (!program.environment.empty()) environment = EnvironmentBlock(program.environment);
  const std::wstring directory = WideText(program.workingDir);
  PROCESS_INFORMATION process{};
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  const BOOL created = CreateProcessW(
      application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr,
      !inherited.empty(),
      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
      environment.empty() ? nullptr : environment.data(),
      directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &process);
  const DWORD failure = created ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!created) {
    const bool missing = program.interpreterLine.empty() &&
                         (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND);
    result.error = missing ? "not found on PATH" : SystemMessage(failure);
    return false;
  }
  child.process.Reset(process.hProcess);
  // Where no job can hold it (Windows 7 inside a job of someone else's) the program runs
  // without one, and cancelling ends the program only. A program that is to outlive kolvane
  // is left out of any: kolvane's end closes the job, and that ends what is in it.
  if (!program.outlivesKolvane) child.job = KillOnCloseJob();
  if (child.job && !AssignProcessToJobObject(child.job.get(), process.hProcess)) child.job.Reset();
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  child.ended = false;
  return true;
}

class WindowsRunner final : public ProcessRunner {
 public:
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation* cancel,
                                 const LineSink& lines) override {
    std::vector<ProgramResult> results(programs.size());
    std::vector<Child> children(programs.size());
    for (size_t i = 0; i < programs.size(); ++i)
      results[i].started = Start(programs[i], children[i], results[i]);
    Watch(children, results, cancel, lines);
    KeepLeftovers(children);
    return results;
  }

 private:
  static void Watch(std::vector<Child>& children, std::vector<ProgramResult>& results,
                    const Cancellation* cancel, const LineSink& lines) {
    bool terminated = false;
    for (;;) {
      std::vector<HANDLE> waitables;
      for (size_t i = 0; i < children.size(); ++i) {
        Child& child = children[i];
        if (child.ended) continue;
        child.reader.Pump(i, lines);
        if (WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0) {
          child.ended = true;
          results[i].cancelled = terminated;
          DWORD code = 0;
          if (!terminated && GetExitCodeProcess(child.process.get(), &code))
            results[i].exitCode = static_cast<int>(code);
          child.reader.Finish(i, lines);
          continue;
        }
        waitables.push_back(child.process.get());
        if (const HANDLE read = child.reader.Waitable()) waitables.push_back(read);
      }
      if (waitables.empty()) break;
      if (cancel != nullptr && cancel->Requested() && !terminated) {
        terminated = true;
        // Every program of the run and all it started, also what an ended one left running.
        for (Child& child : children) {
          if (child.job)
            TerminateJobObject(child.job.get(), 1);
          else if (!child.ended)
            TerminateProcess(child.process.get(), 1);
        }
        continue;
      }
      // One wait takes at most MAXIMUM_WAIT_OBJECTS handles: with more, it waits briefly for
      // the first ones and the next round looks at all of them again.
      const bool batched = waitables.size() > MAXIMUM_WAIT_OBJECTS;
      const DWORD count =
          static_cast<DWORD>(std::min<size_t>(waitables.size(), MAXIMUM_WAIT_OBJECTS));
      WaitForMultipleObjects(count, waitables.data(), FALSE,
                             batched || (cancel != nullptr && !terminated) ? kPollMs : INFINITE);
    }
  }

  /// Holds the jobs of programs that ended but left programs of theirs running until those
  /// end too: closing its last handle ends what is in a job, and they are to outlive the run,
  /// though not kolvane.
  void KeepLeftovers(std::vector<Child>& children) {
    const std::lock_guard<std::mutex> lock(leftoversMutex_);
    std::erase_if(leftovers_, [](const OwnedHandle& job) { return !HasProcesses(job.get()); });
    for (Child& child : children)
      if (child.job && HasProcesses(child.job.get())) leftovers_.push_back(std::move(child.job));
  }

  std::mutex leftoversMutex_;
  std::vector<OwnedHandle> leftovers_;
};

}  // namespace

ProcessRunner& SystemRunner() {
  static WindowsRunner runner;
  return runner;
}

}  // namespace kolvane
