#include <windows.h>

#include "platform/process_runner.h"
#include "platform/utf8_path.h"

namespace kolvane {

namespace {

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

/// The standard handle `which`, made inheritable so that the interpreter writes where we do.
HANDLE InheritedStdHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

ProgramResult RunInterpreterLine(const std::string& line, const std::string& directory) {
  ProgramResult result;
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
  if (!CreateProcessW(named ? interpreter.c_str() : nullptr,
                      commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      directory.empty() ? nullptr : wideDirectory.c_str(), &startup, &process)) {
    result.error = SystemMessage(GetLastError());
    return result;
  }
  result.started = true;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

class WindowsRunner final : public ProcessRunner {
 public:
  std::vector<ProgramResult> Run(const std::vector<Program>& programs, const Cancellation*,
                                 const LineSink&) override {
    std::vector<ProgramResult> results(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
      if (!programs[i].interpreterLine.empty())
        results[i] = RunInterpreterLine(programs[i].interpreterLine, programs[i].workingDir);
      else
        results[i].error = "starting programs is not supported on Windows yet";
    }
    return results;
  }
};

}  // namespace

ProcessRunner& SystemRunner() {
  static WindowsRunner runner;
  return runner;
}

}  // namespace kolvane
