#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kolvane {

// Paths are UTF-8 text everywhere inside the program. On POSIX hosts that is the byte string
// the system takes; on Windows the file system speaks UTF-16, and std::filesystem would read a
// narrow string in the ANSI code page, so every path crosses over through these.

/// The file-system path named by the UTF-8 text `utf8`.
std::filesystem::path FsPath(std::string_view utf8);

/// `path` as UTF-8 text.
std::string PathText(const std::filesystem::path& path);

/// `path` as UTF-8 text with "/" between its parts, as TeX and the state file take it.
std::string GenericPathText(const std::filesystem::path& path);

/// The value of the environment variable `name` as UTF-8 text; empty when it is not set.
std::string EnvironmentText(const char* name);

#ifdef _WIN32
/// UTF-8 to UTF-16 and back; bytes that are no UTF-8 become U+FFFD.
std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);
#endif

}  // namespace kolvane
