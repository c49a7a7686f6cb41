// The program the Windows runner tests start, doing what its first argument names:
//   exit CODE                  ends with CODE
//   mark MINE OTHER CODE       makes the file MINE, waits for OTHER, ends with CODE
//   args ARG...                writes each ARG as it arrived on a line of its own
//   print OUT ERR              writes OUT to standard output and ERR to standard error, as is
//   count N                    writes the lines 1 to N, and ends at once
//   spawn PIDFILE wait|leave   starts a copy of itself that sleeps and holds this one's
//                              standard handles, writes its process id to PIDFILE and
//                              "started", then waits for it or ends at once
//   sleep                      sleeps for a minute
//   nap MS                     sleeps for MS milliseconds
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Arguments() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args(argv, argv + count);
  LocalFree(argv);
  return args;
}

std::string Utf8(const std::wstring& wide) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), count,
                      nullptr, nullptr);
  return text;
}

void Write(DWORD which, const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Mark(const std::wstring& mine, const std::wstring& other, int code) {
  CloseHandle(CreateFileW(mine.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  for (int i = 0; i < 6000 && !Exists(other); ++i) Sleep(10);
  return Exists(other) ? code : 99;
}

int Spawn(const std::wstring& pidFile, bool wait) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring self = path;
  std::wstring line = L"\"" + self + L"\" sleep";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return 98;
  const std::string pid = std::to_string(process.dwProcessId);
  if (std::FILE* file = _wfopen(pidFile.c_str(), L"wb")) {
    std::fputs(pid.c_str(), file);
    std::fclose(file);
  }
  Write(STD_OUTPUT_HANDLE, "started\n");
  if (wait) WaitForSingleObject(process.hProcess, INFINITE);
  return 0;
}

}  // namespace

int main() {
  const std::vector<std::wstring> a = Arguments();
  const std::wstring mode = a.size() > 1 ? a[1] : L"";
  if (mode == L"exit" && a.size() == 3) return std::stoi(a[2]);
  if (mode == L"mark" && a.size() == 5) return Mark(a[2], a[3], std::stoi(a[4]));
  if (mode == L"args") {
    for (size_t i = 2; i < a.size(); ++i) Write(STD_OUTPUT_HANDLE, Utf8(a[i]) + "\n");
    return 0;
  }
  if (mode == L"print" && a.size() == 4) {
    Write(STD_OUTPUT_HANDLE, Utf8(a[2]));
    Write(STD_ERROR_HANDLE, Utf8(a[3]));
    return 0;
  }
  if (mode == L"count" && a.size() == 3) {
    std::string text;
    for (int i = 1; i <= std::stoi(a[2]); ++i) text += std::to_string(i) + "\n";
    Write(STD_OUTPUT_HANDLE, text);
    return 0;
  }
  if (mode == L"spawn" && a.size() == 4) return Spawn(a[2], a[3] == L"wait");
  if (mode == L"sleep") {
    Sleep(60000);
    return 0;
  }
  if (mode == L"nap" && a.size() == 3) {
    Sleep(static_cast<DWORD>(std::stoul(a[2])));
    return 0;
  }
  std::fprintf(stderr, "process_runner_test_child: unexpected arguments\n");
  return 2;
}
