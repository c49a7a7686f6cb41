/*
 * Gives tests temporary directories, environment changes that undo themselves, and file and
 * line-buffer helpers. The scoped types act in their constructors and restore in their
 * destructors. The environment belongs to the whole process, so scopes that change the same
 * variable must end in reverse order, or an older value overwrites the wrong one.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <random>
#endif
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kolvane::test {

ScopedTempDir::ScopedTempDir(const std::string& infix) {
#ifdef _WIN32
  // No mkdtemp: a random suffix, tried until create_directory makes a new directory.
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / (infix + "." + std::to_string(random() % 1000000u));
    std::error_code ec;
    // False means the name is taken or creation failed. Either way another suffix is tried, and
    // after 100 attempts the constructor throws.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / (infix + ".XXXXXX")).string();
  // mkdtemp replaces the `XXXXXX` in the buffer itself, so afterwards `pattern` is the path of the
  // new directory.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

ScopedTempDir::~ScopedTempDir() {
  // The error code keeps remove_all from throwing out of the destructor; what cannot be removed
  // stays behind.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

void SetPath(const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableW(L"PATH", WideText(value).c_str());
#else
  ::setenv("PATH", value.c_str(), 1);
#endif
}

std::optional<std::string> VariableValue(const char* name) {
#ifdef _WIN32
  // The size asked for includes the terminating null, so a variable set to nothing gives 1 and an
  // unset one 0. The difference decides whether restoring sets or removes it.
  const bool set = GetEnvironmentVariableW(WideText(name).c_str(), nullptr, 0) > 0;
#else
  const bool set = std::getenv(name) != nullptr;
#endif
  if (!set) return std::nullopt;
  return EnvironmentText(name);
}

void SetVariable(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // A null value removes the variable.
  SetEnvironmentVariableW(WideText(name).c_str(), value ? WideText(*value).c_str() : nullptr);
#else
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
#endif
}

}  // namespace

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), old_(VariableValue(name)) {
  SetVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { SetVariable(name_, old_); }

CarelessUser::CarelessUser() = default;

std::vector<std::string> CarelessUser::Seen(const Program& program) {
  const std::vector<std::string> environment =
      MergedEnvironment(InheritedEnvironment(), program.environment);
  std::vector<std::string> seen;
  for (const char* name :
       {"GS_OPTIONS", "GS_LIB", "TEXMFOUTPUT", "TEXMFOUTPUT_latex", "openout_any",
        "openout_any.pdflatex", "shell_escape", "shell_escape_pdflatex", "shell_escape.latex",
        "shell_escape_commands"}) {
    // The `=` keeps `shell_escape` from matching `shell_escape_pdflatex=...`. A variable that is
    // absent is listed by its bare name, so `GS_LIB=` and `GS_LIB` tell empty from unset.
    const std::string prefix = std::string(name) + "=";
    const auto entry = std::find_if(environment.begin(), environment.end(),
                                    [&](const std::string& e) { return e.starts_with(prefix); });
    seen.push_back(entry != environment.end() ? *entry : name);
  }
  return seen;
}

std::vector<std::string> CarelessUser::Undone(const std::string& shellEscape) {
  // Must keep the order of the names in Seen, as the two lists match only entry by entry. A bare
  // name stands for a variable the program does not get.
  return {"GS_OPTIONS",
          "GS_LIB",
          "TEXMFOUTPUT",
          "TEXMFOUTPUT_latex",
          "openout_any=p",
          "openout_any.pdflatex",
          "shell_escape=" + shellEscape,
          "shell_escape_pdflatex",
          "shell_escape.latex",
          "shell_escape_commands"};
}

ScopedPath::ScopedPath(const std::string& value) : old_(EnvironmentText("PATH")) { SetPath(value); }

ScopedPath::~ScopedPath() { SetPath(old_); }

// A fixture that cannot be read or written would make a test pass or fail for the wrong
// reason: both stop the test with the file's name instead.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("test fixture cannot be read: " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Closing flushes the last bytes, so the check after it also catches a write that fails this
  // late.
  out.close();
  if (!out) throw std::runtime_error("test fixture cannot be written: " + path.string());
}

LineBuffer Buffer(std::initializer_list<std::string> lines) {
  LineBuffer buffer;
  for (const auto& line : lines) buffer.Append(line);
  return buffer;
}

std::vector<std::string> LinesOf(const LineBuffer& buffer) { return buffer.Lines(); }

}  // namespace kolvane::test
