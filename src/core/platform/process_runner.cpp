/*
 * Answers what has to be known before a program is started: which file a name on PATH leads to,
 * and which environment the program gets. The PATH search splits the variable into directories and
 * tests every candidate file until one fits; choosing among several names repeats that search name
 * by name. Environment entries stay plain NAME=VALUE strings, and the same two helpers decide for
 * the prefix search and for the merge which names match. Nothing is cached: a call sees the
 * environment and the file system as they are at that moment.
 */
#include "platform/process_runner.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/utf8_path.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
extern char** environ;
#endif

namespace kolvane {
namespace {

// An entry without `=` is its own name, since substr takes npos as the rest. The view points into
// `entry`, which must outlive it.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool SameName(std::string_view a, std::string_view b) {
#ifdef _WIN32
  // With both ends given, std::equal also compares lengths, so PATH does not match PATHEXT.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
#else
  return a == b;
#endif
}

/// The entries of a list of the environment, such as PATH.
std::vector<std::string> ListEntries(const std::string& list) {
#ifdef _WIN32
  constexpr char kSeparator = ';';
#else
  constexpr char kSeparator = ':';
#endif
  std::vector<std::string> entries;
  size_t start = 0;
  // `<=` lets the empty entry after a last separator out: "a:" gives "a" and "", and an empty list
  // gives one empty entry.
  for (size_t end = list.find(kSeparator); start <= list.size();
       end = list.find(kSeparator, start)) {
    if (end == std::string::npos) end = list.size();
    entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

bool IsProgram(const std::filesystem::path& file) {
  std::error_code ec;
  // Follows links, so a link to a program counts; a missing file gives a status that is not
  // regular instead of an exception.
  const auto status = std::filesystem::status(file, ec);
#ifdef _WIN32
  return std::filesystem::is_regular_file(status);
#else
  using std::filesystem::perms;
  return std::filesystem::is_regular_file(status) &&
         (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
             perms::none;
#endif
}

}  // namespace

std::string ProgramOnPath(const std::string& name) {
#ifdef _WIN32
  std::string extensions = EnvironmentText("PATHEXT");
  if (extensions.empty()) extensions = ".COM;.EXE;.BAT;.CMD";
  const std::vector<std::string> suffixes = ListEntries(extensions);
#else
  const std::vector<std::string> suffixes = {""};
#endif
  // Directories are the outer loop, so an earlier directory wins whatever the extension.
  for (const std::string& dir : ListEntries(EnvironmentText("PATH")))
    for (const std::string& suffix : suffixes) {
      const std::filesystem::path program = FsPath(dir) / FsPath(name + suffix);
      std::error_code ec;
      // An empty entry of PATH is passed over, not taken for the current directory.
      if (!dir.empty() && IsProgram(program))
        return PathText(std::filesystem::absolute(program, ec).lexically_normal());
    }
  return "";
}

std::string ThisProgram() {
#ifdef _WIN32
  // Not needed there: --pdf keeps its own loop on Windows, whose latexmk runs its commands
  // through cmd, for which the rc's quoting is not written.
  return "";
#else
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "" : PathText(self);
#endif
}

std::string FirstOnPath(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  for (const std::string& name : names)
    if (!ProgramOnPath(name).empty()) return name;
  return names.back();
}

std::vector<std::string> InheritedEnvironment() {
  std::vector<std::string> entries;
#ifdef _WIN32
  // The process's own environment, which CreateProcessW hands on, not the C runtime's copy.
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a row of terminated strings closed by an empty one; the 1 steps over each
    // terminator.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
      entries.push_back(Utf8Text(entry));
    FreeEnvironmentStringsW(block);
  }
#else
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
#endif
  return entries;
}

std::vector<std::string> InheritedNamesStartingWith(std::string_view prefix) {
  std::vector<std::string> names;
  for (const std::string& entry : InheritedEnvironment()) {
    const std::string_view name = NameOf(entry);
    if (name.size() >= prefix.size() && SameName(name.substr(0, prefix.size()), prefix))
      names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& inherited,
                                           const std::vector<std::string>& settings) {
  // getenv takes the first entry of a name: a later setting must leave none before it.
  std::vector<std::string> merged;
  merged.reserve(inherited.size() + settings.size());
  for (const std::string& entry : inherited) {
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
      return SameName(NameOf(s), NameOf(entry));
    });
    if (!replaced) merged.push_back(entry);
  }
  for (size_t i = 0; i < settings.size(); ++i) {
    const std::string_view name = NameOf(settings[i]);
    // Only later settings count: in {"A=1", "A"} the second drops the first, and is then left out
    // itself for want of a `=`.
    const bool overridden =
        std::any_of(settings.begin() + static_cast<std::ptrdiff_t>(i) + 1, settings.end(),
                    [&](const std::string& later) { return SameName(NameOf(later), name); });
    if (!overridden && settings[i].find('=') != std::string::npos) merged.push_back(settings[i]);
  }
  return merged;
}

}  // namespace kolvane
