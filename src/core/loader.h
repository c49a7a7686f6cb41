#pragma once

#include <string>

#include "line_buffer.h"

namespace kolvane {

/// Loads the master file: clears `master`, reads the file's lines into it and sets
/// `masterDir` to the file's directory with "/" separators. When the file cannot be read,
/// `master` stays empty, `masterDir` keeps its value and `error` says why.
bool LoadMasterFile(const std::string& fileName, LineBuffer& master, std::string& masterDir,
                    std::string& error);

/// True when a dropped file's suffix is "tex" in any letter case.
bool HasLatexSuffix(const std::string& fileName);

/// The message for a dropped file without the LaTeX suffix.
std::string NotLatexMessage(const std::string& fileName);

}  // namespace kolvane
