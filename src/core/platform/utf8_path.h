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

#ifdef _WIN32
/// UTF-8 to UTF-16 and back; bytes that are no UTF-8 become U+FFFD.
std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);
#endif

}  // namespace kolvane
