#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generate/line_buffer.h"

namespace kolvane {

/// Scans `master` from (startLine, startColumn) to the end for figure blocks: from a
/// "\psfrag" command to the opening brace of the next "\includegraphics" outside comments, or
/// a bare "\includegraphics" up to its opening brace. Each block goes into `figures` between
/// "\onecolumn" and "\newpage", its file name replaced by FigurePath(masterDir, name), and the
/// name as written is appended to `names`. Moves the process-wide gauge while it scans.
void ExtractGraphics(const LineBuffer& master, LineBuffer& figures, int32_t startLine,
                     int32_t startColumn, std::vector<std::string>& names,
                     const std::string& masterDir);

/// Appends to `target` the lines of `source` from (startLine, startColumn) through (endLine,
/// endColumn) inclusive, the last one followed by `path` and "}". Pieces that would run past
/// the end of their line stop there.
void CopyFigureBlock(const LineBuffer& source, LineBuffer& target, int32_t startLine,
                     int32_t startColumn, int32_t endLine, int32_t endColumn,
                     const std::string& path);

inline constexpr const char* kExtractNameError = "Error Extracting file name!";

/// Characters TeX reads as something other than themselves in a file name: a comment, a
/// parameter, an escape, a group, an active tie, math and alignment.
inline constexpr const char* kTexSpecials = "%#\\{}~^$&";

/// The file name the figure document gives a figure: `masterDir` + "/" + `name`, or, when
/// the directory holds a character TeX would not read literally, the name alone; latex runs in
/// the master's directory, so it reaches the same file.
std::string FigurePath(const std::string& masterDir, const std::string& name);

}  // namespace kolvane
