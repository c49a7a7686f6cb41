#pragma once

#include <cstdint>
#include <string>

#include "generate/line_buffer.h"

namespace kolvane {

// Path routines. Both "/" and "\" count as separators on input; characters are compared
// byte for byte.

/// The text after the last "." (which may lie in a directory name), or "0" without one.
std::string FileExtension(const std::string& name);

/// The text after the last separator, or the whole path without one.
std::string FileNameOf(const std::string& path);

/// The last path component of a figure name; the same as `FileNameOf`.
void FigureBaseName(const std::string& name, std::string& baseName);

/// The text before the last separator with every "\" replaced by `replacement[0]`; empty when
/// there is no separator or the only one is the first character.
void ExtractDir(const std::string& path, std::string& directory, const std::string& replacement);

/// Replaces every "/" and "\" of `text` by `separator[0]`.
void ReplaceSeparators(std::string& text, const std::string& separator);

/// Writes "\" (target 1, Windows/DOS) or "/" (any other target) for every separator of every
/// line of `memo`.
void ConvertMemoSeparators(LineBuffer& memo, int32_t targetSystem);

}  // namespace kolvane
