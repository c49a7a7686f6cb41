#pragma once

#include <cstdint>
#include <string>

#include "generate/line_buffer.h"

namespace kolvane {

/// The largest master file: every offset into it must fit the scanners' 32-bit positions.
inline constexpr std::int64_t kMaxMasterBytes = 2147483647;

/// False, with a one-line error, for a path that names something other than a regular file (a
/// directory, a FIFO, a device) or a file too large for the scanners. A missing file passes:
/// opening it tells why it cannot be read.
bool CheckMasterFile(const std::string& fileName, std::string& error);

/// Loads the master file: clears `master`, reads the file's lines into it and sets
/// `masterDir` to the file's directory with "/" separators. When the file cannot be read,
/// `master` stays empty, `masterDir` keeps its value and `error` says why. What CheckMasterFile
/// refuses is refused before anything changes.
bool LoadMasterFile(const std::string& fileName, LineBuffer& master, std::string& masterDir,
                    std::string& error);

/// True when a dropped file's suffix is "tex" in any letter case.
bool HasLatexSuffix(const std::string& fileName);

/// The message for a dropped file without the LaTeX suffix.
std::string NotLatexMessage(const std::string& fileName);

}  // namespace kolvane
