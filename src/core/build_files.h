#pragma once

#include <string>

namespace kolvane {

/// Writes `bytes` to a new file beside `path` and renames it over `path` once complete, so that
/// readers see the old file or the new one, never a part; a link at `path` is replaced, not
/// followed. On failure gives a one-line error naming the file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

/// As WriteFileAtomically, but leaves a file that already holds `bytes` untouched.
bool WriteFileIfChanged(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kolvane
