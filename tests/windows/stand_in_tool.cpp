// One program that stands in for latex, dvips, psselect, perl (running ps2eps) and epstopdf in
// the Windows tests, chosen by the name it is started under. Each checks that the files it is
// asked to read are there and writes the files the real tool would write, so that a script run
// shows whether every path arrived whole. Every call is logged, one line per call, to the file
// that KOLVANE_STAND_IN_LOG names.
#include <windows.h>

#include <cstdio>
#include <cwctype>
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

/// The program's own name, lower case, without directory and ".exe".
std::wstring ToolName() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L"\\/") + 1);
  if (name.size() > 4) name.resize(name.size() - 4);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

std::string Utf8(const std::wstring& wide) {
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), count, nullptr, nullptr);
  text.pop_back();
  return text;
}

void Log(const std::vector<std::wstring>& args) {
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"KOLVANE_STAND_IN_LOG", path, MAX_PATH) == 0) return;
  std::string line = Utf8(ToolName());
  for (size_t i = 1; i < args.size(); ++i) line += " [" + Utf8(args[i]) + "]";
  if (std::FILE* log = _wfopen(path, L"ab")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Need(const std::wstring& path) {
  if (Exists(path)) return 0;
  std::fprintf(stderr, "stand-in: missing input %s\n", Utf8(path).c_str());
  return 1;
}

int Make(const std::wstring& path, const std::string& content) {
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) {
    std::fprintf(stderr, "stand-in: cannot write %s\n", Utf8(path).c_str());
    return 1;
  }
  std::fputs(content.c_str(), file);
  std::fclose(file);
  return 0;
}

std::wstring WithoutSuffix(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  return dot == std::wstring::npos ? path : path.substr(0, dot);
}

std::wstring FileName(const std::wstring& path) {
  return path.substr(path.find_last_of(L"\\/") + 1);
}

}  // namespace

int main() {
  const std::vector<std::wstring> a = Arguments();
  Log(a);
  const std::wstring tool = ToolName();
  if (tool == L"latex" && a.size() == 2) {
    // latex writes its results into the current directory under the document's own name.
    const std::wstring job = WithoutSuffix(FileName(a[1]));
    return Need(a[1]) || Make(job + L".aux", "aux") || Make(job + L".dvi", "dvi") ||
           Make(job + L".log", "log");
  }
  if (tool == L"dvips" && a.size() == 5 && a[1] == L"-Ppdf" && a[2] == L"-o")
    return Need(a[4]) || Make(a[3], "ps");
  if (tool == L"psselect" && a.size() == 4) return Need(a[2]) || Make(a[3], Utf8(a[1]));
  if (tool == L"perl" && a.size() == 5 && a[2] == L"-l" && a[3] == L"-f")
    return Need(a[1]) || Need(L"bbox.exe") || Need(a[4]) ||
           Make(WithoutSuffix(a[4]) + L".eps", "eps");
  if (tool == L"epstopdf" && a.size() == 4 && a[2] == L"--nocompress" &&
      a[3].rfind(L"--outfile=", 0) == 0)
    return Need(a[1]) || Make(a[3].substr(10), "%PDF-1.4 stand-in");
  std::fprintf(stderr, "stand-in %s: unexpected arguments\n", Utf8(tool).c_str());
  return 2;
}
