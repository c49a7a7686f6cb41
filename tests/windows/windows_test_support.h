#pragma once
// What the Windows tests share: the directory names that break command lines, and the test's
// own place and environment.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf8_path.h"

namespace kolvane::test {

/// Directory names that break a command line which cmd reads with its own rules: an injected
/// command would make a directory "pwned".
inline const std::vector<std::string> kHostileNames = {
    "a&b",
    "x&mkdir pwned&y",
    "(x) y",
    "p%PATH%q",
    "a^b @c",
    "my docs",
    "J\xc3\xbcrgen M\xc3\xbcller",
    "a&(b) %PATH% J\xc3\xbcrgen",
};

inline std::filesystem::path ProgramDir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

inline std::wstring Environment(const wchar_t* name) {
  std::vector<wchar_t> value(32768);
  const DWORD length =
      GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  return std::wstring(value.data(), length);
}

/// Sets an environment variable for the test and the processes it starts; restores it after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const std::wstring& value)
      : name_(name), had_(GetEnvironmentVariableW(name, nullptr, 0) > 0), old_(Environment(name)) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnvironment() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const wchar_t* name_;
  bool had_;
  std::wstring old_;
};

inline bool AnythingNamed(const std::filesystem::path& top, const std::string& name) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
    if (PathText(entry.path().filename()) == name) return true;
  return false;
}

}  // namespace kolvane::test
