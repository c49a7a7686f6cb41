// Runs Debian's own TeX tools for a Windows program under Wine, so that kolvane.exe can build
// with the real latex, dvips and Ghostscript. Started as latex.exe, dvips.exe, pdflatex.exe or
// gswin64c.exe, it runs latex, dvips, pdflatex or gs with the same arguments and TeX settings, each
// Windows path in them turned into the Unix path Wine maps it to, and ends with the tool's exit
// status. Wine starts a Unix program but hands back neither a handle nor an exit status: the tool
// runs in a shell that writes its status to a file, which this program waits for. What the tool
// writes comes out on this program's standard output once it has ended. latex's recorder file is
// rewritten with the Windows names of the files, in the form TeX Live for Windows writes them.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide(static_cast<size_t>(MultiByteToWideChar(
                        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      static_cast<int>(wide.size()));
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  std::string text(
      static_cast<size_t>(WideCharToMultiByte(
          CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr)),
      '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                      static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}

using UnixName = char*(CDECL*)(const wchar_t*);
using DosName = wchar_t*(CDECL*)(const char*);

template <typename Function>
Function WineFunction(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), name)));
}

/// The Unix path of the Windows path `path`; its last parts need not exist yet.
std::string UnixPath(const std::wstring& path) {
  static const UnixName unixName = WineFunction<UnixName>("wine_get_unix_file_name");
  if (char* name = unixName(path.c_str())) {
    std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash < 3) return Utf8(path);
  return UnixPath(path.substr(0, slash)) + "/" + Utf8(path.substr(slash + 1));
}

/// The Windows path of the Unix path `path`, with "/" between its parts.
std::string WindowsPath(const std::string& path) {
  static const DosName dosName = WineFunction<DosName>("wine_get_dos_file_name");
  wchar_t* name = dosName(path.c_str());
  if (name == nullptr) return path;
  std::string text = Utf8(name);
  HeapFree(GetProcessHeap(), 0, name);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

bool IsWindowsPath(const std::wstring& text, size_t at) {
  return text.size() > at + 2 && std::iswalpha(text[at]) && text[at + 1] == L':' &&
         (text[at + 2] == L'\\' || text[at + 2] == L'/');
}

/// `arg` with a Windows path at its start, or after its "=", in Unix form.
std::string UnixArgument(const std::wstring& arg) {
  const size_t equals = arg.find(L'=');
  const size_t at = IsWindowsPath(arg, 0)          ? 0
                    : equals == std::wstring::npos ? arg.size()
                                                   : equals + 1;
  if (!IsWindowsPath(arg, at)) return Utf8(arg);
  return Utf8(arg.substr(0, at)) + UnixPath(arg.substr(at));
}

/// A search path of Windows directories ("a;b;") as Unix takes it ("a:b:").
std::string UnixSearchPath(const std::wstring& list) {
  std::string result;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(L';', start);
    const std::wstring entry = list.substr(start, end - start);
    result += IsWindowsPath(entry, 0) ? UnixPath(entry) : Utf8(entry);
    if (end == std::wstring::npos) return result;
    result += ':';
    start = end + 1;
  }
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool Environment(const wchar_t* name, std::wstring& value) {
  value.assign(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), 32768);
  value.resize(length);
  return length > 0;
}

std::string ReadAll(const std::wstring& path) {
  std::string bytes;
  if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.append(chunk, got);
    std::fclose(file);
  }
  return bytes;
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

/// The recorder file with every absolute Unix name in its Windows form.
void RewriteRecorder(const std::wstring& file) {
  const std::string text = ReadAll(file);
  std::string result;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    for (const char* key : {"PWD /", "INPUT /", "OUTPUT /"}) {
      const size_t length = std::string(key).size() - 1;
      if (line.compare(0, length + 1, key) == 0)
        line = line.substr(0, length) + WindowsPath(line.substr(length));
    }
    result += line + "\n";
  }
  WriteAll(file, result);
}

std::wstring ToolName() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L"\\/") + 1);
  name.resize(name.size() - 4);  // ".exe"
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::vector<std::wstring> args(argv + 1, argv + count);
  LocalFree(argv);
  const std::wstring tool = ToolName();
  const std::string program = tool == L"gswin64c" ? "gs" : Utf8(tool);

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"kolvane-bridge-" +
                           std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(GetTickCount64());
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::string unixDir = UnixPath(dir);

  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::string script = "cd " + Quoted(UnixPath(cwd)) + " || exit 126\n";
  for (const wchar_t* name : {L"TEXINPUTS", L"TEXPICTS", L"DVIPSHEADERS"})
    if (std::wstring value; Environment(name, value))
      script += "export " + Utf8(name) + "=" + Quoted(UnixSearchPath(value)) + "\n";
  if (std::wstring value; Environment(L"TMPDIR", value))
    script += "export TMPDIR=" + Quoted(UnixPath(value)) + "\n";
  for (const wchar_t* name :
       {L"max_print_line", L"error_line", L"half_error_line", L"shell_escape", L"openout_any"})
    if (std::wstring value; Environment(name, value))
      script += "export " + Utf8(name) + "=" + Quoted(Utf8(value)) + "\n";
  script += program;
  for (const std::wstring& arg : args) script += " " + Quoted(UnixArgument(arg));
  script += " </dev/null >" + Quoted(unixDir + "/out") + " 2>&1\n";
  script += "echo $? >" + Quoted(unixDir + "/status.new") + " && mv " +
            Quoted(unixDir + "/status.new") + " " + Quoted(unixDir + "/status") + "\n";
  if (!WriteAll(dir + L"\\run.sh", script)) return 125;

  // Wine splits the line as Windows does, so the script's name is in double quotes.
  std::wstring line = Wide("/bin/sh \"" + unixDir + "/run.sh\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "tex bridge: cannot start /bin/sh\n");
    return 125;
  }
  const std::wstring status = dir + L"\\status";
  while (GetFileAttributesW(status.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
  const int code = std::atoi(ReadAll(status).c_str());

  const std::string output = ReadAll(dir + L"\\out");
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()),
            &written, nullptr);
  for (const wchar_t* file : {L"\\run.sh", L"\\out", L"\\status"})
    DeleteFileW((dir + file).c_str());
  RemoveDirectoryW(dir.c_str());

  if (tool == L"latex") {
    std::wstring outputDir, job;
    for (const std::wstring& arg : args) {
      if (arg.rfind(L"-output-directory=", 0) == 0) outputDir = arg.substr(18);
      if (arg.rfind(L"-jobname=", 0) == 0) job = arg.substr(9);
    }
    if (!outputDir.empty() && !job.empty()) RewriteRecorder(outputDir + L"\\" + job + L".fls");
  }
  return code;
}
